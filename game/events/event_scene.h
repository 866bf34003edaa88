#pragma once
// The event scene: runs a script of messages, waits, effect objects and
// sound commands over the picture of the scene beneath it, and ends when
// the script ends and no timed move or volume change is left.
#include <cstdint>
#include <vector>

#include "engine/core/strings.h"
#include "game/events/event_message.h"
#include "game/events/event_script.h"
#include "game/scene/scene.h"
#include "game/scene/scene_catalogue.h"

class CGameObject;

inline constexpr int32_t kInstructionsEventNumber = 9004;

// A timed command that acts on every frame until its frames run out.
struct EventTween {
  static constexpr int32_t kMove = 10;
  static constexpr int32_t kVolume = 20;

  int32_t target = 0;  // object slot (move) or sound id (volume)
  int32_t frames = 0;  // left; the record acts on frames + 1 frames
  int32_t kind = kMove;
  int32_t amount = 0;  // 1/256 px per frame, or hundredths of volume per frame
  int32_t angle = 0;   // 512 per turn
};

struct EventTextRect {
  int32_t left = 40;
  int32_t top = 380;
  int32_t right = 440;
  int32_t bottom = 470;
};

class CEventScene : public CScene {
 public:
  explicit CEventScene(const char* scriptPath);

  int Initialize() override;
  int Release() override { return 0; }
  int Draw() override;
  int Update(bool uncovered, const InputRecord& input) override;

  // Reads the script from a file object instead of the scene's own file.
  void LoadScript(YAMFileObject& file);

  uint8_t IsEnded() const { return ended_; }
  uint8_t IsWaitingForInput() const { return waitingForInput_; }
  int32_t GetWaitCounter() const { return waitCounter_; }
  int32_t GetSkipMode() const { return skipMode_; }
  const CEventMessage& GetMessage() const { return message_; }
  const EventTextRect& GetTextRect() const { return textRect_; }
  int32_t GetFontSize() const { return fontSize_; }
  uint32_t GetFontColor() const { return fontColor_; }
  size_t GetTweenCount() const { return tweens_.size(); }
  size_t GetSlotCount() const { return slots_.size(); }
  // The object a slot refers to; null when empty, outside or removed.
  CGameObject* GetSlotObject(int32_t slot) const;

 private:
  void HandleInput(const InputRecord& input);
  // Continues after a press: completes the message or ends an input wait.
  void Continue();
  void ReadStatements();
  void Execute(const EventStatement& statement);
  void ExecuteObjectCommand(const EventStatement& statement);
  void ExecuteSoundCommand(const EventStatement& statement);
  void ExecuteClearCommand(EventCommand command);
  void StepTweens();
  void ForgetRemovedObjects();
  void DrawMessage();

  EString scriptPath_;
  uint8_t ended_ = 0;
  uint8_t inputAllowed_ = 0;
  CEventScript script_;
  CEventMessage message_;
  int32_t waitCounter_ = 0;
  uint8_t waitingForInput_ = 0;
  int32_t skipMode_ = 0;
  std::vector<CGameObject*> slots_;
  std::vector<EventTween> tweens_;
  int32_t fontSize_ = 24;
  uint32_t fontColor_ = 0xFFFFFF;
  EventTextRect textRect_;
  uint8_t italic_ = 0;
  uint8_t bold_ = 0;
};

CScene* CreateEventScene(const SceneCatalogueEntry& entry);

#pragma once
// The base of every scene: its camera, its place in the scene manager's
// stack, its eight object pools, its draw list and the names of the files
// it loads. Scene kinds implement Initialize, Release, Draw and Update.
#include <cstdint>

#include "engine/core/strings.h"
#include "engine/core/yam_object.h"
#include "engine/input/input_record.h"
#include "game/frame/draw_list.h"
#include "game/objects/object_manager.h"
#include "game/objects/object_stage.h"

class ENUV_GameApp;
class CGameFrameBuffer;
class StateHash;

// Object type file slots, in the order the scene keeps their names.
enum TypeFileSlot : int {
  kTypeFileSc = 0,
  kTypeFileSb = 1,
  kTypeFileEc = 2,
  kTypeFileEb = 3,
  kTypeFileMo = 4,
  kTypeFileIt = 5,
  kTypeFileEf = 6,
  kTypeFileEa = 7,
  kTypeFileCount = 8,
};

// What a scene pushes when its data never named a next scene: the title.
inline constexpr int32_t kDefaultNextScene = 9000;

class CScene : public CObjectStage {
 public:
  YAM_HEAP_OPERATORS

  CScene();
  virtual ~CScene();
  CScene(const CScene&) = delete;
  CScene& operator=(const CScene&) = delete;

  // Called once, on the scene's first update step; the result is ignored.
  virtual int Initialize() = 0;
  // Frees what Initialize allocated; destructors free the same.
  virtual int Release() = 0;
  // Draws into the draw list and flushes it into the frame buffer.
  virtual int Draw() = 0;
  // One logical frame. uncovered: no scene is pushed on top of this one.
  virtual int Update(bool uncovered, const InputRecord& input) = 0;
  // Feeds the scene's state into a digest (--state-hash): its number, frame
  // counter, flags and every pool. Scene kinds add their own members.
  virtual void HashState(StateHash& hash);

  ENUV_GameApp* GetApplication() const { return application_; }
  void SetApplication(ENUV_GameApp* application) { application_ = application; }
  CGameFrameBuffer* GetFrameBuffer() const { return frameBuffer_; }
  // Also hands the frame buffer to the draw list.
  void SetFrameBuffer(CGameFrameBuffer* frameBuffer);

  int32_t GetNumber() const { return number_; }
  void SetNumber(int32_t number) { number_ = number; }

  uint8_t IsInitialized() const { return initialized_; }
  void SetInitialized(uint8_t initialized) { initialized_ = initialized; }
  uint8_t IsAlive() const { return alive_; }
  void SetAlive(uint8_t alive) { alive_ = alive; }
  uint8_t IsVisible() const { return visible_; }
  void SetVisible(uint8_t visible) { visible_ = visible; }
  uint8_t IsActive() const { return active_; }
  void SetActive(uint8_t active) { active_ = active; }

  CScene* GetBelow() const { return below_; }
  void SetBelow(CScene* below) { below_ = below; }
  CScene* GetAbove() const { return above_; }
  void SetAbove(CScene* above) { above_ = above; }

  // The pool of a family (ObjectFamily order), null out of range.
  CObjectManager* GetObjectManager(int family) override;
  // Reads every type file the scene has a name for into its family's pool.
  void LoadObjectTypes();

  uint32_t GetFrameCounter() const { return frameCounter_; }
  void SetFrameCounter(uint32_t frameCounter) { frameCounter_ = frameCounter; }

  const EString& GetTypeFileName(TypeFileSlot slot) const { return typeFileNames_[slot]; }
  void SetTypeFileName(TypeFileSlot slot, const char* name) { typeFileNames_[slot] = name; }

  CDrawList& GetDrawList() { return drawList_; }
  const CDrawList& GetDrawList() const { return drawList_; }

  int32_t GetNextScene() const { return nextScene_; }
  void SetNextScene(int32_t nextScene) { nextScene_ = nextScene; }

  const EString& GetImageLoadListName() const { return imageLoadListName_; }
  void SetImageLoadListName(const char* name) { imageLoadListName_ = name; }
  const EString& GetSoundLoadListName() const { return soundLoadListName_; }
  void SetSoundLoadListName(const char* name) { soundLoadListName_ = name; }

 protected:
  ENUV_GameApp* application_ = nullptr;
  CGameFrameBuffer* frameBuffer_ = nullptr;
  int32_t number_ = 0;
  uint8_t initialized_ = 0;
  uint8_t alive_ = 1;
  uint8_t visible_ = 1;
  uint8_t active_ = 1;
  CScene* below_ = nullptr;
  CScene* above_ = nullptr;
  uint32_t frameCounter_ = 0;
  // One pool per family, in the order sc, sb, ec, eb, ea, mo, it, ef. Each
  // holds this scene as its stage, the draw list and its family flags.
  CObjectManager objectManagers_[kFamilyCount];
  EString typeFileNames_[kTypeFileCount];
  CDrawList drawList_;
  int32_t nextScene_ = kDefaultNextScene;
  EString imageLoadListName_;
  EString soundLoadListName_;
};

#pragma once
// CStageScene: a vertically scrolling stage (scenes 1101-1110, 2101-2110 and
// the demonstration 9991). Its setting file names the map, the load lists,
// the type file of each family, the start point, background, music, the
// events before and after, the time bonus threshold, the next scene and a
// replay to play or record. Each frame it steps the player status and the
// player control, runs the object pools, follows the player with the camera
// and runs the countdown, the clear sequence with its bonus tally, or the
// defeat sequence; it draws the background, the objects and the side panel.
#include <cstdint>

#include "engine/core/strings.h"
#include "game/frame/draw_list.h"
#include "game/scene/scene.h"
#include "game/scene/scene_catalogue.h"

class CGameObject;
class CPlayerStatus;

inline constexpr int kMapPositions = 10;       // cells per map line
inline constexpr int32_t kMapCellPixels = 48;  // each cell is 48 x 48 px
// The most map lines a map may announce: the world (48 px a line and 480 px
// more) stays addressable in 1/256 px and the distance sums the stage works
// out (tenths of a line, in 1/256 px) stay within 32 bits.
inline constexpr uint32_t kMaxMapLines = 17000;
// The most frames a replay buffer holds: 2^22 frames (18 hours, 32 MiB).
inline constexpr int32_t kMaxReplayFrames = 1 << 22;
inline constexpr int32_t kTitleScene = 9000;
inline constexpr int32_t kContinueScene = 9002;
inline constexpr int32_t kPauseScene = 9003;

// The clear sequence's tally and payout.
struct StageTally {
  int32_t timeBonus = 0;
  int32_t lifeBonus = 0;
  int32_t distanceBonus = 0;
  int32_t shownTime = 0;
  int32_t shownLife = 0;
  int32_t shownDistance = 0;
  int32_t start = 30000;
  int32_t doneFrame = 30000;
  int32_t payoutDoneFrame = 30000;
  // shown time, life, distance reached; tally done; time, life, distance
  // paid; payout done.
  uint8_t flags[8] = {};
  uint8_t skipTally = 0;
  uint8_t skipPayout = 0;
};

enum TallyFlag : int {
  kTimeShown = 0,
  kLifeShown,
  kDistanceShown,
  kTallyDone,
  kTimePaid,
  kLifePaid,
  kDistancePaid,
  kPayoutDone,
};

// The source rectangles of the panel's pictures and digits.
struct PanelLayout {
  CDrawRect background;
  CDrawRect panel;
  CDrawRect largeDigits[12];
  CDrawRect largeDigitsLower[12];
  CDrawRect mediumDigits[12];
  CDrawRect smallDigits[11];
  CDrawRect smallGlyphs[2];
  CDrawRect newRecord;
  CDrawRect gauges[4];  // level, chain, life, shot
  CDrawRect mainMarks[3];
  CDrawRect subIcons[4];
  CDrawRect subMarks[4][3];
  CDrawRect smallSubIcons[4];
  CDrawRect smallSubMarks[4][3];
};

enum PanelGauge : int { kLevelGauge = 0, kChainGauge, kLifeGauge, kShotGauge };

class CStageScene : public CScene {
 public:
  // settingFile: the stage setting file; character: the player character
  // the scene's number fixes.
  CStageScene(const char* settingFile, int32_t character);
  // Writes the replay file when recording, then frees the map and the
  // replay buffer.
  ~CStageScene() override;

  // LoadSetting(own file), then PlacePlayer at the start point.
  int Initialize() override;
  int Release() override { return 0; }
  int Draw() override;
  int Update(bool uncovered, const InputRecord& input) override;
  void HashState(StateHash& hash) override;

  // Reads the setting file and sets the stage up: pools and type files,
  // sound list, image reservation under the loading scene, the map, the
  // replay, a new stage in the player status. Returns 0.
  virtual int LoadSetting(const char* path);
  // Reads the map and creates its objects; 1 when its length cannot be read.
  virtual int LoadMap(const char* path);
  // Puts the camera at (x, y) px and creates the player, its power display
  // and the opening effect. Returns 0.
  virtual int PlacePlayer(int32_t x, int32_t y, int32_t character);
  // 0 done, 1 a buffer exists already, 2 the memory cannot be had.
  virtual int AllocateReplay(int32_t frames);
  // 0 read (also a file of the wrong size, reported), 1 no buffer.
  virtual int LoadReplay(const char* path);
  // 0 written, 1 no buffer, 4 a short write.
  virtual int SaveReplay(const char* path);
  // The replay hook, the pause button, then the player control.
  virtual int ProcessInput(const InputRecord& input);
  virtual void DrawBackground(int32_t unused, int32_t offset);
  virtual void DrawPanel();
  virtual void ResetPanelLayout();

  // Settings.
  const EString& GetMapFileName() const { return mapFileName_; }
  int32_t GetBackgroundImage() const { return backgroundImage_; }
  int32_t GetMusic() const { return music_; }
  float GetMusicVolume() const { return musicVolume_; }
  int16_t GetMapChipSprite() const { return mapChipSprite_; }
  int32_t GetStageTitleType() const { return stageTitleType_; }
  int32_t GetTimeThreshold() const { return timeThreshold_; }
  int32_t GetStartX() const { return startX_; }
  int32_t GetStartY() const { return startY_; }
  int32_t GetCharacter() const { return character_; }
  int32_t GetEventBefore() const { return eventBefore_; }
  int32_t GetEventAfter() const { return eventAfter_; }
  uint8_t PlaysReplay() const { return playReplay_; }
  uint8_t RecordsReplay() const { return recordReplay_; }
  int32_t GetReplayLength() const { return replayLength_; }
  int32_t GetReplayPosition() const { return replayPosition_; }
  // The replay records (4 masks each), null without a buffer.
  const InputRecord* GetReplayBuffer() const { return replayBuffer_; }

  // The map.
  uint32_t GetMapLength() const { return mapLength_; }
  int32_t GetCell(uint32_t line, int position) const;

  // Runtime.
  int32_t GetPlayerIndex() const { return playerIndex_; }
  CGameObject* GetPlayer() const;
  uint8_t IsPlayActive() const { return playActive_; }
  uint8_t IsCleared() const { return cleared_; }
  uint8_t IsDefeated() const { return defeated_; }
  uint8_t IsContinueShown() const { return continueShown_; }
  int32_t GetSequenceCounter() const { return sequence_; }
  const StageTally& GetTally() const { return tally_; }
  int32_t GetPlayTimeStart() const { return playTimeStart_; }
  int32_t GetPowerDisplayIndex() const { return powerDisplayIndex_; }
  int32_t GetPowerDisplayTimer() const { return powerDisplayTimer_; }
  const PanelLayout& GetPanelLayout() const { return layout_; }

 protected:
  // The player's distance from the top of line 0 in tenths of a line, in
  // 1/256: ((y - y0) * 10 / 48), 32-bit.
  int32_t TenthsFromTop(int32_t y) const;
  int32_t CameraYPixels() const { return GetCameraY() >> 8; }
  CObjectManager& Pool(ObjectFamily family) { return objectManagers_[family]; }
  // Creates an object of a family at map pixel (x, y); the slot or -1.
  int32_t Spawn(ObjectFamily family, int32_t type, int32_t x, int32_t y, int32_t channel = 0);

 protected:
  // The boss stages derive from the stage and reuse its steps and members.
  // stage_setting.cpp
  void ReadSettingFile(const char* path);
  void ApplySetUp();
  // The set-up's first steps: pools and type files, the sound list, the
  // image reservation under the loading scene.
  void SetUpPoolsAndLists();
  // Its last steps: stage variables cleared, the clock's start frame, the
  // sounds reset.
  void FinishSetUp(int32_t playTimeStart);
  bool AllocateMap(uint32_t lines);
  void FreeMap();
  void CreateMapObjects();
  // stage_sequences.cpp
  void RunStartSequence();
  void TestClearOrDefeat(CGameObject* player, int32_t y);
  void StoreRecord(int32_t result);
  void UpdateNewRecord();
  void RunClearSequence(const InputRecord& input);
  void RunTally();
  void RunPayout();
  void RunDefeatSequence(const InputRecord& input);
  void FadeMusic();
  void GoToTitle();
  static void PlaySound(int32_t id);
  // stage_replay.cpp
  void FreeReplay();
  // Returns the input the rest of ProcessInput uses.
  InputRecord RunReplayHook(const InputRecord& input);
  // player_control.cpp
  void ControlPlayer(const InputRecord& input);
  // player_weapons.cpp
  void FireShots(CPlayerStatus& status, CGameObject& player);
  void StrikeMelee(CPlayerStatus& status, CGameObject& player);
  void ChargeAndBurst(CPlayerStatus& status, CGameObject& player);
  // stage_panel.cpp
  void DrawTallyNumbers();

  EString settingFile_;
  int32_t sceneCharacter_ = 0;

  // Settings.
  EString mapFileName_;
  int32_t backgroundImage_ = 13;
  int32_t music_ = -1;
  float musicVolume_ = 1.0f;
  int16_t mapChipSprite_ = 0;
  int32_t stageTitleType_ = 140;
  int32_t timeThreshold_ = 7200;
  int32_t startX_ = 0;
  int32_t startY_ = 0;
  int32_t character_ = 0;
  int32_t eventBefore_ = -1;
  int32_t eventAfter_ = -1;
  uint8_t playReplay_ = 0;
  uint8_t recordReplay_ = 0;
  EString playReplayFile_;
  EString recordReplayFile_;
  int32_t replayLength_ = 0;

  // The map: 10 arrays of mapLength_ cells, one per position.
  uint32_t mapLength_ = 0;
  uint32_t allocatedLines_ = 0;
  int32_t* cells_[kMapPositions] = {};

  // Replay.
  InputRecord* replayBuffer_ = nullptr;
  int32_t replayPosition_ = 0;

  // Runtime.
  int32_t playerIndex_ = -1;
  // The player object this stage handed to the player status, taken back
  // when the stage goes.
  const CGameObject* publishedPlayer_ = nullptr;
  uint8_t playActive_ = 0;
  uint8_t cleared_ = 0;
  uint8_t defeated_ = 0;
  uint8_t continueShown_ = 0;
  int32_t sequence_ = 0;
  StageTally tally_;
  uint8_t cameraFollow_ = 1;
  int32_t followDivisor_ = 1;
  int32_t playTimeStart_ = 350;
  int32_t powerDisplayIndex_ = -1;
  int32_t powerDisplayTimer_ = 0;
  PanelLayout layout_;
  // The cells drawn this frame whose edges change every frame: the scrolled
  // background and the panel's gauges.
  CDrawRect backgroundCell_;
  CDrawRect gaugeCells_[4];
  // The last battle's panel leaves out the sub-weapon state digits.
  bool showSubWeaponStates_ = true;
  // The last battle places its player without the opening effect.
  bool openingEffect_ = true;
};

CScene* CreateStageScene(const SceneCatalogueEntry& entry);

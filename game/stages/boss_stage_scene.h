#pragma once
// CBossStageScene: a stage won by bringing every boss to zero life (scenes
// 1201-1206 and 2201-2206, DataB files). Up to three bosses come from
// `addboss`; each keeps its object slot while its record refers to it, and
// a gauge per boss and the time limit left are drawn under the side panel.
// CLastBattleScene (3201): no map, the bosses come one after the other, the
// world streams past the falling player, and an event comes in the middle.
#include <cstdint>
#include <vector>

#include "engine/core/command_file.h"
#include "game/stages/stage_scene.h"

inline constexpr int kMaxBosses = 3;

// One `addboss`: the boss object and its last read life.
struct BossRecord {
  int32_t type = -1;
  int32_t index = -1;  // slot in the ec pool
  int32_t label = -1;  // image of the name drawn by the gauge
  int32_t x = 0;
  int32_t y = 0;
  int32_t life = 0;
  int32_t maxLife = 0;
};

class CBossStageScene : public CStageScene {
 public:
  CBossStageScene(const char* settingFile, int32_t character);

  int Draw() override;
  int Update(bool uncovered, const InputRecord& input) override;
  void HashState(StateHash& hash) override;
  void ResetPanelLayout() override;
  // The gauges of the bosses and the time limit left; after DrawPanel.
  virtual void DrawBossPanel();

  int32_t GetBossCount() const { return bossCount_; }
  const BossRecord& GetBoss(int i) const { return bosses_[i]; }
  int32_t GetTimeLimit() const { return timeLimit_; }
  uint8_t IsTimeUp() const { return timeUp_; }
  // The recorded lives that are not negative, summed.
  int32_t BossLifeSum() const;

 protected:
  // The setting keywords of a boss stage (the last battle knows fewer).
  virtual void ReadBossSetting(const char* path);
  std::vector<CommandKeyword> BossKeywords();
  int LoadSetting(const char* path) override;
  // Creates boss i in the ec pool at (x, y) px and fills its record; the
  // slot or -1.
  int32_t CreateBoss(int i, int32_t x, int32_t y);
  // The boss object of record i, null when it has none.
  CGameObject* BossObject(int i) const;
  // Reads the boss's life from its object into its record (negative as 0).
  void ReadBossLife(int i);
  // Counts the limit down while play is active; true on the frame it ran out.
  bool CountDownTimeLimit();
  // Cleared when every boss is at zero life, or defeated as a stage is.
  void TestBossClearOrDefeat(CGameObject* player);
  void SetCleared();
  void SetDefeated();
  // The start sequence up to play.
  void RunBossStartSequence();
  // The clear sequence's shared part: the bonuses, the tally, the payout
  // and its extra continue, the music fade. The tally starts at tallyFrame
  // with the effect tallyEffect.
  void RunBossTallyAndPayout(const InputRecord& input, int32_t tallyFrame, int32_t tallyEffect);
  // The record kept for the route, then the next scene.
  void EndWithNextScene();
  void AddContinue();
  void RunBossClearSequence(const InputRecord& input);
  // The burst flag changed: the distance bonus from the bosses' lives.
  void SetBurstBonus(int32_t perLife);

  int32_t bossCount_ = 0;
  BossRecord bosses_[kMaxBosses];
  int32_t timeLimit_ = 300;
  uint8_t timeUp_ = 0;
  // The gauge cells: frames of a row and of the last row, bars per row.
  CDrawRect bossFrameCell_;
  CDrawRect lastBossFrameCell_;
  CDrawRect bossBarCells_[kMaxBosses];
};

class CLastBattleScene : public CBossStageScene {
 public:
  explicit CLastBattleScene(const char* settingFile);

  int Initialize() override;
  int Draw() override;
  int Update(bool uncovered, const InputRecord& input) override;
  void HashState(StateHash& hash) override;
  // No map: only the world's geometry.
  int LoadMap(const char* path) override;
  void DrawBossPanel() override;

  int32_t GetCurrentBoss() const { return currentBoss_; }
  const int32_t* GetStreakTimers() const { return streakTimers_; }
  uint8_t IsMiddleEventShown() const { return middleShown_; }

 protected:
  void ReadBossSetting(const char* path) override;
  int LoadSetting(const char* path) override;

 private:
  // Bosses in turn, the defeat test and the middle event.
  void RunBossesInTurn(CGameObject* player);
  // Shifts the world by the player's move and spawns the streaks.
  void StreamWorld(int32_t d, int32_t playerY);
  void RunLastClearSequence(const InputRecord& input);
  void RunLastDefeatSequence(const InputRecord& input);

  int32_t currentBoss_ = 0;
  int32_t streakTimers_[3] = {};
  uint8_t middleShown_ = 0;
};

CScene* CreateBossStageScene(const SceneCatalogueEntry& entry);
CScene* CreateLastBattleScene(const SceneCatalogueEntry& entry);

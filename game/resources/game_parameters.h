#pragma once
// CGameParameters: the one record of the game's tuning tables, the values
// that persist between runs (window mode, clear flags, record scores), the
// record of the run in progress and the 128 stage variables that stages,
// event scripts and motion programs share.
//
// The tuning tables are built into the program; only the persistent values
// travel through the 13-byte save file (DataE\SaveData.dat):
//   0  "sd"        2  first clear flag    3  second clear flag
//   4  record score of route 0 (signed, little-endian)
//   8  record score of route 1            12 full-screen flag
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/core/heap_allocator.h"

// Where the roles sit in the tuning table. Per-character rows hold one
// value for each of the characters 0, 1 and 2.
namespace game_table {
inline constexpr int kSize = 289;
inline constexpr int kLevelCount = 61;
inline constexpr int kLevelLife = 0;          // + level
inline constexpr int kLevelUpperBound = 61;   // + level; level L >= 1 starts at 60 + L
inline constexpr int kGaugeMaximum = 122;
inline constexpr int kGaugeRefill = 123;
inline constexpr int kChargeEffect = 124;     // + character
inline constexpr int kBurstEffect = 127;      // + character
inline constexpr int kPowerDisplay = 130;     // + character
inline constexpr int kPowerEffect = 133;      // + character
inline constexpr int kPanelPicture = 136;     // + character
inline constexpr int kMeleeBaseType = 139;    // + character
inline constexpr int kMeleePush = 142;        // + character
inline constexpr int kMeleeCooldown = 145;    // + 3 * character + k
inline constexpr int kWeaponRow = 154;        // + 4 * character + sub-weapon
inline constexpr int kWeaponTable = 166;      // + 10 * column + weapon row
inline constexpr int kWeaponRows = 10;
inline constexpr int kNormalChainMaximum = 286;
inline constexpr int kBurstChainMaximum = 287;
inline constexpr int kStartScene = 288;

// The columns of the weapon table, in table order.
enum WeaponColumn : int {
  kBaseShotType = 0,
  kSpawnDistance,
  kFirstPush,
  kSecondPush,
  kStopFlag,
  kShotCooldown,
  kWeaponMeleeCooldown,
  kCost,
  kDirectionLock,
  kSingleShot,
  kInvincibilityTime,
  kHiddenTime,
  kWeaponColumnCount
};
}  // namespace game_table

// The tuning table as the program is built with it.
const std::array<int32_t, game_table::kSize>& DefaultGameTable();

inline constexpr int kStageVariableCount = 128;
inline constexpr uint32_t kSaveDataSize = 13;
inline constexpr const char* kSaveDataPath = "DataE\\SaveData.dat";

class CGameParameters {
 public:
  CGameParameters();
  CGameParameters(const CGameParameters&) = delete;
  CGameParameters& operator=(const CGameParameters&) = delete;

  // Every value to its default; creates the stage variables (all 0) or
  // clears them when they exist.
  void SetDefaults();
  // Reads the saved values. 1 when the file is missing (silently) or is not
  // a save file (reported); a file too short for the values leaves them as
  // they were and still gives 0.
  int Load(const char* path);
  // Writes the saved values; failures are reported. Always 0.
  int Save(const char* path) const;

  // The 13 bytes the saved values are written as.
  std::array<uint8_t, kSaveDataSize> EncodeSaveData() const;

  // The tuning value at index, 0 outside the table.
  int32_t Get(int index) const {
    return index >= 0 && index < game_table::kSize ? table[index] : 0;
  }
  // The full-screen flag is toggled by the window thread (F7) and read by
  // the game thread; these touch it as a single atomic byte.
  uint8_t ReadFullScreen() const {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(fullScreen))
        .load(std::memory_order_relaxed);
  }
  void WriteFullScreen(uint8_t value) {
    std::atomic_ref<uint8_t>(fullScreen).store(value, std::memory_order_relaxed);
  }

  // The stage variables, null until SetDefaults created them.
  int32_t* GetStageVariables() { return stageVariables.get(); }
  // Sets the 128 stage variables to 0 if they exist.
  void ClearStageVariables();

  int32_t table[game_table::kSize];
  uint8_t fullScreen = 0;  // nonzero: full screen
  uint8_t firstClearFlag = 0;
  uint8_t secondClearFlag = 0;
  int32_t recordScore[2] = {0, 0};
  int32_t currentRecord = 0;
  std::unique_ptr<int32_t[], YamHeapFreeBlock> stageVariables;
};

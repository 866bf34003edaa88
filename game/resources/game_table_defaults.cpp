// The tuning table the game is built with: level lives and score bounds,
// gauge values, the per-character and per-weapon tables, chain maxima and
// the start scene.
#include <iterator>

#include "game/resources/game_parameters.h"

namespace {

using namespace game_table;

constexpr int32_t kLives[] = {
    6000,  6400,  6800,  7200,  7700,  8200,  8700,  9200,  9800,  10400, 11000,
    11700, 12400, 13100, 13900, 14700, 15500, 16400, 17300, 18200, 19100, 20000,
    20800, 21500, 22100, 22700, 23300, 23800, 24300, 24800, 25200, 25600, 26000,
    26400, 26800, 27200, 27600, 28000, 28400, 28700, 29000, 29300, 29600, 29800,
    30000, 30100, 30200, 30300, 30400, 30500, 30600, 30700, 30800, 30900, 31000,
    31100, 31200, 31300, 31400, 31500, 32000};

constexpr int32_t kUpperBounds[] = {
    50000,    100000,   160000,   220000,   290000,   360000,   440000,   520000,
    610000,   700000,   800000,   900000,   1010000,  1120000,  1240000,  1360000,
    1490000,  1620000,  1760000,  1900000,  2050000,  2200000,  2360000,  2520000,
    2690000,  2860000,  3040000,  3220000,  3410000,  3600000,  3800000,  4000000,
    4210000,  4420000,  4640000,  4860000,  5090000,  5320000,  5560000,  5800000,
    6050000,  6300000,  6560000,  6820000,  7090000,  7360000,  7640000,  7920000,
    8210000,  8500000,  8800000,  9100000,  9410000,  9720000,  10040000, 10360000,
    10690000, 11020000, 11360000, 11700000, 99999999};

// From the gauge maximum (122) to the melee cool-downs' end (153).
constexpr int32_t kGaugeAndCharacters[] = {
    10000, 30,                  // gauge maximum, refill per frame
    113,   210, 113,            // charge effect
    115,   212, 115,            // burst effect
    17,    216, 232,            // power display
    16,    215, 16,             // power effect
    19,    29,  39,             // panel picture
    30,    190, 239,            // melee attack base type
    280,   280, 400,            // melee push strength
    6,     4,   3,   6, 4, 3, 6, 4, 3};  // melee cool-downs

constexpr int32_t kWeaponRows[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 9};

constexpr int32_t kWeaponTableColumns[kWeaponColumnCount][game_table::kWeaponRows] = {
    {34, 37, 40, 43, 194, 197, 200, 203, 218, 233},          // base shot type
    {40, 0, 40, 40, 40, 0, 30, 0, 0, 0},                     // spawn distance
    {1200, 0, 350, 20, 700, -3000, 200, 0, 0, -100},         // first push
    {400, 0, 180, 14, 500, -1500, 175, 0, 0, -50},           // second push
    {0, 0, 0, 0, 0, 1, 0, 0, 0, 0},                          // stop flag
    {60, 30, 20, 1, 20, 50, 15, 1, 75, 1},                   // shot cool-down
    {15, 15, 15, 15, 15, 40, 15, 15, 60, 15},                // melee cool-down
    {4000, 3300, 1300, 80, 2400, 3000, 680, 120, 10000, 110},  // cost
    {5, 5, 5, 0, 5, 30, 0, 0, 0, 0},                         // direction lock
    {1, 1, 1, 0, 1, 1, 0, 0, 1, 0},                          // single shot
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                          // invincibility time
    {0, 0, 0, 0, 0, 0, 0, 0, 58, 0}};                        // hidden time

static_assert(std::size(kLives) == kLevelCount);
static_assert(std::size(kUpperBounds) == kLevelCount);
static_assert(std::size(kGaugeAndCharacters) == kWeaponRow - kGaugeMaximum);
static_assert(std::size(kWeaponRows) == kWeaponTable - kWeaponRow);
static_assert(kWeaponTable + kWeaponColumnCount * game_table::kWeaponRows == kNormalChainMaximum);

constexpr std::array<int32_t, kSize> BuildTable() {
  std::array<int32_t, kSize> table{};
  for (int i = 0; i < kLevelCount; ++i) {
    table[kLevelLife + i] = kLives[i];
    table[kLevelUpperBound + i] = kUpperBounds[i];
  }
  for (size_t i = 0; i < std::size(kGaugeAndCharacters); ++i)
    table[kGaugeMaximum + i] = kGaugeAndCharacters[i];
  for (size_t i = 0; i < std::size(kWeaponRows); ++i) table[kWeaponRow + i] = kWeaponRows[i];
  for (int column = 0; column < kWeaponColumnCount; ++column)
    for (int row = 0; row < game_table::kWeaponRows; ++row)
      table[kWeaponTable + game_table::kWeaponRows * column + row] =
          kWeaponTableColumns[column][row];
  table[kNormalChainMaximum] = 1000;
  table[kBurstChainMaximum] = 1000;
  table[kStartScene] = 9000;
  return table;
}

constexpr std::array<int32_t, kSize> kDefaultTable = BuildTable();

}  // namespace

const std::array<int32_t, game_table::kSize>& DefaultGameTable() { return kDefaultTable; }

/*
 * Lays out the coding order of the 8×8 blocks in one macroblock and derives the dequantisation
 * multipliers of a table. BuildMacroblockLayout appends a group of four luminance blocks. For
 * three or four channels it then adds the two colour differences, each as a group of four or, when
 * halved, as one block, and for four channels an alpha group last.
 */
#include "engine/media/block_transform_tables.h"

const uint8_t kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const int16_t kInverseCosine[8][8] = {
    {16385, 16069, 15137, 13623, 11585, 9103, 6271, 3197},
    {16385, 13623, 6271, -3196, -11585, -16069, -15137, -9102},
    {16385, 9103, -6270, -16069, -11585, 3197, 15137, 13623},
    {16385, 3197, -15137, -9102, 11585, 13623, -6270, -16069},
    {16385, -3196, -15137, 9103, 11585, -13623, -6270, 16069},
    {16385, -9102, -6270, 16069, -11585, -3196, 15137, -13623},
    {16385, -13623, 6271, 3197, -11585, 16069, -15137, 9103},
    {16385, -16069, 15137, -13623, 11585, -9102, 6271, -3196},
};

namespace {

// Appends the 2×2 blocks of one channel as (row, column) (0,0), (0,1), (1,0), (1,1). The first
// block leads the group and the other three are marked as predicted from it.
void AddGroup(MacroblockLayout* layout, uint8_t channel, uint8_t table) {
  for (uint8_t i = 0; i < 4; i++) {
    layout->place[layout->blocks++] = {channel, static_cast<uint8_t>(i >> 1),
                                       static_cast<uint8_t>(i & 1), table, i == 0, i != 0};
  }
  layout->blocksPerSide[channel] = 2;
}

}  // namespace

bool BuildMacroblockLayout(uint32_t channels, uint32_t sampling, MacroblockLayout* layout) {
  *layout = MacroblockLayout{};
  if (channels != 1 && channels != 3 && channels != 4) return false;
  if (sampling != kChromaFull && sampling != kChromaHalf) return false;
  layout->channels = channels;
  layout->halfChroma = sampling == kChromaHalf;
  AddGroup(layout, 0, 0);
  if (channels >= 3) {
    for (uint8_t channel = 1; channel <= 2; channel++) {
      if (layout->halfChroma) {
        layout->place[layout->blocks++] = {channel, 0, 0, 1, false, false};
        layout->blocksPerSide[channel] = 1;
      } else {
        AddGroup(layout, channel, 1);
      }
    }
  }
  if (channels == 4) AddGroup(layout, 3, 0);
  return true;
}

void ComputeMultipliers(const uint8_t table[64], int8_t scale, uint16_t multipliers[64]) {
  // Every step is a 16-bit lane: a shifted value that leaves the lane is lost.
  const int32_t shift = (scale >> 1) + 3;
  const bool odd = (scale & 1) != 0;
  for (int k = 0; k < 64; k++) {
    const uint32_t base = table[k] + 1u;
    uint32_t m;
    if (shift >= 0) {
      const uint32_t v = shift >= 16 ? 0 : (base << shift) & 0xFFFF;
      m = v + (odd ? v >> 1 : 0);
    } else {
      const uint32_t v = base + (odd ? base >> 1 : 0);
      m = -shift >= 16 ? 0 : v >> -shift;
    }
    multipliers[k] = static_cast<uint16_t>(m);
  }
}

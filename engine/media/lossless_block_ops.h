#pragma once
// The block operations of the lossless codec, in both directions: the
// decoder undoes what the encoder did. A block holds `channels` planes of
// side × side bytes; all arithmetic is on bytes modulo 256.
//
// Operation code of a block: bits 0-3 the inter-channel operation, bits 4-5
// the arrangement (scan order), 0x40 horizontal and 0x80 vertical
// differences.
#include <cstdint>

inline constexpr uint32_t kOpInterChannelMask = 0x0F;
inline constexpr uint32_t kOpArrangementShift = 4;
inline constexpr uint32_t kOpHorizontal = 0x40;
inline constexpr uint32_t kOpVertical = 0x80;
// The widest block the encoder's directions take (blocking degree 10).
inline constexpr uint32_t kLosslessMaxSide = 1024;

// Arrangement tables: symbol k of a block goes to block position table[k].
// 0 channel by channel row by row, 1 channel by channel column by column,
// 2 pixel by pixel row by row with the channels interleaved, 3 pixel by
// pixel column by column with the channels interleaved.
void BuildArrangementTable(uint32_t* table, uint32_t arrangement, uint32_t side,
                           uint32_t channels);

// The planes that an inter-channel operation adds to (bit c set: plane c)
// and the plane it adds, or 0 for the codes that do nothing.
struct InterChannelOperation {
  uint32_t targets;
  uint32_t source;
};
InterChannelOperation DescribeInterChannel(uint32_t code);

// The decoder's direction.
void ScatterSymbols(uint8_t* planes, const int8_t* symbols, const uint32_t* table,
                    uint32_t samples);
void AddInterChannel(uint8_t* planes, uint32_t area, uint32_t channels, uint32_t code);
// Every line becomes its running sum from the line's left value; left then
// holds each line's last value (also without summing).
void IntegrateLines(uint8_t* planes, uint32_t lines, uint32_t side, uint8_t* left,
                    bool horizontal);
// Per channel, the first line adds the top slice and every further line the
// line above; the top slice then holds the last line.
void IntegrateColumns(uint8_t* planes, uint32_t channels, uint32_t side, uint8_t* top);

// The encoder's direction: exact inverses of the above.
void GatherSymbols(int8_t* symbols, const uint8_t* planes, const uint32_t* table,
                   uint32_t samples);
void SubtractInterChannel(uint8_t* planes, uint32_t area, uint32_t channels, uint32_t code);
// Undoes IntegrateLines; left takes the last value of each original line.
void DifferenceLines(uint8_t* planes, uint32_t lines, uint32_t side, uint8_t* left,
                     bool horizontal);
// Undoes IntegrateColumns; top takes each channel's last original line.
void DifferenceColumns(uint8_t* planes, uint32_t channels, uint32_t side, uint8_t* top);

// The lossless sound codec: adaptive Huffman coded bytes, channel after
// channel. 8-bit samples are the running sum of their bytes; 16-bit
// samples are the second running sum of words whose high byte is coded
// relative to the sign of the low byte.
#include <algorithm>

#include "engine/media/tuv_decoder.h"

namespace {

// Symbols decoded per call into the stack buffer: the streams are long, and
// the context keeps a zero run owed across calls.
constexpr uint32_t kChunk = 4096;

}  // namespace

int TUVDecoder::DecodeLossless8(QUVRADecodeContext* context, uint32_t samples, uint8_t* output) {
  // An empty record may come without a buffer: no channel offset into it.
  if (samples == 0) return 0;
  const uint32_t channels = info_.channels;
  int8_t chunk[kChunk];
  for (uint32_t c = 0; c < channels; c++) {
    uint8_t sum = 0;
    uint8_t* out = output + c;
    for (uint32_t done = 0; done < samples;) {
      const uint32_t count = std::min(samples - done, kChunk);
      if (context->DecodeSymbols(chunk, count) < count) return 1;
      for (uint32_t j = 0; j < count; j++) {
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(chunk[j]));
        *out = sum;
        out += channels;
      }
      done += count;
    }
  }
  return 0;
}

int TUVDecoder::DecodeLossless16(QUVRADecodeContext* context, uint32_t samples,
                                 int16_t* output) {
  if (samples == 0) return 0;
  const uint32_t channels = info_.channels;
  if (!Reserve(symbols_, &symbolsCapacity_, samples)) return 1;
  int8_t chunk[kChunk];
  for (uint32_t c = 0; c < channels; c++) {
    // The high halves first, then the low halves in chunks beside them.
    const int8_t* high = symbols_;
    if (context->DecodeSymbols(symbols_, samples) < samples) return 1;
    uint16_t slope = 0;
    uint16_t level = 0;
    int16_t* out = output + c;
    for (uint32_t done = 0; done < samples;) {
      const uint32_t count = std::min(samples - done, kChunk);
      if (context->DecodeSymbols(chunk, count) < count) return 1;
      for (uint32_t j = 0; j < count; j++) {
        const uint32_t low = static_cast<uint8_t>(chunk[j]);
        const uint32_t signFill = (low & 0x80) ? 0xFF : 0x00;
        const uint32_t highByte = (static_cast<uint8_t>(high[done + j]) ^ signFill) & 0xFF;
        slope = static_cast<uint16_t>(slope + ((highByte << 8) | low));
        level = static_cast<uint16_t>(level + slope);
        *out = static_cast<int16_t>(level);
        out += channels;
      }
      done += count;
    }
  }
  return 0;
}

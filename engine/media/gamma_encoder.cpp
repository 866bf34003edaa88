/*
 * Writes a sequence of signed bytes as the gamma run-length stream, and counts its bits without
 * writing. Both walk the same runs through RunEnd, so the two must change together.
 */
#include "engine/media/gamma_encoder.h"

namespace {

uint32_t Magnitude(int8_t value) {
  // Negating in 32 bits lets -128 give 128, which int8_t cannot hold.
  return value < 0 ? static_cast<uint32_t>(-static_cast<int32_t>(value))
                   : static_cast<uint32_t>(value);
}

// The end of the run that starts at `start`: zeros or non-zeros.
uint32_t RunEnd(const int8_t* symbols, uint32_t start, uint32_t count) {
  const bool zeros = symbols[start] == 0;
  uint32_t end = start + 1;
  while (end < count && (symbols[end] == 0) == zeros) end++;
  return end;
}

}  // namespace

void EncodeGammaSymbols(BitWriter& out, const int8_t* symbols, uint32_t count) {
  if (count == 0) return;
  out.PutBit(symbols[0] != 0 ? 1 : 0);
  uint32_t start = 0;
  while (start < count) {
    const uint32_t end = RunEnd(symbols, start, count);
    out.PutGammaCode(end - start);
    if (symbols[start] != 0) {
      for (uint32_t k = start; k < end; k++) {
        out.PutBit(symbols[k] < 0 ? 1 : 0);
        out.PutGammaCode(Magnitude(symbols[k]));
      }
    }
    start = end;
  }
}

uint64_t GammaSymbolsCost(const int8_t* symbols, uint32_t count) {
  if (count == 0) return 0;
  // One bit for the flag; for {0, 0, 3, -1} the total is 1 + gamma(2) + gamma(2) + (1 + gamma(3))
  // + (1 + gamma(1)), in gamma code lengths.
  uint64_t bits = 1;
  uint32_t start = 0;
  while (start < count) {
    const uint32_t end = RunEnd(symbols, start, count);
    bits += GammaCodeLength(end - start);
    if (symbols[start] != 0) {
      for (uint32_t k = start; k < end; k++) bits += 1 + GammaCodeLength(Magnitude(symbols[k]));
    }
    start = end;
  }
  return bits;
}

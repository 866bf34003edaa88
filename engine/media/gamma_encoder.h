#pragma once
// The gamma run-length encoder: the symbols that the decoding context's
// gamma decoder reads after InitGammaContext. The stream starts with the
// flag bit (0: a run of zeros first), then alternating runs: a gamma-coded
// length, and for a run of values each value as a sign bit and a gamma code
// of its magnitude.
#include <cstdint>

#include "engine/media/bit_writer.h"

// The flag bit and the runs of count symbols (count 1 or more).
void EncodeGammaSymbols(BitWriter& out, const int8_t* symbols, uint32_t count);
// The number of bits EncodeGammaSymbols writes.
uint64_t GammaSymbolsCost(const int8_t* symbols, uint32_t count);

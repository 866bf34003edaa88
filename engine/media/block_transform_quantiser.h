#pragma once
// The encoder's quantisation for the block-transform codecs: tables derived
// from a quality setting (1 to 100, on the scale of the common JPEG quality
// so that files of the same setting compare), and per macroblock the scale
// byte that lets every coefficient of a table fit a signed byte.
#include <cstdint>

struct QuantiserTables {
  uint8_t entries[2][64];  // the coded tables, zigzag order
  int8_t baseScale[2];     // the scale at which the entries give the wanted steps
};

// The wanted quantiser steps of both tables, in units of the cosine
// transform's coefficients (zigzag order), turned into coded tables.
QuantiserTables BuildQuantiserTables(int32_t quality);

// The steps a table gives at a scale byte: multiplier / 8.
void StepsAtScale(const uint8_t table[64], int8_t scale, float steps[64]);

// Quantises count blocks (coefficients in zigzag order, 64 each) that share
// one table, at the scale from baseScale up that gives the smallest error
// with values clipped to -128..127. Returns the scale; the quantised values
// go to out (64 per block, zigzag order).
int8_t QuantiseBlocks(const float* const* blocks, uint32_t count, const uint8_t table[64],
                      int8_t baseScale, int8_t* out);

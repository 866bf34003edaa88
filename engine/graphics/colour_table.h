#pragma once
// The colour table of grey pictures (glyphs): each grey level selects a
// colour stepped from the first table colour towards the second, and an
// alpha; the colour is premultiplied by that alpha and the transparency.
#include <cstdint>

// Entry i as a word 0xAARRGGBB. Per channel the colour steps as
// value = (A 256 + i (B - A)) >> 8; with H = i (256 - t) the alpha is
// H >> 8 and the colour (H value + 32768) >> 16. Colours are blue, green,
// red; t is clamped to 0 ... 256.
void PXLBuildColourTable(uint32_t table[256], const uint8_t first[3], const uint8_t second[3],
                         int32_t transparency);

#pragma once
// Constants and layouts shared by the decoder and the encoder of the
// block-transform codecs: transformation 1 (8×8 cosine transform) and
// transformation 5 (lapped transform: rotations and overlaps across block
// boundaries before the same cosine transform). Both code 16×16 macroblocks
// of 8×8 blocks.
#include <cstdint>

inline constexpr uint32_t kBlockTransformDct = 1;
inline constexpr uint32_t kBlockTransformLapped = 5;

inline constexpr uint32_t kChromaFull = 0x00040404;  // every channel at full resolution
inline constexpr uint32_t kChromaHalf = 0x00040101;  // colour differences halved both ways

inline constexpr int32_t kBlockTransformDegree = 3;  // 8×8 blocks
inline constexpr uint32_t kFrameMarker = 40;         // header byte H0 of every frame

// Header byte H1.
inline constexpr uint32_t kFrameHasTables = 0x01;     // filter and difference tables follow
inline constexpr uint32_t kFrameReferenceSmooth = 0x04;
inline constexpr uint32_t kFrameSmoothing = 0x08;

// DecodeImage flags that concern these codecs.
inline constexpr uint32_t kDecodeCoarse = 0x100;
inline constexpr uint32_t kDecodeNoSmoothing = 0x400;
inline constexpr uint32_t kDecodeReferenceSmooth = 0x800;

// Coefficient k of a block in coding order sits at position kZigzag[k]
// (x + 8y, x the horizontal frequency).
extern const uint8_t kZigzag[64];

// K[t][k] ≈ 16384 cos(π(2t + 1)k / 16), column 0 all 16385.
extern const int16_t kInverseCosine[8][8];

// Rotation constants of the lapped transform, (cosine, sine) × 32768.
inline constexpr int32_t kRotation1Cos = 24068, kRotation1Sin = 22236;
inline constexpr int32_t kRotation2Cos = 29080, kRotation2Sin = 15103;
inline constexpr int32_t kRotation3Cos = 31794, kRotation3Sin = 7931;

// Where one block of a macroblock goes.
struct BlockPlace {
  uint8_t channel;  // 0 luminance, 1 blue difference, 2 red difference, 3 alpha
  uint8_t row;      // block row inside the macroblock (0 or 1)
  uint8_t column;   // block column inside the macroblock (0 or 1)
  uint8_t table;    // quantisation table: 0 luminance and alpha, 1 colour differences
  bool groupLead;   // first block of a group of four (its DC predicts the others)
  bool predicted;   // DC byte adds the group lead's (transformation 1)
};

// The blocks of one macroblock in coding order, for a channel count (1, 3
// or 4) and a sampling code.
struct MacroblockLayout {
  uint32_t blocks = 0;                 // B
  uint32_t channels = 0;
  bool halfChroma = false;
  BlockPlace place[16] = {};
  uint32_t blocksPerSide[4] = {};      // 2, or 1 for halved colour differences
};

// False for an unsupported combination.
bool BuildMacroblockLayout(uint32_t channels, uint32_t sampling, MacroblockLayout* layout);

// The 64 dequantisation multipliers of one table for a signed scale byte.
void ComputeMultipliers(const uint8_t table[64], int8_t scale, uint16_t multipliers[64]);

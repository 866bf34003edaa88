#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "block_transform_test_support.h"
#include "engine/media/block_transform_filter.h"
#include "engine/media/colour_convert.h"
#include "engine/media/dct_transform.h"

namespace {

using block_test::Decode;
using block_test::DecodeOptions;
using block_test::EmptyFrame;
using block_test::MakeInfo;
using block_test::Pixel;

// One grey macroblock row of code 1 whose luminance DC byte of block 0 in
// macroblock n is dc[n] (table 0 entry 0 = 7: luminance = 2 × byte at scale 0).
BlockTransformFrame GreyDcFrame(const std::vector<int8_t>& dc, int8_t scale = 0) {
  BlockTransformFrame frame = EmptyFrame(static_cast<uint32_t>(dc.size()), 4);
  frame.tables[0][0] = 7;
  for (size_t n = 0; n < dc.size(); n++) {
    frame.coefficients[n * 256] = dc[n];
    frame.scales[2 * n] = scale;
  }
  return frame;
}

TEST(BlockTransformDecoder, DcByteFillsTheMacroblockForEachScale) {
  // Table entry 7 and scale 0 give M = 64: DC byte 8 → 64 → luminance 16.
  // Scale 1 gives M = 96 (luminance 24), scale -8 gives M = 4 (luminance 1).
  const struct {
    int8_t scale;
    uint8_t luminance;
  } cases[] = {{0, 16}, {1, 24}, {-8, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.scale));
    const auto info = MakeInfo(kBlockTransformDct, kPXLFormatGrey, 8, 16, -16);
    auto decoded = Decode(info, WriteBlockTransformFrame(GreyDcFrame({8}, c.scale)));
    ASSERT_EQ(decoded.initResult, 0);
    ASSERT_EQ(decoded.result, 0);
    // Blocks 1-3 carry DC byte 0 and take block 0's by prediction.
    for (int y = 0; y < 16; y++) {
      for (int x = 0; x < 16; x++) ASSERT_EQ(Pixel(decoded.image.get(), x, y)[0], c.luminance);
    }
  }
}

TEST(BlockTransformDecoder, MultipliersFollowTheScaleByte) {
  uint8_t table[64];
  for (int k = 0; k < 64; k++) table[k] = static_cast<uint8_t>(k * 4);
  table[63] = 255;
  uint16_t m[64];
  ComputeMultipliers(table, 0, m);
  for (int k = 0; k < 64; k++) EXPECT_EQ(m[k], 8 * (table[k] + 1)) << k;
  ComputeMultipliers(table, 1, m);
  for (int k = 0; k < 64; k++) EXPECT_EQ(m[k], 12 * (table[k] + 1)) << k;
  ComputeMultipliers(table, -8, m);
  for (int k = 0; k < 64; k++) EXPECT_EQ(m[k], (table[k] + 1) >> 1) << k;
  ComputeMultipliers(table, -1, m);  // s = 2, odd: 4v + 2v
  for (int k = 0; k < 64; k++) EXPECT_EQ(m[k], 6 * (table[k] + 1)) << k;
}

TEST(BlockTransformDecoder, CosineGeometryOfTwentyPixels) {
  // 20 × 20 has 2 × 2 macroblocks; rows coded top first (negative height)
  // and bottom first (positive height) land the first macroblock at the
  // top and at the bottom.
  const auto frame = WriteBlockTransformFrame(GreyDcFrame({10, 20, 30, 40}));
  for (int32_t height : {-20, 20}) {
    SCOPED_TRACE(height);
    auto decoded = Decode(MakeInfo(kBlockTransformDct, kPXLFormatGrey, 8, 20, height), frame);
    ASSERT_EQ(decoded.result, 0);
    const std::vector<std::pair<int32_t, int32_t>> order = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(decoded.reported, order);
    EXPECT_EQ(decoded.lastProgress.blocksDone, 4u);
    EXPECT_EQ(decoded.lastProgress.blocksTotal, 4u);
    const PXLImageInfo* image = decoded.image.get();
    const int first = height < 0 ? 0 : 19, second = height < 0 ? 19 : 0;
    EXPECT_EQ(Pixel(image, 0, first)[0], 20);
    EXPECT_EQ(Pixel(image, 19, first)[0], 40);
    EXPECT_EQ(Pixel(image, 0, second)[0], 60);
    EXPECT_EQ(Pixel(image, 19, second)[0], 80);
  }
}

TEST(BlockTransformDecoder, LappedGeometryCodesOneMoreRowAndColumn) {
  // 3 × 3 macroblocks; the results of the last two rows and columns fill
  // the whole picture (all zero here, over a picture filled with 0xAA).
  const auto info = MakeInfo(kBlockTransformLapped, kPXLFormatGrey, 8, 20, -20);
  DecodeOptions options;
  options.fill = 0xAA;
  auto decoded = Decode(info, WriteBlockTransformFrame(EmptyFrame(9, 4)), options);
  ASSERT_EQ(decoded.result, 0);
  ASSERT_EQ(decoded.reported.size(), 9u);
  EXPECT_EQ(decoded.reported.back(), std::make_pair(2, 2));
  EXPECT_EQ(decoded.lastProgress.blocksTotal, 9u);
  for (int y = 0; y < 20; y++) {
    for (int x = 0; x < 20; x++) ASSERT_EQ(Pixel(decoded.image.get(), x, y)[0], 0) << x << "," << y;
  }
  // The padding beyond the width stays untouched.
  EXPECT_EQ(decoded.image->lineTable[0][20], 0xAA);
}

TEST(BlockTransformDecoder, HeaderCanAskForTheCosineTransform) {
  // H2 = 1 decodes a lapped picture's frame as code 1, with 2 × 2
  // macroblocks, for this frame only.
  BlockTransformFrame frame = GreyDcFrame({10, 20, 30, 40});
  frame.header[2] = 1;
  const auto info = MakeInfo(kBlockTransformLapped, kPXLFormatGrey, 8, 20, -20);
  auto decoded = Decode(info, WriteBlockTransformFrame(frame));
  ASSERT_EQ(decoded.result, 0);
  EXPECT_EQ(decoded.reported.size(), 4u);
  EXPECT_EQ(Pixel(decoded.image.get(), 19, 19)[0], 80);
}

// The 8×8 blocks of a 32 × 32 picture whose luminance (or blue) is not 0.
std::set<std::pair<int, int>> LitBlocks(const PXLImageInfo* image, int channel) {
  std::set<std::pair<int, int>> lit;
  for (int y = 0; y < 32; y++) {
    for (int x = 0; x < 32; x++) {
      if (Pixel(image, x, y)[channel] != 0) lit.emplace(y / 8, x / 8);
    }
  }
  return lit;
}

TEST(BlockTransformDecoder, LappedStatesCarryAcrossMacroblockRowsAndColumns) {
  // One DC coefficient in the bottom-right block of coded macroblock (1, 1)
  // (picture block (1, 1)) reaches, through the vertical state, the top
  // block of the macroblock below; through the horizontal state, the
  // bottom-left block of the macroblock to the right; and through both the
  // diagonal one. Nothing else changes.
  const std::set<std::pair<int, int>> expected = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
  {
    SCOPED_TRACE("luminance");
    BlockTransformFrame frame = EmptyFrame(9, 4);
    frame.tables[0][0] = 7;
    frame.coefficients[4 * 256 + 3] = 20;  // macroblock 4 = (1, 1), block 3
    auto decoded = Decode(MakeInfo(kBlockTransformLapped, kPXLFormatGrey, 8, 32, -32),
                          WriteBlockTransformFrame(frame));
    ASSERT_EQ(decoded.result, 0);
    EXPECT_EQ(LitBlocks(decoded.image.get(), 0), expected);
  }
  {
    // The blue difference keeps its own states: the red difference and the
    // luminance stay 0.
    SCOPED_TRACE("colour difference");
    BlockTransformFrame frame = EmptyFrame(9, 12);
    frame.tables[1][0] = 7;
    frame.coefficients[4 * 768 + 7] = 20;  // block 7: bottom-right of the blue difference
    auto decoded = Decode(MakeInfo(kBlockTransformLapped, kPXLFormatColor, 24, 32, -32),
                          WriteBlockTransformFrame(frame));
    ASSERT_EQ(decoded.result, 0);
    EXPECT_EQ(LitBlocks(decoded.image.get(), 0), expected);
    EXPECT_TRUE(LitBlocks(decoded.image.get(), 2).empty());
  }
}

TEST(BlockTransformDecoder, ColourConversion) {
  const struct {
    int32_t y, u, v;
    uint8_t blue, green, red;
  } cases[] = {
      {128, 0, 0, 128, 128, 128},
      {0, 0, 127, 0, 0, 190},      // green -95 clamped
      {100, 40, -20, 170, 100, 70},  // blue 100 + 70, green 100 - (120 - 120) / 8, red 100 - 30
      {250, 100, 100, 255, 138, 255},  // green 250 - (900 >> 3)
      {10, -128, -128, 0, 154, 0},
  };
  for (const auto& c : cases) {
    uint8_t blue, green, red;
    ConvertToColour(c.y, c.u, c.v, &blue, &green, &red);
    EXPECT_EQ(blue, c.blue) << c.y << " " << c.u << " " << c.v;
    EXPECT_EQ(green, c.green) << c.y << " " << c.u << " " << c.v;
    EXPECT_EQ(red, c.red) << c.y << " " << c.u << " " << c.v;
  }
}

TEST(BlockTransformDecoder, ColourDifferencesEnlargeWithRoundedAverages) {
  int8_t block[64];
  for (int i = 0; i < 64; i++) block[i] = static_cast<int8_t>(i * 3 - 100);
  block[0] = -128;
  block[1] = 127;
  int8_t out[256];
  EnlargeColourDifference(block, out);
  // Row 0: pixel 2x = r[x], pixel 2x + 1 = avg(r[x - 1], r[x]), r[-1] = r[0].
  EXPECT_EQ(out[0], -128);
  EXPECT_EQ(out[1], -128);
  EXPECT_EQ(out[2], 127);
  EXPECT_EQ(out[3], 0);  // (-128 + 127 + 1) >> 1
  EXPECT_EQ(out[4], block[2]);
  // Row 1 averages block rows 0 and 1 (rounded up) before the columns.
  const int r0 = (block[0] + block[8] + 1) >> 1, r1 = (block[1] + block[9] + 1) >> 1;
  EXPECT_EQ(out[16], r0);
  EXPECT_EQ(out[18], r1);
  EXPECT_EQ(out[19], (r0 + r1 + 1) >> 1);
  // Row 14 is block row 7; row 15 repeats it.
  for (int x = 0; x < 16; x++) EXPECT_EQ(out[15 * 16 + x], out[14 * 16 + x]) << x;
  EXPECT_EQ(out[14 * 16 + 14], block[63]);
}

TEST(BlockTransformDecoder, VectorTransformsMatchThePlainOne) {
  struct Routine {
    const char* name;
    InverseCosineTransformFunc transform;
  };
  const Routine routines[] = {
      {"128-bit", [](int16_t* block, int first, int second) {
         InverseCosineTransformVector(block, first, second);
       }},
      {"256-bit", InverseCosineTransformAvx2()},
  };
  int16_t probe[64] = {};
  const bool haveVector = InverseCosineTransformVector(probe, kDctFirstShift, kDctSecondShift);
  for (const Routine& routine : routines) {
    SCOPED_TRACE(routine.name);
    if (routine.transform == nullptr || !haveVector) continue;  // not in this build or processor
    std::mt19937 random(7);
    for (int round = 0; round < 1200; round++) {
      // Small values, full-range values (saturating and wrapping sums) and
      // single large coefficients; blocks whose last rows are all zero
      // (some of them entirely), which the 256-bit routine leaves out.
      const int range = round % 3 == 0 ? 64 : round % 3 == 1 ? 65536 : 4096;
      const int rows = round % 9;
      alignas(32) int16_t plain[64], vector[64];
      for (int i = 0; i < 64; i++) {
        plain[i] = i / 8 < rows ? static_cast<int16_t>(static_cast<int>(random() % range) - range / 2)
                                : 0;
      }
      std::memcpy(vector, plain, sizeof(plain));
      const bool lapped = round % 2 == 0;
      const int first = lapped ? kLappedFirstShift : kDctFirstShift;
      const int second = lapped ? kLappedSecondShift : kDctSecondShift;
      InverseCosineTransformPlain(plain, first, second);
      routine.transform(vector, first, second);
      ASSERT_EQ(0, std::memcmp(plain, vector, sizeof(plain))) << "round " << round;
    }
  }
}

TEST(BlockTransformDecoder, FailuresGiveOne) {
  const auto info = MakeInfo(kBlockTransformDct, kPXLFormatGrey, 8, 16, -16);
  const auto good = WriteBlockTransformFrame(GreyDcFrame({8}));
  ASSERT_EQ(Decode(info, good).result, 0);

  BlockTransformFrame frame = GreyDcFrame({8});
  frame.header[0] = 39;
  EXPECT_EQ(Decode(info, WriteBlockTransformFrame(frame)).result, 1);

  auto setBit = good;
  setBit[4] |= 0x80;  // the bit after the header
  EXPECT_EQ(Decode(info, setBit).result, 1);

  auto shortFrame = good;
  shortFrame.resize(shortFrame.size() - 2);
  EXPECT_EQ(Decode(info, shortFrame).result, 1);

  DecodeOptions sixteen;
  sixteen.bits = 16;  // no writer for 16-bit pictures
  EXPECT_EQ(Decode(info, good, sixteen).result, 1);

  // Combinations Initialize refuses.
  QVIImageInfo bad = info;
  bad.blockingDegree = 4;
  EXPECT_EQ(Decode(bad, good).initResult, 1);
  bad = info;
  bad.chromaSampling = 0x00040202;
  EXPECT_EQ(Decode(bad, good).initResult, 1);
  bad = info;
  bad.transformation = 2;
  EXPECT_EQ(Decode(bad, good).initResult, 1);
  bad = info;
  bad.architecture = -2;
  EXPECT_EQ(Decode(bad, good).initResult, 1);
}

TEST(BlockTransformDecoder, ProgressCallbackStopsDecoding) {
  const auto info = MakeInfo(kBlockTransformDct, kPXLFormatGrey, 8, 20, -20);
  const auto frame = WriteBlockTransformFrame(GreyDcFrame({10, 20, 30, 40}));
  block_test::RecordingDecoder decoder;
  ASSERT_EQ(decoder.Initialize(info), 0);
  decoder.stopAfter = 2;
  decoder.stopResult = 7;
  block_test::ImagePtr image(CreateImageBuffer(kPXLFormatGrey, 20, 20, 8, 0));
  entropy_test::MemoryContext context(frame);
  EXPECT_EQ(decoder.DecodeImage(image.get(), &context, 0), 7);
  EXPECT_EQ(decoder.reported.size(), 2u);
}

// A 32-bit picture of the given size with byte 0 of each pixel from values
// (row by row) and the other bytes 0.
std::vector<uint32_t> Pixels(const std::vector<uint8_t>& values) {
  std::vector<uint32_t> pixels(values.begin(), values.end());
  return pixels;
}

std::vector<uint32_t> Smooth(std::vector<uint32_t> pixels, uint32_t width, uint32_t height,
                             const std::vector<uint8_t>& table) {
  std::vector<uint8_t> scratch(16 * width * 4);
  SmoothPicture({reinterpret_cast<uint8_t*>(pixels.data()), static_cast<int32_t>(width * 4), width,
                 height},
                table.data(), (width + 15) / 16, scratch.data());
  return pixels;
}

TEST(BlockTransformFilter, SmoothsInnerPixelsAndRoundsByWidth) {
  // Odd width: averages round down. Line 0: 0 100 0 → 0 50 0; line 1 gets
  // avg(0, avg(50, 0)) = 12 in the middle; the last line keeps its own.
  EXPECT_EQ(Smooth(Pixels({0, 100, 0, 0, 0, 0, 0, 0, 0}), 3, 3, {0}),
            Pixels({0, 50, 0, 0, 12, 0, 0, 0, 0}));
  // Even width: averages round up (50, 25 on line 0; 13, 7 below).
  EXPECT_EQ(Smooth(Pixels({0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 4, 3, {0}),
            Pixels({0, 50, 25, 0, 0, 13, 7, 0, 0, 0, 0, 0}));
}

TEST(BlockTransformFilter, LeavesPicturesAloneWhereItShould) {
  std::mt19937 random(3);
  std::vector<uint32_t> noise(48 * 20);
  for (uint32_t& p : noise) p = random();
  // Every table byte non-zero: unchanged.
  EXPECT_EQ(Smooth(noise, 48, 20, {1, 2, 255, 1, 1, 1}), noise);
  // A 2 × 2 picture has only edge pixels.
  const std::vector<uint32_t> tiny = {0x01020304, 0xFFFFFFFF, 0, 0x80808080};
  EXPECT_EQ(Smooth(tiny, 2, 2, {0}), tiny);
  // A macroblock left out splits the row into rectangles of their own:
  // the pixels at their edges keep their values.
  std::vector<uint32_t> line(48 * 2, 0);
  for (uint32_t x : {15u, 16u, 32u, 40u}) line[x] = line[48 + x] = 100;
  const auto smoothed = Smooth(line, 48, 2, {0, 1, 0});
  EXPECT_EQ(smoothed[15], 100u);  // last pixel of the first rectangle: 16 is not seen
  EXPECT_EQ(smoothed[14], 25u);   // avg(0, avg(0, 100))
  EXPECT_EQ(smoothed[16], 100u);  // not filtered
  EXPECT_EQ(smoothed[17], 0u);
  EXPECT_EQ(smoothed[32], 100u);  // first pixel of the last rectangle
  EXPECT_EQ(smoothed[33], 25u);
  EXPECT_EQ(smoothed[40], 50u);
}

TEST(BlockTransformFilter, FrameFlagsChooseTheSmoothing) {
  // Two macroblocks of luminance 20 and 200: the filter softens the edge
  // between them unless the frame asks for a reference picture, the
  // decoder is told not to smooth, or a table byte keeps a macroblock out.
  const auto info = MakeInfo(kBlockTransformDct, kPXLFormatColor, 24, 32, -16);
  auto frameWith = [](uint8_t h1, std::vector<int8_t> filter) {
    BlockTransformFrame frame = EmptyFrame(2, 12);
    frame.tables[0][0] = 7;
    frame.coefficients[0] = 10;
    frame.coefficients[768] = 100;
    frame.header[1] = h1;
    if (h1 & kFrameHasTables) {
      frame.filterTable = std::move(filter);
      frame.differenceTable.assign(8, 0);
    }
    return WriteBlockTransformFrame(frame);
  };
  auto edge = [&](const std::vector<uint8_t>& bytes, uint32_t flags) {
    DecodeOptions options;
    options.flags = flags;
    auto decoded = Decode(info, bytes, options);
    EXPECT_EQ(decoded.result, 0);
    return std::make_pair(Pixel(decoded.image.get(), 15, 5)[1], Pixel(decoded.image.get(), 16, 5)[1]);
  };
  const auto sharp = std::make_pair<uint8_t, uint8_t>(20, 200);
  const auto soft = std::make_pair<uint8_t, uint8_t>(65, 155);  // avg(p, avg(l, r)), rounded up
  EXPECT_EQ(edge(frameWith(0, {}), 0), sharp);
  EXPECT_EQ(edge(frameWith(kFrameHasTables | kFrameSmoothing, {0, 0}), 0), soft);
  EXPECT_EQ(edge(frameWith(kFrameHasTables | kFrameSmoothing, {1, 0}), 0), sharp);
  EXPECT_EQ(edge(frameWith(kFrameHasTables | kFrameSmoothing | kFrameReferenceSmooth, {0, 0}), 0),
            sharp);
  EXPECT_EQ(edge(frameWith(kFrameHasTables | kFrameSmoothing, {0, 0}), kDecodeNoSmoothing), sharp);
}

}  // namespace

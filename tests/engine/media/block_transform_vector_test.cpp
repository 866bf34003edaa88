// The vector routines of the block-transform decoder against the plain
// ones, and the encoder's copy of the reconstruction against the decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "block_transform_test_support.h"
#include "engine/media/block_transform_encoder.h"
#include "engine/media/block_transform_frame.h"
#include "engine/media/block_transform_reconstruction.h"
#include "engine/media/colour_convert.h"
#include "engine/media/lapped_transform.h"

namespace {

// Values of a chosen range: small, dequantised-like, and anything at all
// (wrapping sums, chains that leave 16 bits).
void Fill(std::mt19937& random, int16_t* values, int count, int range) {
  for (int i = 0; i < count; i++) {
    values[i] = static_cast<int16_t>(static_cast<int>(random() % range) - range / 2);
  }
}

TEST(BlockTransformVector, LappedStagesMatchThePlainOnes) {
  int16_t probe[64] = {}, probeH[64] = {}, probeV[64] = {};
  const LappedInverseStagesFunc vector128 = [](int16_t* block, int16_t* horizontal,
                                                int16_t* vertical) {
    LappedInverseStagesVector(block, horizontal, vertical);
  };
  const bool haveVector = LappedInverseStagesVector(probe, probeH, probeV);
  const struct {
    const char* name;
    LappedInverseStagesFunc stages;
  } routines[] = {
      {"128-bit", haveVector ? vector128 : nullptr},
      {"256-bit", LappedInverseStagesAvx2()},
  };
  for (const auto& routine : routines) {
    SCOPED_TRACE(routine.name);
    if (routine.stages == nullptr) continue;  // not in this build or processor
    std::mt19937 random(12);
    const int ranges[] = {16, 512, 4096, 65536};
    for (int round = 0; round < 2000; round++) {
      alignas(16) int16_t plain[3][64], vector[3][64];  // block, horizontal, vertical state
      const int range = ranges[round % 4];
      Fill(random, plain[0], 64, range);
      // Mostly small coefficients with a few large ones, as dequantised.
      if (round % 8 == 1) plain[0][static_cast<int>(random() % 64)] = static_cast<int16_t>(random());
      Fill(random, plain[1], 64, ranges[(round / 4) % 4]);
      Fill(random, plain[2], 64, ranges[(round / 16) % 4]);
      // Odd frequencies all 0 (the rotations have nothing to do), vertically
      // or in both directions.
      if (round % 5 == 0) {
        for (int i = 0; i < 64; i++) {
          if ((i / 8) % 2 == 1) plain[0][i] = 0;
          if (round % 10 == 0 && i % 2 == 1) plain[0][i] = plain[2][i] = 0;
        }
      }
      std::memcpy(vector, plain, sizeof(plain));
      // Two blocks in a row, so that the states written are read again.
      for (int step = 0; step < 2; step++) {
        LappedInverseStagesPlain(plain[0], plain[1], plain[2]);
        routine.stages(vector[0], vector[1], vector[2]);
        ASSERT_EQ(0, std::memcmp(plain, vector, sizeof(plain))) << "round " << round << " step " << step;
        Fill(random, plain[0], 64, range);
        std::memcpy(vector[0], plain[0], sizeof(plain[0]));
      }
    }
  }
}

TEST(BlockTransformVector, EnlargementMatchesThePlainOne) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; round++) {
    int16_t block[64];
    // Beyond -128..127 as well: the step clamps first.
    Fill(random, block, 64, round % 2 == 0 ? 256 : 700);
    uint8_t plain[16 * 24], vector[16 * 24];
    std::memset(plain, 0xAB, sizeof(plain));
    std::memset(vector, 0xAB, sizeof(vector));
    EnlargeColourDifferenceBlockPlain(block, plain, 24);
    if (!EnlargeColourDifferenceBlockVector(block, vector, 24)) GTEST_SKIP() << "no vector routine";
    ASSERT_EQ(0, std::memcmp(plain, vector, sizeof(plain))) << "round " << round;
  }
}

// The encoder's reconstruction of every channel, put through the decoder's
// colour conversion, gives the decoder's picture exactly.
TEST(BlockTransformVector, EncoderReconstructionMatchesTheDecoder) {
  const block_test::Picture picture = block_test::SmoothNoise(40, 35, 8);
  for (uint32_t transformation : {kBlockTransformDct, kBlockTransformLapped}) {
    for (uint32_t sampling : {kChromaFull, kChromaHalf}) {
      SCOPED_TRACE(std::to_string(transformation) + " " + std::to_string(sampling));
      BlockTransformOptions options;
      options.transformation = transformation;
      options.sampling = sampling;
      options.quality = 60;
      QVIImageInfo info;
      BlockTransformFrame frame;
      const BlockTransformSource source{picture.formatType, picture.width, picture.height,
                                        picture.bits, picture.pixels.data(), picture.width * 3};
      ASSERT_EQ(EncodeBlockTransformFrame(source, options, &info, &frame), 0);
      const block_test::Decoded decoded = block_test::Decode(info, WriteBlockTransformFrame(frame));
      ASSERT_EQ(decoded.result, 0);
      MacroblockLayout layout;
      ASSERT_TRUE(BuildMacroblockLayout(3, sampling, &layout));
      const bool lapped = transformation == kBlockTransformLapped;
      const uint32_t across = (40 + 15) / 16 + (lapped ? 1 : 0);
      const uint32_t down = (35 + 15) / 16 + (lapped ? 1 : 0);
      ReconstructedPlane planes[3];
      for (uint32_t c = 0; c < 3; c++) {
        planes[c] = ReconstructChannel(frame, layout, c, lapped, across, down);
      }
      for (int32_t y = 0; y < picture.height; y++) {
        for (int32_t x = 0; x < picture.width; x++) {
          const size_t p = static_cast<size_t>(y) * planes[0].width + x;
          uint8_t colour[3];
          ConvertToColour(planes[0].samples[p], planes[1].samples[p], planes[2].samples[p],
                          &colour[0], &colour[1], &colour[2]);
          const uint8_t* pixel = block_test::Pixel(decoded.image.get(), x, y);
          ASSERT_EQ(0, std::memcmp(colour, pixel, 3)) << x << ", " << y;
        }
      }
    }
  }
}

}  // namespace

namespace {

TEST(BlockTransformVector, ColourConversionMatchesThePlainOne) {
  // Every luminance with every pair of differences on some line; byte 3
  // either takes alpha or keeps what the picture held. Lines of 250 pixels
  // leave a rest for the plain routine.
  std::vector<uint8_t> planes[4];
  for (auto& plane : planes) plane.resize(256 * 256);
  for (uint32_t i = 0; i < 256 * 256; i++) {
    planes[0][i] = static_cast<uint8_t>(i * 7 + i / 256);
    planes[1][i] = static_cast<uint8_t>(i);
    planes[2][i] = static_cast<uint8_t>(i / 256);
    planes[3][i] = static_cast<uint8_t>(i * 13);
  }
  const struct {
    const char* name;
    ConvertLineFunc convert;
  } routines[] = {{"128-bit", ConvertLineVector}, {"256-bit", ConvertLineAvx2()}};
  for (const auto& routine : routines) {
    if (routine.convert == nullptr) continue;  // not in this build or processor
    for (bool withAlpha : {false, true}) {
      SCOPED_TRACE(std::string(routine.name) + (withAlpha ? " with alpha" : " without alpha"));
      std::vector<uint8_t> plain(4 * planes[0].size(), 0x5A), vector = plain;
      for (uint32_t line = 0; line < 256; line++) {
        const uint8_t* row[4];
        for (int c = 0; c < 4; c++) row[c] = planes[c].data() + 256 * line;
        ConvertLinePlain(row, plain.data() + 1024 * line, 250, 4, withAlpha);
        const uint32_t done = routine.convert(row, vector.data() + 1024 * line, 250, withAlpha);
        for (int c = 0; c < 4; c++) row[c] += done;
        ConvertLinePlain(row, vector.data() + 1024 * line + 4 * done, 250 - done, 4, withAlpha);
      }
      ASSERT_EQ(plain, vector);
    }
  }
}

}  // namespace

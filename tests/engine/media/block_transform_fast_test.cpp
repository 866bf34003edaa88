// The fast effort of the block-transform encoders: pictures read straight
// from their pixels a macroblock at a time (the lapped transform a
// macroblock row at a time, keeping the rows its stages overlap), the
// quick quantiser and the forward transform they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "block_transform_test_support.h"
#include "engine/media/block_transform_encoder.h"
#include "engine/media/block_transform_quantiser.h"
#include "engine/media/dct_transform.h"

namespace {

using block_test::Picture;

// A smooth colour picture in another format: grey takes the green byte, a
// 32-bit colour picture gets a fourth byte the codec ignores, an RGBA one
// a smooth alpha ramp.
Picture InFormat(const Picture& colour, uint32_t formatType, int32_t bits) {
  Picture p{formatType, colour.width, colour.height, bits, {}};
  for (int32_t y = 0; y < colour.height; y++) {
    for (int32_t x = 0; x < colour.width; x++) {
      const uint8_t* c = colour.At(x, y);
      if (bits == 8) {
        p.pixels.push_back(c[1]);
        continue;
      }
      p.pixels.insert(p.pixels.end(), c, c + 3);
      if (bits == 32) {
        const double ramp = 60.0 + 150.0 * (x + y) / (colour.width + colour.height);
        p.pixels.push_back(formatType == kPXLFormatRGBA ? block_test::ClampByte(ramp) : 0x5A);
      }
    }
  }
  return p;
}

// The worst PSNR of the picture's 16×16 areas (those at the right and
// bottom edges as large as they are), over the channels the format codes:
// a fault confined to one macroblock row or column, or to the picture's
// edges, shows here where the whole picture's PSNR would hide it.
double WorstAreaPsnr(const Picture& source, const PXLImageInfo* decoded, int channels) {
  double worst = 99.0;
  for (int32_t top = 0; top < source.height; top += 16) {
    for (int32_t left = 0; left < source.width; left += 16) {
      double sum = 0;
      int count = 0;
      for (int32_t y = top; y < std::min(top + 16, source.height); y++) {
        for (int32_t x = left; x < std::min(left + 16, source.width); x++) {
          for (int c = 0; c < channels; c++) {
            const int wanted = source.At(x, y)[channels == 1 ? 0 : c];
            const int got = block_test::Pixel(decoded, x, y)[channels == 1 ? 0 : c];
            sum += static_cast<double>((wanted - got) * (wanted - got));
            count++;
          }
        }
      }
      const double mse = sum / count;
      worst = std::min(worst, mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse));
    }
  }
  return worst;
}

struct FormatCase {
  const char* name;
  uint32_t formatType;
  int32_t bits;
  int channels;       // compared: grey 1, colour 3, RGBA 4
  double worstFull;   // the worst area's PSNR at 4:4:4
  double worstHalf;   // and at 4:2:0 (halved colour differences, coarser luminance)
};

TEST(BlockTransformFastEffort, EveryAreaComesBackInEveryFormatSamplingAndRowOrder) {
  // 5 × 4 macroblocks, the last column and row partly outside the picture.
  const Picture colour = block_test::SmoothNoise(75, 53, 7);
  const FormatCase cases[] = {
      {"grey", kPXLFormatGrey, 8, 1, 38.5, 33.5},
      {"colour 24", kPXLFormatColor, 24, 3, 35.0, 28.0},
      {"colour 32", kPXLFormatColor, 32, 3, 35.0, 28.0},
      {"rgba", kPXLFormatRGBA, 32, 4, 35.5, 29.0},
  };
  for (const FormatCase& c : cases) {
    const Picture picture = InFormat(colour, c.formatType, c.bits);
    for (uint32_t transformation : {kBlockTransformDct, kBlockTransformLapped}) {
      for (uint32_t sampling : {kChromaFull, kChromaHalf}) {
        for (bool bottomUp : {false, true}) {
          BlockTransformOptions options;
          options.transformation = transformation;
          options.sampling = sampling;
          options.bottomUp = bottomUp;
          options.quality = 90;
          options.effort = EncodeEffort::kFast;
          SCOPED_TRACE(std::string(c.name) +
                       (transformation == kBlockTransformDct ? " cosine" : " lapped") +
                       (sampling == kChromaFull ? " 4:4:4" : " 4:2:0") +
                       (bottomUp ? " bottom up" : " top down"));
          const BlockTransformSource source{c.formatType, picture.width, picture.height, c.bits,
                                            picture.pixels.data(),
                                            picture.width * picture.BytesPerPixel()};
          QVIImageInfo info{};
          std::vector<uint8_t> frame;
          ASSERT_EQ(EncodeBlockTransformImage(source, options, &info, &frame), 0);
          EXPECT_EQ(info.height, bottomUp ? picture.height : -picture.height);
          const block_test::Decoded decoded = block_test::Decode(info, frame);
          ASSERT_EQ(decoded.result, 0);
          ASSERT_TRUE(decoded.image);
          const double worst = WorstAreaPsnr(picture, decoded.image.get(), c.channels);
          std::printf("%-9s %s %s %-9s worst area %.2f dB\n", c.name,
                      transformation == kBlockTransformDct ? "cosine" : "lapped",
                      sampling == kChromaFull ? "4:4:4" : "4:2:0",
                      bottomUp ? "bottom up" : "top down", worst);
          EXPECT_GE(worst, sampling == kChromaFull ? c.worstFull : c.worstHalf);
        }
      }
    }
  }
}

// Blocks of values (zigzag order) for the quick quantiser, each case with
// its own spread: small ones stay at the base scale, large ones need
// coarser scales, enormous ones pass the coarsest and are clamped.
struct QuantiserCase {
  const char* name;
  float spread;
  uint32_t blocks;
};

TEST(BlockTransformFastEffort, QuickQuantiserTakesTheNearestLevelAtTheFinestScaleThatFits) {
  const QuantiserTables tables = BuildQuantiserTables(75, kBlockTransformLapped, false);
  const uint8_t* table = tables.entries[0];
  const QuickQuantiser quantiser(table, tables.baseScale[0]);
  const QuantiserCase cases[] = {{"small", 40.0f, 4},
                                 {"large", 20000.0f, 4},
                                 {"enormous", 3.0e6f, 2},
                                 {"one block", 900.0f, 1}};
  std::mt19937 random(5);
  for (const QuantiserCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::uniform_real_distribution<float> value(-c.spread, c.spread);
    std::vector<float> values(64 * c.blocks);
    for (float& v : values) v = value(random);
    // Some values exactly halfway between two levels of the base scale.
    uint16_t base[64];
    ComputeMultipliers(table, tables.baseScale[0], base);
    for (int k = 0; k < 8; k++) values[k] = (static_cast<float>(k) - 3.5f) * base[k] / 8.0f;
    const float* blocks[16];
    for (uint32_t b = 0; b < c.blocks; b++) blocks[b] = &values[64 * b];
    std::vector<int8_t> levels(64 * c.blocks);
    const int8_t scale = quantiser.Quantise(blocks, c.blocks, levels.data());
    ASSERT_GE(scale, tables.baseScale[0]);
    uint16_t multipliers[64];
    ComputeMultipliers(table, scale, multipliers);
    float largest = 0;
    for (uint32_t b = 0; b < c.blocks; b++) {
      for (int k = 0; k < 64; k++) {
        const float t = values[64 * b + k] * (8.0f / multipliers[k]);
        largest = std::max(largest, std::abs(t));
        float expected = std::clamp(std::nearbyint(t), -128.0f, 127.0f);
        if (k != 0 && std::abs(t) < 0.85f) expected = 0;
        EXPECT_EQ(levels[64 * b + k], static_cast<int8_t>(expected)) << "block " << b << " k " << k;
      }
    }
    if (c.spread < 1.0e6f) {
      EXPECT_LE(largest, 127.5f) << "a scale whose levels fit";
    }
    if (scale > tables.baseScale[0] && c.spread < 1.0e6f) {
      // The next finer scale leaves some level outside a byte.
      uint16_t finer[64];
      ComputeMultipliers(table, static_cast<int8_t>(scale - 1), finer);
      float finerLargest = 0;
      for (uint32_t i = 0; i < values.size(); i++) {
        finerLargest = std::max(finerLargest, std::abs(values[i]) * 8.0f / finer[i % 64]);
      }
      EXPECT_GT(finerLargest, 127.0f);
    }
  }
}

TEST(BlockTransformFastEffort, ForwardTransformIsUndoneByTheDecodersInverse) {
  const std::pair<int, int> shifts[] = {{kDctFirstShift, kDctSecondShift},
                                        {kLappedFirstShift, kLappedSecondShift}};
  std::mt19937 random(9);
  for (const auto& [first, second] : shifts) {
    for (int round = 0; round < 50; round++) {
      SCOPED_TRACE("shifts " + std::to_string(first) + ", " + std::to_string(second) + " round " +
                   std::to_string(round));
      // Random samples, every other block a smooth ramp.
      float samples[64], aimed[64], coefficients[64];
      for (int p = 0; p < 64; p++) {
        samples[p] = round % 2 ? static_cast<float>(random() % 256)
                               : static_cast<float>(16 * (p % 8) + 12 * (p / 8));
        // The inverse rounds down twice: aim half a sample and more higher.
        aimed[p] = samples[p] + 0.5f + 0.5f * 16385.0f / std::ldexp(1.0f, second);
      }
      ForwardCosineTransform(aimed, first, second, coefficients);
      alignas(16) int16_t block[64];
      for (int k = 0; k < 64; k++) block[k] = static_cast<int16_t>(std::lround(coefficients[k]));
      InverseCosineTransformPlain(block, first, second);
      for (int p = 0; p < 64; p++) EXPECT_NEAR(block[p], samples[p], 1.0) << "sample " << p;
    }
  }
}

}  // namespace

/*
 * Tests the per-macroblock refinements of the encoder. RefineColourDifferences is scored through
 * the decoder's own rounding, enlargement and colour conversion, and is compared with the
 * least-squares halved colour differences it starts from. ColourErrorWithBestLuminance is checked
 * on worked colours. PredictDcLevels is checked as the exact inverse of the decoder's wrapping
 * addition. RefineLevelsForRate runs on a fixture of randomly generated, plainly rounded levels,
 * and its cost is recounted here as weighted squared error plus lambda times the Huffman coder's
 * estimated bits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/media/bit_writer.h"
#include "engine/media/block_transform_encoder_chroma.h"
#include "engine/media/block_transform_encoder_rdo.h"
#include "engine/media/block_transform_tables.h"
#include "engine/media/colour_convert.h"
#include "engine/media/colour_reduction.h"
#include "engine/media/huffman_encoder.h"

namespace {

// One 16×16 macroblock of wanted colours (blue, green, red planes).
struct Colours {
  // Each plane is row-major: pixel (x, y) sits at index 16 * y + x.
  float plane[3][256];
};

// Saturated ellipses and bars on black, the case where halved colour
// differences smear most.
Colours SpriteMacroblock(uint32_t seed) {
  const float palette[4][3] = {{20, 20, 200}, {30, 180, 30}, {200, 200, 0}, {240, 240, 240}};
  std::mt19937 random(seed);
  Colours c{};
  // One palette colour fills a circle whose centre lies anywhere in the 16×16 area and whose
  // radius is 3 to 8, so it may be cut off at the edges.
  const float* fill = palette[random() % 4];
  const int cx = static_cast<int>(random() % 16), cy = static_cast<int>(random() % 16);
  const int r = 3 + static_cast<int>(random() % 6);
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < 16; x++) {
      // The x == 11 term adds a full-height bar in column 11 of the same colour, whatever the
      // circle covers.
      const bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r || x == 11;
      for (int k = 0; k < 3; k++) c.plane[k][16 * y + x] = inside ? fill[k] : 0.0f;
    }
  }
  return c;
}

Colours SmoothMacroblock() {
  Colours c{};
  for (int p = 0; p < 256; p++) {
    // Blue rises by one per column (60 to 75), green by one per row (90 to 105), and red is flat
    // at 120.
    c.plane[0][p] = 60.0f + static_cast<float>(p % 16);
    c.plane[1][p] = 90.0f + static_cast<float>(p / 16);
    c.plane[2][p] = 120.0f;
  }
  return c;
}

// The least-squares start: the halved colour differences of the picture.
void LeastSquares(const Colours& c, float u[64], float v[64]) {
  // The luminance from each conversion is discarded; only the colour differences are reduced.
  float fullU[256], fullV[256], y;
  for (int p = 0; p < 256; p++) {
    ConvertFromColour(c.plane[0][p], c.plane[1][p], c.plane[2][p], &y, &fullU[p], &fullV[p]);
  }
  GetColourDifferenceReduction().Reduce(fullU, u);
  GetColourDifferenceReduction().Reduce(fullV, v);
}

// The squared error that the decoder really gives: the rounded values
// enlarged by its own routine and converted by its own formulas, with the
// best luminance for every pixel found by trying them all.
double DecodedError(const Colours& c, const float u[64], const float v[64]) {
  int8_t blockU[64], blockV[64], bigU[256], bigV[256];
  for (int i = 0; i < 64; i++) {
    // Values are clamped before rounding so that the cast to int8_t, which the decoder stores,
    // cannot overflow.
    blockU[i] = static_cast<int8_t>(std::lround(std::clamp(u[i], -128.0f, 127.0f)));
    blockV[i] = static_cast<int8_t>(std::lround(std::clamp(v[i], -128.0f, 127.0f)));
  }
  EnlargeColourDifference(blockU, bigU);
  EnlargeColourDifference(blockV, bigV);
  double total = 0;
  for (int p = 0; p < 256; p++) {
    double best = 1e30;
    // Trying all 256 luminances removes any luminance coding error, so only the colour differences
    // are scored.
    for (int32_t y = 0; y < 256; y++) {
      uint8_t bgr[3];
      ConvertToColour(y, bigU[p], bigV[p], &bgr[0], &bgr[1], &bgr[2]);
      double error = 0;
      for (int k = 0; k < 3; k++) error += (bgr[k] - c.plane[k][p]) * (bgr[k] - c.plane[k][p]);
      best = std::min(best, error);
    }
    total += best;
  }
  return total;
}

TEST(BlockTransformChromaChoice, NeverWorseThanLeastSquaresThroughTheDecoder) {
  double plainSum = 0, refinedSum = 0;
  for (uint32_t seed = 1; seed <= 12; seed++) {
    SCOPED_TRACE(seed);
    const Colours c = SpriteMacroblock(seed);
    float u[64], v[64];
    LeastSquares(c, u, v);
    const double plain = DecodedError(c, u, v);
    RefineColourDifferences(c.plane[0], c.plane[1], c.plane[2], u, v);
    const double refined = DecodedError(c, u, v);
    // The search works without the decoder's rounding; allow that much.
    EXPECT_LE(refined, plain + 64.0);
    plainSum += plain;
    refinedSum += refined;
  }
  // Over the edges of saturated colours on black it gains clearly.
  EXPECT_LT(refinedSum, 0.8 * plainSum);
}

TEST(BlockTransformChromaChoice, SearchNeverRaisesItsOwnErrorAndLeavesSmoothColours) {
  const Colours smooth = SmoothMacroblock();
  float u[64], v[64];
  LeastSquares(smooth, u, v);
  float before[128];
  std::memcpy(before, u, sizeof(u));
  std::memcpy(before + 64, v, sizeof(v));
  RefineColourDifferences(smooth.plane[0], smooth.plane[1], smooth.plane[2], u, v);
  // The comparison is byte-exact: on the smooth area the refinement must leave every float
  // unchanged.
  EXPECT_EQ(0, std::memcmp(before, u, sizeof(u)));
  EXPECT_EQ(0, std::memcmp(before + 64, v, sizeof(v)));

  const Colours sprite = SpriteMacroblock(3);
  LeastSquares(sprite, u, v);
  // The error it starts from, in its own terms (enlargement without rounding).
  float start = 0;
  {
    float bigU[256] = {}, bigV[256] = {};
    for (int o = 0; o < 256; o++) {
      const int y = o / 16, x = o % 16;
      // An even row takes source row y / 2. Row 15 takes row 7. Any other odd row averages rows (y
      // - 1) / 2 and (y + 1) / 2; for example, y = 3 weighs rows 1 and 2 by 0.5 each.
      auto rowWeight = [&](int i) {
        if (y % 2 == 0) return y / 2 == i ? 1.0f : 0.0f;
        if (y == 15) return i == 7 ? 1.0f : 0.0f;
        return ((y - 1) / 2 == i || (y + 1) / 2 == i) ? 0.5f : 0.0f;
      };
      // An even column takes column x / 2. An odd column splits its weight between (x - 1) / 2 and
      // the column before it, floored at 0. For x = 5 that is columns 2 and 1 at 0.5 each; for x =
      // 1 both halves fall on column 0.
      auto columnWeight = [&](int j) {
        if (x % 2 == 0) return x / 2 == j ? 1.0f : 0.0f;
        const int left = std::max((x - 1) / 2 - 1, 0);
        return (left == j ? 0.5f : 0.0f) + ((x - 1) / 2 == j ? 0.5f : 0.0f);
      };
      for (int i = 0; i < 8; i++) {
        for (int j = 0; j < 8; j++) {
          bigU[o] += rowWeight(i) * columnWeight(j) * u[8 * i + j];
          bigV[o] += rowWeight(i) * columnWeight(j) * v[8 * i + j];
        }
      }
      const float wanted[3] = {sprite.plane[0][o], sprite.plane[1][o], sprite.plane[2][o]};
      start += ColourErrorWithBestLuminance(wanted, bigU[o], bigV[o]);
    }
  }
  // The returned value is the refinement's final error in the same unrounded terms as start, so
  // the two compare directly.
  const float after = RefineColourDifferences(sprite.plane[0], sprite.plane[1], sprite.plane[2], u, v);
  EXPECT_LT(after, start);
  // Refined values must stay inside the int8_t range the decoder stores.
  for (int i = 0; i < 64; i++) {
    EXPECT_GE(u[i], -128.0f);
    EXPECT_LE(u[i], 127.0f);
    EXPECT_GE(v[i], -128.0f);
    EXPECT_LE(v[i], 127.0f);
  }
}

TEST(BlockTransformChromaChoice, BestLuminanceHidesWhatTheClampSwallows) {
  struct Case {
    float wanted[3];
    float u, v;
    float error;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0, 0, 0},            // black stays black
      {{0, 0, 0}, -8, 0, 9},           // blue clamps at 0, green 3 up
      {{255, 255, 255}, 4, 0, 2.25f},  // blue clamps at 255, green 1.5 down
      {{100, 100, 100}, 0, 0, 0},
      {{130, 100, 100}, 0, 0, 600},    // luminance 110: 20² + 10² + 10²
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ColourErrorWithBestLuminance(c.wanted, c.u, c.v), c.error, 0.01f)
        << c.wanted[0] << " " << c.u << " " << c.v;
  }
}

TEST(BlockTransformLevels, DcPredictionIsTheDecodersAdditionUndone) {
  MacroblockLayout layout;
  ASSERT_TRUE(BuildMacroblockLayout(3, kChromaHalf, &layout));
  std::vector<int8_t> levels(64 * layout.blocks, 0);
  // Levels interleave blocks, with coefficient k of block b at k * layout.blocks + b. The first
  // entries are therefore the DCs, one per block.
  const int8_t dcs[6] = {100, 120, -128, 100, 7, -7};
  std::memcpy(levels.data(), dcs, 6);
  levels[6] = 5;  // an AC level stays as it is
  for (bool predict : {false, true}) {
    std::vector<int8_t> bytes;
    PredictDcLevels(layout, predict, levels, &bytes);
    ASSERT_EQ(bytes.size(), levels.size());
    EXPECT_EQ(bytes[6], 5);
    for (uint32_t b = 0; b < layout.blocks; b++) {
      const BlockPlace& place = layout.place[b];
      int8_t decoded = bytes[b];
      if (predict && place.predicted) {
        // The decoder adds block 0's byte as unsigned 8-bit with wraparound. Block 1 is stored as
        // 120 - 100 = 20, which decodes back to 120.
        decoded = static_cast<int8_t>(static_cast<uint8_t>(bytes[b]) + static_cast<uint8_t>(bytes[0]));
      }
      EXPECT_EQ(decoded, dcs[b]) << "block " << b << (predict ? " predicted" : "");
    }
    EXPECT_EQ(bytes[1], predict ? 20 : 120);
    EXPECT_EQ(bytes[2], predict ? 28 : -128);  // -128 - 100 wraps to 28
  }
}

// Random wanted values quantised by plain rounding, for the rate pass.
struct LevelFixture {
  MacroblockLayout layout;
  uint8_t tables[2][64];
  std::vector<int8_t> scales;
  std::vector<float> wanted;
  std::vector<int8_t> levels;
  float gains[64];
  // 24 macroblocks give the Huffman coder enough symbols for bit savings to show.
  uint32_t macroblocks = 24;

  explicit LevelFixture(bool lapped) {
    BuildMacroblockLayout(3, kChromaFull, &layout);
    for (int k = 0; k < 64; k++) {
      // Table entries rise with frequency: 4 to 19 for table 0 and 6 to 21 for table 1.
      tables[0][k] = static_cast<uint8_t>(4 + k / 4);
      tables[1][k] = static_cast<uint8_t>(6 + k / 4);
      // Lapped gains cycle through 1, 1.25 and 1.5. Cosine gains are 4 for the DC and 2 for every
      // AC.
      gains[k] = lapped ? 1.0f + (k % 3) * 0.25f : (k == 0 ? 4.0f : 2.0f);
    }
    // Two scales per macroblock, one per table, all starting at 0.
    scales.assign(2 * macroblocks, 0);
    std::mt19937 random(lapped ? 7 : 9);
    std::normal_distribution<float> spread(0.0f, 1.0f);
    const uint32_t size = 64 * layout.blocks * macroblocks;
    wanted.resize(size);
    levels.resize(size);
    for (uint32_t i = 0; i < size; i++) {
      // Position within the macroblock divided by the block count gives the coefficient. Position
      // modulo the block count gives the block, whose table picks the step.
      const uint32_t k = (i % (64 * layout.blocks)) / layout.blocks;
      const uint32_t table = layout.place[i % layout.blocks].table;
      const float step = (tables[table][k] + 1.0f);
      // Large DCs, AC values falling with frequency.
      wanted[i] = k == 0 ? step * (40.0f + 10.0f * spread(random))
                         : step * spread(random) * 6.0f / (1.0f + static_cast<float>(k));
      // Rounded with long arithmetic and clamped to -128..127 before narrowing.
      levels[i] = static_cast<int8_t>(std::clamp(std::lround(wanted[i] / step), -128L, 127L));
    }
  }

  // The returned LevelRefinement points into this fixture's arrays, so the fixture must outlive
  // it.
  LevelRefinement Refinement(float lambda, bool predictDc) const {
    LevelRefinement r;
    r.layout = &layout;
    r.macroblocks = macroblocks;
    r.predictDc = predictDc;
    r.tables = tables;
    r.scales = scales.data();
    r.wanted = wanted.data();
    r.gains = gains;
    // Channel 0 weighs 3; the other two channels weigh 2.6.
    r.channelWeight[0] = 3.0f;
    r.channelWeight[1] = r.channelWeight[2] = 2.6f;
    r.lambda = lambda;
    return r;
  }

  // Error and bits as the pass counts them, the coder following along, at
  // the given scales (the fixture's own when none are given).
  double Cost(const std::vector<int8_t>& l, const LevelRefinement& r, double* bitsOut,
              const std::vector<int8_t>* atScales = nullptr) const {
    // The scale for a level is s[2 * macroblock + table].
    const std::vector<int8_t>& s = atScales ? *atScales : scales;
    std::vector<int8_t> bytes;
    PredictDcLevels(layout, r.predictDc, l, &bytes);
    HuffmanSymbolEncoder coder;
    // The coder is reset once. Each macroblock's cost is estimated before it is encoded, so every
    // estimate reflects the coder state left by the earlier macroblocks.
    coder.Reset(0);
    BitWriter sink;
    const uint32_t size = 64 * layout.blocks;
    double bits = 0, error = 0;
    for (uint32_t n = 0; n < macroblocks; n++) {
      bits += static_cast<double>(coder.EstimateCost(&bytes[n * size], size));
      coder.Encode(sink, &bytes[n * size], size);
    }
    for (size_t i = 0; i < l.size(); i++) {
      const uint32_t k = (i % size) / layout.blocks;
      const BlockPlace& place = layout.place[i % layout.blocks];
      uint16_t multipliers[64];
      ComputeMultipliers(tables[place.table], s[2 * (i / size) + place.table], multipliers);
      const int32_t m = multipliers[k];
      // The multipliers are in eighths, so (level * m) >> 3 is the reconstructed value.
      const double d = wanted[i] - ((l[i] * m) >> 3);
      error += gains[k] * r.channelWeight[place.channel] * d * d;
    }
    *bitsOut = bits;
    return error + r.lambda * bits;
  }
};

TEST(BlockTransformLevels, RatePassLowersErrorPlusWeightedBits) {
  for (bool lapped : {false, true}) {
    SCOPED_TRACE(lapped ? "lapped" : "cosine");
    const LevelFixture fixture(lapped);
    // DC prediction is switched on only for the cosine case.
    const LevelRefinement r = fixture.Refinement(40.0f, !lapped);
    std::vector<int8_t> levels = fixture.levels;
    RefineLevelsForRate(r, &levels);
    double bitsBefore, bitsAfter;
    const double before = fixture.Cost(fixture.levels, r, &bitsBefore);
    const double after = fixture.Cost(levels, r, &bitsAfter);
    EXPECT_LT(after, before);
    EXPECT_LT(bitsAfter, bitsBefore);
    // Only moves towards zero, except a DC by one step.
    const uint32_t size = 64 * fixture.layout.blocks;
    for (size_t i = 0; i < levels.size(); i++) {
      // Within each macroblock, the first layout.blocks entries are the DCs.
      const bool dc = i % size < fixture.layout.blocks;
      if (dc) {
        EXPECT_LE(std::abs(levels[i] - fixture.levels[i]), 2) << i;
      } else {
        EXPECT_LE(std::abs(levels[i]), std::abs(fixture.levels[i])) << i;
        // An AC level may shrink or become zero but never change sign.
        EXPECT_GE(levels[i] * fixture.levels[i], 0) << i;
      }
    }
  }
}

TEST(BlockTransformLevels, RatePassKeepsLevelsWhenBitsAreFreeAndTablesItMayNotTouch) {
  const LevelFixture fixture(false);
  // At no worth of a bit nothing is given up (rounded levels are the
  // closest already).
  std::vector<int8_t> levels = fixture.levels;
  // With lambda 0, bits cost nothing, so no level may move.
  RefineLevelsForRate(fixture.Refinement(0.0f, true), &levels);
  EXPECT_EQ(levels, fixture.levels);
  // Only table 0 (luminance) may change.
  LevelRefinement r = fixture.Refinement(1000.0f, true);
  // Bit 0 of tableMask admits only table 0. Lambda 1000 makes giving up luminance levels clearly
  // worthwhile.
  r.tableMask = 1;
  levels = fixture.levels;
  RefineLevelsForRate(r, &levels);
  bool lumaChanged = false;
  for (size_t i = 0; i < levels.size(); i++) {
    const BlockPlace& place = fixture.layout.place[i % fixture.layout.blocks];
    if (place.table == 1) {
      EXPECT_EQ(levels[i], fixture.levels[i]) << i;
    } else {
      lumaChanged |= levels[i] != fixture.levels[i];
    }
  }
  EXPECT_TRUE(lumaChanged);
}

TEST(BlockTransformLevels, CoarserScalesAreTakenOnlyWhereTheyWeighLess) {
  for (bool lapped : {false, true}) {
    SCOPED_TRACE(lapped ? "lapped" : "cosine");
    const LevelFixture fixture(lapped);
    for (float lambda : {0.0f, 40.0f, 400.0f}) {
      SCOPED_TRACE("lambda " + std::to_string(lambda));
      const LevelRefinement plain = fixture.Refinement(lambda, !lapped);
      std::vector<int8_t> plainLevels = fixture.levels;
      RefineLevelsForRate(plain, &plainLevels);

      LevelRefinement searching = plain;
      std::vector<int8_t> chosen = fixture.scales;
      // Each scale may rise by up to 3 steps. The chosen scales are written into chosen, which
      // starts as the fixture's scales.
      searching.coarserScales = 3;
      searching.chosenScales = chosen.data();
      std::vector<int8_t> levels = fixture.levels;
      RefineLevelsForRate(searching, &levels);

      double plainBits, bits;
      const double plainCost = fixture.Cost(plainLevels, plain, &plainBits);
      // The searched levels are costed at the scales the pass chose; the plain levels are costed
      // at the fixture's own scales.
      const double cost = fixture.Cost(levels, searching, &bits, &chosen);
      bool coarser = false;
      for (size_t i = 0; i < chosen.size(); i++) {
        EXPECT_GE(chosen[i], fixture.scales[i]) << i;
        EXPECT_LE(chosen[i], fixture.scales[i] + 3) << i;
        coarser |= chosen[i] != fixture.scales[i];
      }
      if (lambda == 0.0f) {
        // Bits are free: coarser steps only add error.
        EXPECT_EQ(chosen, fixture.scales);
        EXPECT_EQ(levels, plainLevels);
      } else {
        // The small margin absorbs floating-point differences between the pass's count and this
        // one.
        EXPECT_LE(cost, plainCost * 1.0001);
      }
      if (lambda == 400.0f) {
        // At lambda 400, bits are dear enough that some scale must coarsen and the total bits must
        // fall.
        EXPECT_TRUE(coarser);
        EXPECT_LT(bits, plainBits);
      }
    }
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/media/block_transform_quantiser.h"
#include "engine/media/block_transform_tables.h"

namespace {

// The typical step of a table in the picture's units: the geometric mean
// over the frequencies other than 0 of what one level puts into the picture.
double TypicalStep(const QuantiserTables& tables, int table) {
  uint16_t multipliers[64];
  ComputeMultipliers(tables.entries[table], tables.baseScale[table], multipliers);
  double logSum = 0;
  for (int k = 1; k < 64; k++) {
    logSum += std::log(multipliers[k] / 8.0 * std::sqrt(tables.gains[k]));
  }
  return std::exp(logSum / 63.0);
}

std::string Describe(uint32_t transformation, int32_t quality) {
  return "transformation " + std::to_string(transformation) + " quality " + std::to_string(quality);
}

bool SameTables(const QuantiserTables& a, const QuantiserTables& b) {
  return std::memcmp(a.entries, b.entries, sizeof(a.entries)) == 0 &&
         std::memcmp(a.baseScale, b.baseScale, sizeof(a.baseScale)) == 0;
}

TEST(BlockTransformQuantiserTables, HalvedColourDifferencesCoarsenOnlyHighQualities) {
  for (uint32_t transformation : {kBlockTransformDct, kBlockTransformLapped}) {
    for (int32_t quality : {1, 10, 30}) {
      SCOPED_TRACE(Describe(transformation, quality));
      EXPECT_TRUE(SameTables(BuildQuantiserTables(quality, transformation, true),
                             BuildQuantiserTables(quality, transformation, false)));
    }
    for (int32_t quality : {50, 75, 90, 100}) {
      SCOPED_TRACE(Describe(transformation, quality));
      const QuantiserTables half = BuildQuantiserTables(quality, transformation, true);
      const QuantiserTables full = BuildQuantiserTables(quality, transformation, false);
      const double luminance = TypicalStep(half, 0) / TypicalStep(full, 0);
      const double difference = TypicalStep(half, 1) / TypicalStep(full, 1);
      // The luminance gives up most; the colour differences, whose
      // enlargement sets the error, stay close to their steps.
      EXPECT_GT(luminance, 1.1);
      EXPECT_GE(difference, 0.95);
      EXPECT_GT(luminance, difference);
    }
  }
}

TEST(BlockTransformQuantiserTables, HigherQualitiesNeverGetCoarserSteps) {
  // The coarsening for halved colour differences grows with the quality;
  // it must never outrun the finer steps the quality asks for.
  for (uint32_t transformation : {kBlockTransformDct, kBlockTransformLapped}) {
    for (bool halfChroma : {false, true}) {
      double last[2] = {INFINITY, INFINITY};
      for (int32_t quality = 5; quality <= 100; quality += 5) {
        SCOPED_TRACE(Describe(transformation, quality) + (halfChroma ? " 4:2:0" : " 4:4:4"));
        const QuantiserTables tables = BuildQuantiserTables(quality, transformation, halfChroma);
        for (int t = 0; t < 2; t++) {
          const double step = TypicalStep(tables, t);
          EXPECT_LE(step, last[t] * 1.02) << "table " << t;
          last[t] = step;
        }
      }
    }
  }
}

}  // namespace

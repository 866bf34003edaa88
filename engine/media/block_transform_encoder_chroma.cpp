/*
 * Turns half-resolution colour differences into enlarged 16×16 values through fixed spread tables,
 * measures each pixel's colour error with its best luminance, and lowers that error by a
 * coordinate search over the 64 samples. GetSpreads builds the tables once.
 * RefineColourDifferences keeps the enlarged planes and the per-pixel errors current as samples
 * move, so each trial recomputes only the few pixels one sample reaches.
 */
#include "engine/media/block_transform_encoder_chroma.h"

#include <algorithm>
#include <array>

#include "engine/media/colour_convert.h"

namespace {

// Where one half-resolution row (or column) index lands in the enlarged
// macroblock: up to three output indexes with their weights.
struct Spread {
  int count = 0;
  int index[3] = {};
  float weight[3] = {};
  // Merges a second contribution to the same output index: for output column 1 both averaged
  // samples clamp to sample 0, so sample 0 gets weight 0.5 + 0.5 = 1 there.
  void Add(int o, float w) {
    for (int n = 0; n < count; n++) {
      if (index[n] == o) {
        weight[n] += w;
        return;
      }
    }
    index[count] = o;
    weight[count++] = w;
  }
};

struct SpreadTables {
  Spread rows[8];     // odd rows average the rows around them; row 15 repeats row 7
  Spread columns[8];  // pixel 2x + 1 averages r[x - 1] and r[x], r[-1] = r[0]
};

const SpreadTables& GetSpreads() {
  static const SpreadTables tables = [] {
    SpreadTables t;
    for (int o = 0; o < 16; o++) {
      if (o % 2 == 0) {
        t.rows[o / 2].Add(o, 1.0f);
        t.columns[o / 2].Add(o, 1.0f);
        continue;
      }
      // The last row has no row below to average with, so it takes row 7 alone; columns have no
      // such edge, since odd pixel 15 averages samples 6 and 7.
      if (o == 15) {
        t.rows[7].Add(o, 1.0f);
      } else {
        t.rows[(o - 1) / 2].Add(o, 0.5f);
        t.rows[(o + 1) / 2].Add(o, 0.5f);
      }
      const int x = (o - 1) / 2;
      t.columns[x > 0 ? x - 1 : 0].Add(o, 0.5f);
      t.columns[x].Add(o, 0.5f);
    }
    return t;
  }();
  return tables;
}

float Clamp255(float value) { return std::clamp(value, 0.0f, 255.0f); }

// Macroblocks, and samples within them, whose error is at most this much
// per pixel are left alone: least squares already fits their colours.
constexpr float kSmallError = 0.5f;

// Step sizes of the search, coarse to fine, each tried until nothing moves.
constexpr float kSteps[] = {16.0f, 8.0f, 4.0f, 2.0f, 1.0f, 0.5f};
constexpr int kPassesPerStep = 2;

}  // namespace

float ColourErrorWithBestLuminance(const float wanted[3], float u, float v) {
  // Blue, green and red are the luminance plus these offsets, so one luminance serves all three;
  // for u = 8, v = 0 blue sits 14 above it and green 3 below.
  const float offsets[3] = {1.75f * u, -(3.0f * u + 6.0f * v) / 8.0f, 1.5f * v};
  // Two rounds settle which colours the clamp brings to 0 or 255 anyway.
  const float y = Clamp255(BestLuminance(wanted, offsets, 2));
  float error = 0;
  for (int c = 0; c < 3; c++) {
    const float d = Clamp255(y + offsets[c]) - wanted[c];
    error += d * d;
  }
  return error;
}

float RefineColourDifferences(const float blue[256], const float green[256], const float red[256],
                              float u[64], float v[64]) {
  const SpreadTables& spreads = GetSpreads();
  // The enlargement of the current values, without the decoder's rounding.
  std::array<float, 256> bigU{}, bigV{}, error{};
  for (int i = 0; i < 8; i++) {
    for (int j = 0; j < 8; j++) {
      const Spread& rows = spreads.rows[i];
      const Spread& columns = spreads.columns[j];
      for (int r = 0; r < rows.count; r++) {
        for (int c = 0; c < columns.count; c++) {
          const int p = 16 * rows.index[r] + columns.index[c];
          const float w = rows.weight[r] * columns.weight[c];
          bigU[p] += w * u[8 * i + j];
          bigV[p] += w * v[8 * i + j];
        }
      }
    }
  }
  float total = 0;
  for (int p = 0; p < 256; p++) {
    const float wanted[3] = {blue[p], green[p], red[p]};
    error[p] = ColourErrorWithBestLuminance(wanted, bigU[p], bigV[p]);
    total += error[p];
  }
  // A total of at most 128 (0.5 per pixel over 256 pixels) keeps the starting values untouched.
  if (total <= kSmallError * 256.0f) return total;

  for (float step : kSteps) {
    for (int pass = 0; pass < kPassesPerStep; pass++) {
      bool moved = false;
      for (int s = 0; s < 64; s++) {
        const Spread& rows = spreads.rows[s / 8];
        const Spread& columns = spreads.columns[s % 8];
        // A sample reaches at most three rows by three columns of the enlarged block, and only
        // those pixels' errors change when it moves.
        int pixels[9];
        float weights[9];
        int count = 0;
        float before = 0;
        for (int r = 0; r < rows.count; r++) {
          for (int c = 0; c < columns.count; c++) {
            pixels[count] = 16 * rows.index[r] + columns.index[c];
            weights[count] = rows.weight[r] * columns.weight[c];
            before += error[pixels[count++]];
          }
        }
        if (before <= kSmallError * static_cast<float>(count)) continue;  // fits already
        float bestDu = 0, bestDv = 0, best = before;
        float bestErrors[9] = {};
        for (int du = -1; du <= 1; du++) {
          for (int dv = -1; dv <= 1; dv++) {
            if (du == 0 && dv == 0) continue;
            // Clamping can shorten a move: at u = 120 with step 16 the upward trial moves u by
            // only 7, so the actual changes, not the step, are spread into the enlarged planes.
            const float newU = std::clamp(u[s] + step * du, -128.0f, 127.0f);
            const float newV = std::clamp(v[s] + step * dv, -128.0f, 127.0f);
            const float changeU = newU - u[s], changeV = newV - v[s];
            if (changeU == 0 && changeV == 0) continue;
            float errors[9];
            float after = 0;
            for (int n = 0; n < count; n++) {
              const int p = pixels[n];
              const float wanted[3] = {blue[p], green[p], red[p]};
              errors[n] = ColourErrorWithBestLuminance(wanted, bigU[p] + weights[n] * changeU,
                                                       bigV[p] + weights[n] * changeV);
              after += errors[n];
            }
            // Only a strictly smaller error is taken, so a sample never moves on a tie and the
            // total never rises.
            if (after < best) {
              best = after;
              bestDu = changeU;
              bestDv = changeV;
              std::copy(errors, errors + count, bestErrors);
            }
          }
        }
        if (bestDu == 0 && bestDv == 0) continue;
        u[s] += bestDu;
        v[s] += bestDv;
        for (int n = 0; n < count; n++) {
          bigU[pixels[n]] += weights[n] * bestDu;
          bigV[pixels[n]] += weights[n] * bestDv;
          error[pixels[n]] = bestErrors[n];
        }
        // Pixels outside this sample's reach keep their errors, so the total follows from the
        // change over its pixels alone.
        total += best - before;
        moved = true;
      }
      // A pass without moves ends this step early; otherwise the step runs twice before the next,
      // finer one.
      if (!moved) break;
    }
  }
  return total;
}

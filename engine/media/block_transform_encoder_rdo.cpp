/*
 * Weighs each quantised level against the Huffman bits it costs, moving levels toward zero (DC
 * levels to a neighbour) where the bits saved outweigh the weighted error added, and optionally
 * tries coarser macroblock scales. RefineLevelsForRate walks macroblocks in coding order, keeps
 * the levels and the bytes the coder would see in step through PredictMacroblock, and prices every
 * change with the shared coder's estimate. PredictDcLevels applies the same byte conversion to a
 * whole frame.
 */
#include "engine/media/block_transform_encoder_rdo.h"

#include <algorithm>
#include <cmath>

#include "engine/media/bit_writer.h"
#include "engine/media/huffman_encoder.h"

namespace {

// Rounds over one macroblock: a change can make another one worth it.
constexpr int kRounds = 2;

void PredictMacroblock(const MacroblockLayout& layout, bool predictDc, const int8_t* levels,
                       int8_t* bytes) {
  const uint32_t B = layout.blocks;
  std::copy(levels, levels + 64 * B, bytes);
  if (!predictDc) return;
  for (uint32_t b = 0; b < B; b++) {
    const BlockPlace& place = layout.place[b];
    if (!place.predicted) continue;
    // The group lead stands 2 × row + column blocks earlier, so a block at row 1, column 1 of its
    // group is predicted from block b − 3.
    const uint32_t lead = b - (2u * place.row + place.column);
    // Subtracting as bytes keeps the difference modulo 256: a level of −100 after a lead of 100
    // gives 56.
    bytes[b] = static_cast<int8_t>(static_cast<uint8_t>(levels[b]) - static_cast<uint8_t>(levels[lead]));
  }
}

}  // namespace

void PredictDcLevels(const MacroblockLayout& layout, bool predictDc, const std::vector<int8_t>& levels,
                     std::vector<int8_t>* bytes) {
  bytes->resize(levels.size());
  const size_t size = 64 * static_cast<size_t>(layout.blocks);
  for (size_t start = 0; start + size <= levels.size(); start += size) {
    PredictMacroblock(layout, predictDc, levels.data() + start, bytes->data() + start);
  }
}

void RefineLevelsForRate(const LevelRefinement& r, std::vector<int8_t>* levels) {
  const MacroblockLayout& layout = *r.layout;
  const uint32_t B = layout.blocks;
  const uint32_t size = 64 * B;
  HuffmanSymbolEncoder coder;
  // One coder, reset once, is carried over all macroblocks so its estimates track the adaptive
  // tree in coding order.
  coder.Reset(0);
  BitWriter scratch;
  std::vector<int8_t> bytes(size);
  std::vector<float> weight(size);
  std::vector<int8_t> start(size), best(size);
  for (uint32_t n = 0; n < r.macroblocks; n++) {
    int8_t* mb = levels->data() + static_cast<size_t>(n) * size;
    const float* wanted = r.wanted + static_cast<size_t>(n) * size;
    uint16_t multipliers[2][64];
    for (uint32_t t = 0; t < 2; t++) ComputeMultipliers(r.tables[t], r.scales[2 * n + t], multipliers[t]);
    for (uint32_t k = 0; k < 64; k++) {
      for (uint32_t b = 0; b < B; b++) {
        // These weights turn a coded value's squared error into colour error: its coefficient's
        // gain times its block's channel weight.
        weight[k * B + b] = r.gains[k] * r.channelWeight[layout.place[b].channel];
      }
    }
    auto error = [&](uint32_t i, int32_t level) {
      const uint32_t k = i / B;
      const uint16_t m = multipliers[layout.place[i % B].table][k];
      // The decoded value is level × multiplier shifted right by 3: level 3 at multiplier 20
      // decodes to 7.
      const float d = wanted[i] - static_cast<float>((level * m) >> 3);
      return weight[i] * d * d;
    };
    // The bytes share one tree whatever came before, so a level's bits
    // reach only as far as the zero runs around it; a DC level may change
    // its group's predicted bytes, so DC levels cost the whole macroblock.
    auto windowCost = [&](uint32_t lo, uint32_t hi) {
      return static_cast<float>(coder.EstimateCost(bytes.data() + lo, hi - lo));
    };
    auto setLevel = [&](uint32_t i, int32_t level) {
      mb[i] = static_cast<int8_t>(level);
      // A DC change can alter the predicted bytes of every block in its group, so the whole
      // macroblock is predicted again; other levels map one to one.
      if (i < B) {
        PredictMacroblock(layout, r.predictDc, mb, bytes.data());
      } else {
        bytes[i] = mb[i];
      }
    };
    auto refine = [&] {
      PredictMacroblock(layout, r.predictDc, mb, bytes.data());
      for (int round = 0; round < kRounds; round++) {
        bool changed = false;
        // High frequencies first: their lone levels are the likeliest to go.
        for (uint32_t i = size; i-- > 0;) {
          if (!((r.tableMask >> layout.place[i % B].table) & 1)) continue;
          const int32_t level = mb[i];
          const bool dc = i < B;
          // Zero AC levels are never made non-zero; a zero DC level is still tried, since it may
          // move either way.
          if (level == 0 && !dc) continue;
          int32_t candidates[3];
          int count = 0;
          if (dc) {
            candidates[count++] = level - 1;
            candidates[count++] = level + 1;
          } else {
            // Candidates step one toward zero, and straight to zero when further out: −3 tries −2
            // and 0, while 1 tries only 0.
            candidates[count++] = level - (level > 0 ? 1 : -1);
            if (level > 1 || level < -1) candidates[count++] = 0;
          }
          uint32_t lo = 0, hi = size;
          if (!dc) {
            lo = i;
            while (lo > 0 && bytes[lo - 1] == 0) lo--;
            hi = i + 1;
            while (hi < size && bytes[hi] == 0) hi++;
          }
          const float bitsNow = windowCost(lo, hi);
          const float errorNow = error(i, level);
          float bestGain = 0;
          int32_t bestLevel = level;
          for (int c = 0; c < count; c++) {
            const int32_t candidate = candidates[c];
            if (candidate < -128 || candidate > 127) continue;
            const float added = error(i, candidate) - errorNow;
            if (added >= bestGain + r.lambda * bitsNow) continue;  // cannot win even at no bits
            setLevel(i, candidate);
            // The gain is the bits saved, priced at lambda, less the error added; only a positive
            // gain beats keeping the level.
            const float gain = r.lambda * (bitsNow - windowCost(lo, hi)) - added;
            if (gain > bestGain) {
              bestGain = gain;
              bestLevel = candidate;
            }
          }
          // Trials leave the last candidate in place, so the winner, or the original level, is set
          // again, which also restores the bytes.
          setLevel(i, bestLevel);
          if (bestLevel != level) changed = true;
        }
        if (!changed) break;
      }
    };
    // Error and bits of the whole macroblock as it stands.
    auto macroblockCost = [&] {
      float total = r.lambda * windowCost(0, size);
      for (uint32_t i = 0; i < size; i++) total += error(i, mb[i]);
      return total;
    };
    refine();
    // A coarser scale for a table: its levels quantised again (nearest
    // decoded value) and refined; kept when error plus bits weigh less.
    for (uint32_t t = 0; t < 2 && r.coarserScales > 0 && r.chosenScales; t++) {
      if (!((r.tableMask >> t) & 1)) continue;
      const int8_t finest = r.scales[2 * n + t];
      float bestCost = macroblockCost();
      int8_t bestScale = finest;
      std::copy(mb, mb + size, start.data());
      std::copy(mb, mb + size, best.data());
      for (int32_t scale = finest + 1; scale <= finest + r.coarserScales && scale <= 127; scale++) {
        uint16_t previous[64];
        std::copy(multipliers[t], multipliers[t] + 64, previous);
        ComputeMultipliers(r.tables[t], static_cast<int8_t>(scale), multipliers[t]);
        // Multipliers are cut to 16 bits: past that they shrink again.
        bool fits = true;
        // A scale is tried only if no multiplier fell, so each of its steps is at least as coarse
        // as at the previous scale.
        for (int k = 0; k < 64; k++) fits &= multipliers[t][k] >= previous[k];
        for (uint32_t i = 0; i < size && fits; i++) {
          // Blocks of the other table go back to their levels from before this search, since
          // refine may have moved them at an earlier scale.
          if (layout.place[i % B].table != t) {
            mb[i] = start[i];
            continue;
          }
          const int32_t m = std::max<int32_t>(multipliers[t][i / B], 1);
          const int32_t below =
              static_cast<int32_t>(std::floor(wanted[i] * 8.0f / static_cast<float>(m)));
          const float belowMiss = std::fabs(wanted[i] - static_cast<float>((below * m) >> 3));
          const float aboveMiss = std::fabs(wanted[i] - static_cast<float>(((below + 1) * m) >> 3));
          // Nearest decoded value, ties to the lower level: wanted 10 at multiplier 24 gives
          // floor(80 / 24) = 3, which decodes to 9 against 12 for level 4.
          const int32_t chosen = aboveMiss < belowMiss ? below + 1 : below;
          fits = chosen >= -128 && chosen <= 127;
          mb[i] = static_cast<int8_t>(std::clamp(chosen, -128, 127));
        }
        // A level out of byte range ends the search here, so larger scales for this table are not
        // tried.
        if (!fits) break;
        refine();
        const float cost = macroblockCost();
        if (cost < bestCost) {
          bestCost = cost;
          bestScale = static_cast<int8_t>(scale);
          std::copy(mb, mb + size, best.data());
        }
      }
      r.chosenScales[2 * n + t] = bestScale;
      // The table's multipliers follow the kept scale so that later costs, including the other
      // table's search, use it.
      ComputeMultipliers(r.tables[t], bestScale, multipliers[t]);
      std::copy(best.data(), best.data() + size, mb);
      PredictMacroblock(layout, r.predictDc, mb, bytes.data());
    }
    // The final bytes go through the coder so the next macroblock is priced against the tree they
    // leave; the written bits are dropped.
    coder.Encode(scratch, bytes.data(), size);
    scratch.Clear();
  }
}

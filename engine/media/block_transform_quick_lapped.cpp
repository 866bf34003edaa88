#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/media/block_transform_quantiser.h"
#include "engine/media/block_transform_quick.h"
#include "engine/media/block_transform_quick_steps.h"
#include "engine/media/dct_transform.h"
#include "engine/media/lapped_transform.h"

namespace {

// One channel's blocks on their way through the lapped stages. The coded
// grid is one macroblock larger than the picture's both ways, the picture
// sitting one macroblock right of and below its corner; a coded block
// undoes the horizontal stage with the block to its right and the
// vertical one with the block below.
struct LappedRows {
  uint32_t side = 0;    // blocks per macroblock side
  uint32_t across = 0;  // coded blocks per block row
  float aim = 0;
  // Cosine coefficients of the macroblock row being read (side block rows;
  // the first side blocks of each, left of the picture, stay zero).
  std::vector<float> wanted;
  // The horizontal stage undone along the block rows of the coded
  // macroblock row being finished (previous) and of the one below
  // (current).
  std::vector<float> previous;
  std::vector<float> current;

  float* Block(std::vector<float>& rows, uint32_t row, uint32_t m) {
    return &rows[64 * (static_cast<size_t>(row) * across + m)];
  }

  void UndoHorizontal() {
    for (uint32_t r = 0; r < side; r++) {
      for (uint32_t m = 0; m < across; m++) {
        const float* right = m + 1 < across ? Block(wanted, r, m + 1) : nullptr;
        LappedForwardHorizontal(Block(wanted, r, m), right, Block(current, r, m));
      }
    }
  }
};

}  // namespace

void EncodeLappedFrameQuickly(const BlockTransformSource& picture,
                              const BlockTransformOptions& options, const MacroblockLayout& layout,
                              BlockTransformFrame* frame) {
  const uint32_t pictureAcross = (static_cast<uint32_t>(picture.width) + 15) >> 4;
  const uint32_t pictureDown = (static_cast<uint32_t>(picture.height) + 15) >> 4;
  const uint32_t codedAcross = pictureAcross + 1, codedDown = pictureDown + 1;
  const uint32_t B = layout.blocks;
  const QuantiserTables tables = BuildQuantiserTables(options.quality, kBlockTransformLapped,
                                                      options.sampling == kChromaHalf);
  std::memcpy(frame->tables, tables.entries, sizeof(frame->tables));
  frame->scales.assign(2 * codedAcross * codedDown, 0);
  frame->coefficients.resize(static_cast<size_t>(64) * B * codedAcross * codedDown);

  LappedRows rows[4];
  for (uint32_t c = 0; c < layout.channels; c++) {
    LappedRows& channel = rows[c];
    channel.side = layout.blocksPerSide[c];
    channel.across = codedAcross * channel.side;
    channel.aim = c == 1 || c == 2 ? kLappedDifferenceAim : RoundingAim(kLappedSecondShift);
    const size_t size = static_cast<size_t>(64) * channel.side * channel.across;
    channel.wanted.assign(size, 0.0f);
    channel.previous.assign(size, 0.0f);  // above the picture: nothing
    channel.current.assign(size, 0.0f);
  }
  const QuickQuantiser quantisers[2] = {{tables.entries[0], tables.baseScale[0]},
                                        {tables.entries[1], tables.baseScale[1]}};
  MacroblockSamples mb;
  float samples[64], natural[64];
  std::vector<float> zigzag(64 * B);
  for (uint32_t i = 0; i < codedDown; i++) {
    // Coded row i overlaps picture rows i - 1 (its stages' results kept in
    // previous) and i, read now into current while there is one.
    const bool below = i < pictureDown;
    if (below) {
      for (uint32_t j = 0; j < pictureAcross; j++) {
        ReadMacroblock(picture, layout.channels, options.bottomUp, i, j, &mb);
        for (uint32_t b = 0; b < B; b++) {
          const BlockPlace& place = layout.place[b];
          LappedRows& channel = rows[place.channel];
          TakeBlockSamples(mb, layout, b, channel.aim, samples);
          ForwardCosineTransform(samples, kLappedFirstShift, kLappedSecondShift,
                                 channel.Block(channel.wanted, place.row,
                                               (j + 1) * channel.side + place.column));
        }
      }
      for (uint32_t c = 0; c < layout.channels; c++) rows[c].UndoHorizontal();
    }
    for (uint32_t j = 0; j < codedAcross; j++) {
      for (uint32_t b = 0; b < B; b++) {
        const BlockPlace& place = layout.place[b];
        LappedRows& channel = rows[place.channel];
        const uint32_t m = j * channel.side + place.column;
        const float* lower = nullptr;  // the block below, if any
        if (place.row + 1u < channel.side) {
          lower = channel.Block(channel.previous, place.row + 1, m);
        } else if (below) {
          lower = channel.Block(channel.current, 0, m);
        }
        LappedForwardVertical(channel.Block(channel.previous, place.row, m), lower, natural);
        for (int k = 0; k < 64; k++) zigzag[64 * b + k] = natural[kZigzag[k]];
      }
      // Lapped frames predict no DC: the levels are the coefficient bytes.
      const uint32_t n = i * codedAcross + j;
      QuantiseMacroblockQuickly(layout, tables, quantisers, zigzag.data(), nullptr,
                                &frame->scales[2 * n],
                                &frame->coefficients[static_cast<size_t>(n) * 64 * B]);
    }
    for (uint32_t c = 0; c < layout.channels; c++) std::swap(rows[c].previous, rows[c].current);
  }
}

/*
 * Codes a picture losslessly, block by block, into the header and frame bytes that the decoder
 * reads back. ChannelsOf and IsAccepted check the picture and options against what the decoder
 * accepts, and BlockReader copies each block into planes, clamping at the edges. Per block,
 * LosslessBlockCoder picks an operation code (QuickChoice for the fast effort, otherwise Rank plus
 * trial codings), makes the symbols, and then Commit moves the left and top contexts. writeBlock
 * puts operation codes either in the head, as a table before the reserved bit, or in the body
 * between the blocks' symbols.
 */
#include "engine/media/lossless_encoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/media/arith_encoder.h"
#include "engine/media/bit_writer.h"
#include "engine/media/gamma_encoder.h"
#include "engine/media/huffman_batch_encoder.h"
#include "engine/media/huffman_encoder.h"
#include "engine/media/image_info.h"
#include "engine/media/lossless_block_ops.h"
#include "engine/media/lossless_block_search.h"

namespace {

// Frame header bytes H0 and H3 (H1 is 0, H2 the table flag).
constexpr uint32_t kHeaderSampleBits = 8;
constexpr uint32_t kHeaderLast = 8;
constexpr uint32_t kGammaOperationBits = 4;
// How many of the estimate's best operation codes are coded in full to
// find the smallest.
constexpr uint32_t kCandidatesTried = 3;
// Codes that are always coded in full as well for pictures of three or four
// channels under the adaptive codes: the static estimate misjudges blocks
// of scattered ±1 residuals (smooth gradients), where these steady choices
// keep the models' statistics together: both differences or one of them,
// row by row or column by column.
constexpr uint32_t kSteadyOperations[] = {0xC0, 0x80, 0x40, 0x50, 0xD0, 0x90};

uint32_t ChannelsOf(const LosslessSourcePicture& picture) {
  const uint32_t kind = picture.formatType & kPXLFormatKindMask;
  // Grey pictures and any picture of 8 bits or fewer code one plane; the others code 3, or 4 with
  // alpha.
  if (kind == kPXLFormatGrey || picture.bitsPerPixel <= 8) return 1;
  return (picture.formatType & kPXLFormatWithAlpha) ? 4 : 3;
}

bool IsAccepted(const LosslessSourcePicture& picture, const LosslessEncodeOptions& options,
                uint32_t channels) {
  const uint32_t kind = picture.formatType & kPXLFormatKindMask;
  if (kind != kPXLFormatColor && kind != kPXLFormatGrey) return false;
  if (picture.width <= 0 || picture.height <= 0 || !picture.pixels) return false;
  const int32_t bits = picture.bitsPerPixel;
  if (bits != 8 && bits != 24 && bits != 32) return false;
  if (kind == kPXLFormatGrey && bits != 8) return false;
  if ((picture.formatType & kPXLFormatWithAlpha) && bits != 32) return false;
  if (options.blockingDegree < 3 || options.blockingDegree > 6) return false;
  const int32_t arch = options.architecture;
  if (arch != kQVIArchGamma && arch != kQVIArchHuffman && arch != kQVIArchArithmetic) return false;
  if (options.codecVersion == kQVICodecVersion1) {
    if (arch != kQVIArchGamma) return false;
  } else if (options.codecVersion != kQVICodecVersion2) {
    return false;
  }
  // Refuses what DecodeLossless refuses: an operation table with the arithmetic code for three or
  // more channels.
  if (options.operationTable && channels >= 3 && arch == kQVIArchArithmetic) return false;
  return true;
}

// Reads the pixel planes of one block; pixels beyond the picture repeat
// the last column and row, which makes their differences vanish.
class BlockReader {
 public:
  BlockReader(const LosslessSourcePicture& picture, bool bottomUp, uint32_t side,
              uint32_t channels)
      : picture_(picture), bottomUp_(bottomUp), side_(side), channels_(channels) {}

  // Plane c starts at c·side², and the planes take the first channels bytes of each pixel.
  void Read(uint32_t blockRow, uint32_t blockColumn, uint8_t* planes) const {
    const uint32_t bytesPerPixel = static_cast<uint32_t>(picture_.bitsPerPixel) / 8;
    const uint32_t width = static_cast<uint32_t>(picture_.width);
    const uint32_t height = static_cast<uint32_t>(picture_.height);
    const uint32_t area = side_ * side_;
    for (uint32_t y = 0; y < side_; y++) {
      // Rows past the bottom clamp to the last row; with bottomUp, coded row 0 is the picture's
      // last row.
      const uint32_t coded = std::min(blockRow * side_ + y, height - 1);
      const uint32_t row = bottomUp_ ? height - 1 - coded : coded;
      const uint8_t* line = picture_.pixels + static_cast<intptr_t>(row) * picture_.bytesPerLine;
      for (uint32_t x = 0; x < side_; x++) {
        // Example: width 100, side 16, block column 6: every x from 4 on reads column 99.
        const uint32_t column = std::min(blockColumn * side_ + x, width - 1);
        const uint8_t* pixel = line + column * bytesPerPixel;
        for (uint32_t c = 0; c < channels_; c++) planes[c * area + y * side_ + x] = pixel[c];
      }
    }
  }

 private:
  // Held by reference, so the reader must not outlive the picture.
  const LosslessSourcePicture& picture_;
  bool bottomUp_;
  uint32_t side_;
  uint32_t channels_;
};

}  // namespace

int EncodeLosslessImage(const LosslessSourcePicture& picture, const LosslessEncodeOptions& options,
                        QVIImageInfo* info, std::vector<uint8_t>* frame) {
  const uint32_t channels = ChannelsOf(picture);
  if (!IsAccepted(picture, options, channels)) return 1;
  const int32_t arch = options.architecture;
  const bool table = options.operationTable;
  const bool manyChannels = channels >= 3;

  *info = QVIImageInfo{};
  info->codecVersion = options.codecVersion;
  info->transformation = kQVILosslessTransform;
  info->architecture = arch;
  info->formatType = picture.formatType;
  info->width = picture.width;
  // A negative height marks top-down coding; the decoder uses its absolute value.
  info->height = options.bottomUp ? picture.height : -picture.height;
  info->bitsPerPixel = picture.bitsPerPixel;
  info->blockingDegree = options.blockingDegree;

  const uint32_t degree = static_cast<uint32_t>(options.blockingDegree);
  const uint32_t side = 1u << degree;
  // Rounds up: width 100 at degree 4 gives (100 + 15) >> 4 = 7 blocks.
  const uint32_t across = (static_cast<uint32_t>(picture.width) + side - 1) >> degree;
  const uint32_t down = (static_cast<uint32_t>(picture.height) + side - 1) >> degree;

  LosslessBlockCoder coder(side, channels);
  const uint32_t samples = coder.GetSamples();
  BlockReader reader(picture, options.bottomUp, side, channels);
  std::vector<uint8_t> planes(samples);
  std::vector<int8_t> symbols(samples);
  std::vector<int8_t> allSymbols;  // the continuous gamma stream of a table picture
  std::vector<uint8_t> left(channels * side);
  // One top slice of channels × side bytes per block column, zero at the start as in the decoder;
  // left is zeroed per block row below.
  std::vector<uint8_t> top(channels * side * across, 0);

  BitWriter head;
  // H0 = 8 and H3 = 8 form one of the pairs that IsValidFrameHeader accepts; H2 carries the table
  // flag.
  head.PutBits(kHeaderSampleBits, 8);
  head.PutBits(0, 8);
  head.PutBits(table ? 1 : 0, 8);
  head.PutBits(kHeaderLast, 8);
  BitWriter body;

  const bool quick = options.effort == EncodeEffort::kFast;
  // The quick Huffman code knows every block ahead and codes them together.
  auto batch =
      quick && arch == kQVIArchHuffman ? std::make_unique<HuffmanBatchEncoder>(table) : nullptr;
  // The per-block Huffman encoder exists only when there is no batch. A batch is made only for the
  // fast effort, which never calls Rank, so the Huffman cost function always finds this encoder.
  auto huffman =
      arch == kQVIArchHuffman && !batch ? std::make_unique<HuffmanSymbolEncoder>() : nullptr;
  auto arithmetic =
      arch == kQVIArchArithmetic ? std::make_unique<ArithmeticSymbolEncoder>() : nullptr;
  QUVRAHuffmanTree operationTree;
  operationTree.Initialize();
  QUVRAProbModel operationModel;
  operationModel.Initialize();
  // Read ahead of the symbols, the table meets a fresh context that does
  // not yet adapt without limit.
  const uint32_t operationUpdateAlways = table ? 0 : 1;

  BlockSearchSpace space;
  BlockCostFunction cost;
  if (!manyChannels) {
    // Single-channel pictures code no operation, so nothing may be chosen; the fixed code matches
    // the decoder's: both differences for grey, none otherwise.
    space = {false, false, false, picture.formatType == kPXLFormatGrey ? 0xC0u : 0u};
  }
  switch (arch) {
    case kQVIArchGamma:
      // The decoder gives gamma blocks both differences and arrangement 0, so only the
      // inter-channel code may vary.
      if (manyChannels) space = {true, false, false, 0xC0};
      // Every gamma code spends the same 4 operation bits, so only the symbols are counted.
      cost = [samples](const int8_t* s, uint32_t) { return GammaSymbolsCost(s, samples); };
      break;
    case kQVIArchHuffman:
      cost = [&](const int8_t* s, uint32_t op) {
        return huffman->EstimateCost(s, samples) + HuffmanCodeCost(operationTree, op, false);
      };
      break;
    default:
      cost = [&](const int8_t* s, uint32_t op) {
        return arithmetic->EstimateCost(s, samples) + ArithmeticSymbolCost(operationModel, op) / 256;
      };
      break;
  }

  // Writes a block's operation code and symbols as the decoder reads them.
  auto writeBlock = [&](BitWriter& operationOut, BitWriter& symbolOut, QUVRAHuffmanTree& tree,
                        QUVRAProbModel& model, uint32_t op, const int8_t* blockSymbols) {
    if (manyChannels) {
      if (arch == kQVIArchGamma) {
        // Only the low 4 bits go out; the decoder ORs 0xC0 back in.
        operationOut.PutBits(op & kOpInterChannelMask, kGammaOperationBits);
      } else if (arch == kQVIArchHuffman) {
        PutHuffmanCode(operationOut, tree, op, operationUpdateAlways);
      } else {
        arithmetic->GetCoder().EncodeSymbol(operationOut, model, static_cast<int32_t>(op));
      }
    }
    if (arch == kQVIArchGamma) {
      if (table) {
        // A table picture's gamma symbols are gathered here and coded as one stream after the last
        // block, matching the decoder's single context setup.
        allSymbols.insert(allSymbols.end(), blockSymbols, blockSymbols + samples);
      } else {
        EncodeGammaSymbols(symbolOut, blockSymbols, samples);
      }
    } else if (arch == kQVIArchHuffman) {
      huffman->Encode(symbolOut, blockSymbols, samples);
    } else {
      arithmetic->Encode(symbolOut, blockSymbols, samples);
    }
  };
  // The adaptive codes try their best-looking candidates for real.
  const uint32_t candidates = arch == kQVIArchGamma ? 1 : kCandidatesTried;

  for (uint32_t i = 0; i < down; i++) {
    std::fill(left.begin(), left.end(), 0);
    for (uint32_t j = 0; j < across; j++) {
      reader.Read(i, j, planes.data());
      uint8_t* topSlice = top.data() + j * channels * side;
      if (quick) {
        const uint32_t op = coder.QuickChoice(planes.data(), left.data(), topSlice, space);
        coder.MakeSymbols(planes.data(), op, left.data(), topSlice, symbols.data());
        // Commit comes after MakeSymbols, which must see the contexts as they were before the
        // block.
        coder.Commit(planes.data(), op, left.data(), topSlice);
        if (batch) {
          if (manyChannels) batch->AddOperation(op);
          batch->AddSymbols(symbols.data(), samples);
        } else {
          // With a table, operation codes go to head ahead of the reserved bit and symbols go to
          // body, the order in which the decoder reads them.
          writeBlock(table ? head : body, body, operationTree, operationModel, op, symbols.data());
        }
        continue;
      }
      std::vector<uint32_t> ranked =
          coder.Rank(planes.data(), left.data(), topSlice, space, cost, candidates);
      if (arch != kQVIArchGamma && manyChannels) {
        for (uint32_t steady : kSteadyOperations) {
          // A steady code joins only if Rank did not already return it, so each candidate is coded
          // once.
          if (std::find(ranked.begin(), ranked.end(), steady) == ranked.end()) ranked.push_back(steady);
        }
      }
      uint32_t op = ranked[0];
      if (ranked.size() > 1) {
        uint64_t fewest = UINT64_MAX;
        for (uint32_t candidate : ranked) {
          coder.MakeSymbols(planes.data(), candidate, left.data(), topSlice, symbols.data());
          BitWriter scratch;
          // Trials code into copies of the operation tree and model, so a trial does not adapt the
          // ones the real stream uses. The strict comparison keeps the higher-ranked code on ties.
          QUVRAHuffmanTree trialTree = operationTree;
          QUVRAProbModel trialModel = operationModel;
          if (huffman) huffman->BeginTrial();
          if (arithmetic) arithmetic->BeginTrial();
          writeBlock(scratch, scratch, trialTree, trialModel, candidate, symbols.data());
          if (huffman) huffman->EndTrial();
          if (arithmetic) arithmetic->EndTrial();
          if (scratch.GetBitCount() < fewest) {
            fewest = scratch.GetBitCount();
            op = candidate;
          }
        }
      }
      // The symbols buffer still holds the last trial's symbols, so they are made again for the
      // chosen code.
      coder.MakeSymbols(planes.data(), op, left.data(), topSlice, symbols.data());
      coder.Commit(planes.data(), op, left.data(), topSlice);
      writeBlock(table ? head : body, body, operationTree, operationModel, op, symbols.data());
    }
  }
  if (arch == kQVIArchGamma && table) {
    EncodeGammaSymbols(body, allSymbols.data(), static_cast<uint32_t>(allSymbols.size()));
  }
  if (arch == kQVIArchArithmetic) arithmetic->Finish(body);
  // The batch encoder builds the whole frame from head and the operations and symbols it has
  // collected.
  if (batch) {
    *frame = batch->Finish(head);
    return 0;
  }

  head.PutBit(0);  // the reserved bit
  // The body follows the reserved bit, so the decoder reads the header, any table, the reserved
  // bit and then the symbols.
  head.Append(body);
  *frame = head.GetBytes();
  return 0;
}

// The lossless codec of the image decoder: frame header, operation codes,
// block symbols and the undoing of the block's coding steps.
#include <algorithm>
#include <cstring>

#include "engine/media/lossless_block_ops.h"
#include "engine/media/quvra_decoder.h"

namespace {

// A gamma picture spends 4 bits per operation, on the inter-channel code only; OR-ing in
// kGammaOperationBase gives every gamma block both differences and arrangement 0.
constexpr uint32_t kGammaOperationBits = 4;
constexpr uint32_t kGammaOperationBase = kOpHorizontal | kOpVertical;  // 0xC0

// The frame header: H1 = 0, H2 the table flag, and one of three
// combinations of H0 and H3.
bool IsValidFrameHeader(uint32_t h0, uint32_t h1, uint32_t h2, uint32_t h3) {
  // Accepted H0/H3 pairs are 1/0, 8/8, or 16/8 without a table; the encoder writes 8/8.
  if (h1 != 0 || h2 > 1) return false;
  return (h0 == 1 && h3 == 0) || (h0 == 8 && h3 == 8) || (h0 == 16 && h3 == 8 && h2 == 0);
}

}  // namespace

bool QUVRADecoder::ReadOperationTable(QUVRADecodeContext* context) {
  // One byte per block in row-major order, the order in which DecodeLossless walks tableEntry; the
  // Huffman escape fails the read.
  const uint32_t blocks = blocksAcross_ * blocksDown_;
  for (uint32_t b = 0; b < blocks; b++) {
    if (info_.architecture == kQVIArchGamma) {
      operationTable_[b] =
          static_cast<uint8_t>(context->GetNBits(kGammaOperationBits) | kGammaOperationBase);
    } else {
      uint32_t code = context->GetHuffmanCode(operationTree_);
      if (code == kHuffmanEscapeSymbol) return false;
      operationTable_[b] = static_cast<uint8_t>(code);
    }
  }
  return true;
}

int QUVRADecoder::ReadBlockOperation(QUVRADecodeContext* context) {
  switch (info_.architecture) {
    case kQVIArchArithmetic: {
      int code = context->DecodeSymbol(operationModel_);
      // A negative model result is a failure; otherwise only the low byte is the code.
      return code < 0 ? -1 : code & 0xFF;
    }
    case kQVIArchHuffman: {
      uint32_t code = context->GetHuffmanCode(operationTree_);
      return code == kHuffmanEscapeSymbol ? -1 : static_cast<int>(code & 0xFF);
    }
    default: {
      int code = static_cast<int>(context->GetNBits(kGammaOperationBits) | kGammaOperationBase);
      // The gamma context is set up again after the 4 operation bits and before this block's
      // symbols.
      context->InitGammaContext();
      return code;
    }
  }
}

void QUVRADecoder::RestoreBlock(uint32_t operation, uint8_t* topSlice) {
  const uint32_t arrangement = (operation >> kOpArrangementShift) & 3;
  // Arrangement 0 is the planes' own order, channel by channel and row by row, so a copy stands in
  // for the table; the signed symbols become bytes modulo 256.
  if (arrangement == 0) {
    std::memcpy(blockBuffer_, symbolBuffer_, blockSamples_);
  } else {
    ScatterSymbols(blockBuffer_, symbolBuffer_, arrangement_[arrangement], blockSamples_);
  }
  // The steps run in the reverse of the encoder's order: inter-channel addition, then lines, then
  // columns. leftBuffer_ therefore ends with column-differenced values, as the encoder's Commit
  // leaves left.
  AddInterChannel(blockBuffer_, blockArea_, channels_, operation);
  IntegrateLines(blockBuffer_, channels_ * blockSide_, blockSide_, leftBuffer_,
                 (operation & kOpHorizontal) != 0);
  // Without the vertical flag the top slice keeps its old values, as in the encoder's Commit.
  if (operation & kOpVertical) IntegrateColumns(blockBuffer_, channels_, blockSide_, topSlice);
}

// Returns 0 when every block is decoded; 1 on a bad header, an unsupported format or a failed
// read; or the nonzero value from OnDecodedBlock that stops decoding.
int QUVRADecoder::DecodeLossless(uint8_t* pixels, int32_t stride, uint32_t formatType,
                                 int32_t bitsPerPixel, QUVRADecodeContext* context,
                                 uint32_t flags) {
  context->FlushBuffer();
  const uint32_t h0 = context->GetNBits(8);
  const uint32_t h1 = context->GetNBits(8);
  const uint32_t h2 = context->GetNBits(8);
  const uint32_t h3 = context->GetNBits(8);
  if (!IsValidFrameHeader(h0, h1, h2, h3)) return 1;
  const bool tableFlag = h2 == 1;
  const bool manyChannels = channels_ >= 3;
  const int32_t architecture = info_.architecture;
  // The operation table of an arithmetic picture would need the operation
  // tree, which that architecture does not have.
  if (tableFlag && manyChannels && architecture == kQVIArchArithmetic) return 1;

  const uint32_t bytesPerPixel = static_cast<uint32_t>(bitsPerPixel) / 8;
  LosslessRestoreFunc restore = GetRestoreFunc(formatType, bitsPerPixel, flags);
  if (!restore) return 1;

  // The operation tree and model start fresh for each frame, before any table is read, so they
  // adapt from the same start as the encoder's.
  if (architecture == kQVIArchHuffman) operationTree_->Initialize();
  if (architecture == kQVIArchArithmetic) operationModel_->Initialize();
  if (tableFlag && manyChannels && !ReadOperationTable(context)) return 1;
  if (context->GetABit() != 0) return 1;

  switch (architecture) {
    case kQVIArchHuffman:
      if (context->InitHuffmanContext(1) != 0) return 1;
      break;
    case kQVIArchArithmetic:
      if (context->InitArithmeticContext() != 0) return 1;
      break;
    default:
      // A table picture's gamma symbols form one stream across all blocks, so its context is set
      // up once here; otherwise each block sets it up.
      if (tableFlag) context->InitGammaContext();
      break;
  }

  const bool reduced = (flags & kDecodeReducedImage) != 0;
  const uint32_t width = static_cast<uint32_t>(info_.width);
  const uint32_t height = static_cast<uint32_t>(std::abs(info_.height));
  // Single-channel pictures carry no operation codes: grey uses both differences and the others
  // none, matching the encoder's fixed code.
  const uint32_t fixedOperation = info_.formatType == kPXLFormatGrey ? kGammaOperationBase : 0;
  const uint32_t total = blocksAcross_ * blocksDown_;
  const uint8_t* tableEntry = operationTable_;
  // Top contexts are zeroed once per frame and left contexts once per block row, so the first row
  // and the first column difference against 0.
  std::memset(topBuffer_, 0, channels_ * blockSide_ * blocksAcross_);

  for (uint32_t i = 0; i < blocksDown_; i++) {
    std::memset(leftBuffer_, 0, channels_ * blockSide_);
    // A reduced image takes one pixel per block: each block row moves one line and each block one
    // pixel.
    const intptr_t rowStep = reduced ? stride : static_cast<intptr_t>(stride) * blockSide_;
    uint8_t* destination = pixels + rowStep * static_cast<intptr_t>(i);
    const uint32_t rows = reduced ? 1 : std::min(blockSide_, height - i * blockSide_);
    for (uint32_t j = 0; j < blocksAcross_; j++) {
      // Edge blocks are clipped: width 100 with side 16 gives 7 blocks across, and the last one
      // writes min(16, 100 − 96) = 4 columns.
      const uint32_t columns = reduced ? 1 : std::min(blockSide_, width - j * blockSide_);
      uint32_t operation;
      if (!manyChannels) {
        if (architecture == kQVIArchGamma && !tableFlag) context->InitGammaContext();
        operation = fixedOperation;
      } else if (tableFlag) {
        operation = *tableEntry++;
      } else {
        int code = ReadBlockOperation(context);
        if (code < 0) return 1;
        operation = static_cast<uint32_t>(code);
      }
      if (context->DecodeSymbols(symbolBuffer_, blockSamples_) < blockSamples_) return 1;
      RestoreBlock(operation, topBuffer_ + j * channels_ * blockSide_);

      restore({blockBuffer_, blockSide_, blockArea_, destination, stride, bytesPerPixel, rows,
               columns});
      const QUVRAProgress progress{i * blocksAcross_ + j + 1, total};
      if (int stop = OnDecodedBlock(static_cast<int32_t>(i), static_cast<int32_t>(j), progress)) {
        return stop;
      }
      destination += reduced ? bytesPerPixel : bytesPerPixel * blockSide_;
    }
  }
  return 0;
}

#include "engine/media/block_transform_frame.h"

#include <memory>

#include "engine/media/bit_writer.h"
#include "engine/media/block_transform_tables.h"
#include "engine/media/gamma_encoder.h"
#include "engine/media/huffman_encoder.h"

namespace {

void PutGammaTable(BitWriter& out, const std::vector<int8_t>& symbols) {
  if (symbols.empty()) {
    out.PutBit(0);  // the flag bit that InitGammaContext reads
    return;
  }
  EncodeGammaSymbols(out, symbols.data(), static_cast<uint32_t>(symbols.size()));
}

}  // namespace

std::vector<uint8_t> WriteBlockTransformFrame(const BlockTransformFrame& frame) {
  BitWriter out;
  for (uint8_t byte : frame.header) out.PutBits(byte, 8);
  out.PutBit(0);
  // The quantisation tables go through the decoder's own tree, counted as
  // after InitHuffmanContext(0) (no updates once the tree is heavy).
  auto tableTree = std::make_unique<QUVRAHuffmanTree>();
  tableTree->Initialize();
  for (const auto& table : frame.tables) {
    for (uint8_t entry : table) PutHuffmanCode(out, *tableTree, entry, 0);
  }
  PutGammaTable(out, frame.scales);
  if (frame.header[1] & kFrameHasTables) {
    PutGammaTable(out, frame.filterTable);
    PutGammaTable(out, frame.differenceTable);
  }
  if (!frame.coefficients.empty()) {
    HuffmanSymbolEncoder coefficients;
    coefficients.Reset(0);
    coefficients.Encode(out, frame.coefficients.data(),
                        static_cast<uint32_t>(frame.coefficients.size()));
  }
  return out.GetBytes();
}

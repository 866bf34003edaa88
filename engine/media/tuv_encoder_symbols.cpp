/*
 * Codes the symbol streams of the sound records: bytes pass to a Huffman encoder whose trees reset
 * on key records. Words pass through an adaptive arithmetic coder that picks each symbol's model
 * from the symbol before it, escapes large words and codes run lengths after zeros.
 */
#include "engine/media/tuv_encoder_symbols.h"

#include "engine/media/quvra_decode_context.h"

namespace {

constexpr uint32_t kEscapeHighModel = kContextTables;
constexpr uint32_t kEscapeLowModel = kContextTables + 1;
constexpr uint32_t kRunModel = kContextTables + 2;
constexpr uint32_t kMaxFurtherZeros = 255;

}  // namespace

void TUVByteCoder::Encode(BitWriter& out, bool key, const int8_t* bytes, uint32_t count) {
  if (key) huffman_.Reset(1);
  huffman_.Encode(out, bytes, count);
}

TUVWordCoder::TUVWordCoder() : models_(new QUVRAProbModel[kContextTables + 3]) {
  for (uint32_t i = 0; i < kContextTables + 3; i++) models_[i].Initialize();
}

void TUVWordCoder::CodeZeroRun(BitWriter& out, const int16_t* words, uint32_t* k,
                               uint32_t count) {
  // Counts the zeros after the one already coded, at most 255: words 0, 0, 0, 5 from k = 0 code a
  // run of 2 and leave k at 3.
  uint32_t end = *k + 1;
  while (end < count && end - *k - 1 < kMaxFurtherZeros && words[end] == 0) end++;
  coder_.EncodeSymbol(out, Model(kRunModel), static_cast<int32_t>(end - *k - 1));
  *k = end;
}

void TUVWordCoder::Encode(BitWriter& out, bool key, const int16_t* words, uint32_t count) {
  if (key) {
    for (uint32_t i = 0; i < kContextTables + 3; i++) models_[i].Initialize();
  }
  coder_.Start();
  QUVRAProbModel* current = &Model(0);
  uint32_t k = 0;
  while (k < count) {
    const int16_t word = words[k];
    if (word < -128 || word > 127) {
      coder_.EncodeSymbol(out, *current, kProbEscapeSymbol);
      const auto bits = static_cast<uint16_t>(word);
      coder_.EncodeSymbol(out, Model(kEscapeHighModel), bits >> 8);
      coder_.EncodeSymbol(out, Model(kEscapeLowModel), bits & 0xFF);
      current = &Model(kEscapeModel);
      k++;
      continue;
    }
    // A word in -128..127 is its own byte; a negative word selects the model of its unsigned byte,
    // so -1 uses model 255.
    const auto symbol = static_cast<uint8_t>(word);
    coder_.EncodeSymbol(out, *current, symbol);
    if (symbol == 0) {
      CodeZeroRun(out, words, &k, count);
      current = &Model(0);
      continue;
    }
    current = &Model(symbol);
    k++;
  }
  coder_.Finish(out);
}

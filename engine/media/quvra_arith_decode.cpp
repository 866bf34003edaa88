// The adaptive arithmetic symbol decoder of the decoding context: one
// frequency model per previous byte value, a model for the symbol after an
// escape, a model for zero runs and two for escaped 16-bit words.
#include <algorithm>
#include <climits>

#include "engine/core/heap.h"
#include "engine/media/quvra_decode_context.h"

namespace {

constexpr uint32_t kInitialRange = 0xFFFF;
constexpr int kArithError = INT_MIN;

uint32_t HighestBit(uint32_t value) { return 31 - static_cast<uint32_t>(__builtin_clz(value)); }

}  // namespace

int QUVRADecodeContext::InitArithmeticContext() {
  if (!modelTable_) {
    size_t size = kContextTables * (sizeof(QUVRAProbModel*) + sizeof(QUVRAProbModel));
    modelTable_ = static_cast<QUVRAProbModel**>(yamHeapAllocate(nullptr, size, 0));
    if (!modelTable_) return 1;
  }
  if (!escapeHighModel_) {
    escapeHighModel_ =
        static_cast<QUVRAProbModel*>(yamHeapAllocate(nullptr, 3 * sizeof(QUVRAProbModel), 0));
    if (!escapeHighModel_) return 1;
    escapeLowModel_ = escapeHighModel_ + 1;
    runModel_ = escapeHighModel_ + 2;
  }
  auto* models = reinterpret_cast<QUVRAProbModel*>(modelTable_ + kContextTables);
  for (uint32_t i = 0; i < kContextTables; i++) {
    modelTable_[i] = &models[i];
    models[i].Initialize();
  }
  escapeHighModel_->Initialize();
  escapeLowModel_->Initialize();
  runModel_->Initialize();
  ResetArithmeticCode();
  currentModel_ = modelTable_[0];
  return 0;
}

void QUVRADecodeContext::ResetArithmeticCode() {
  decoder_ = SymbolDecoder::kArithmetic;
  runLength_ = 0;
  arithCode_ = GetNBits(32);
  arithRange_ = kInitialRange;
  tailBits_ = 0;
}

int QUVRADecodeContext::DecodeSymbolIndex(QUVRAProbModel* model) {
  uint32_t total = model->total;
  uint32_t range = arithRange_;
  if (range == 0 || total == 0) return -1;
  uint64_t target = static_cast<uint64_t>(arithCode_) * total / range;
  uint32_t base = 0;
  uint32_t index = 0;
  uint32_t count = 0;
  for (; index < model->entryCount; index++) {
    count = model->entries[index].count;
    if (target < base + count) break;
    base += count;
  }
  if (index >= model->entryCount) return -1;
  uint32_t offset = static_cast<uint32_t>((static_cast<uint64_t>(base) * range + total - 1) / total);
  uint32_t code = arithCode_ - offset;
  range = static_cast<uint32_t>(static_cast<uint64_t>(range) * count / total);
  if (range == 0) return -1;
  // Normalise: the range's highest set bit becomes bit 15.
  uint32_t shift = 15 - HighestBit(range);
  if (shift > 0) {
    uint32_t bits = 0;
    if (!ReadBits(shift, &bits)) return -1;
    range <<= shift;
    code = (code << shift) | bits;
  }
  arithCode_ = code;
  arithRange_ = range;
  return static_cast<int>(index);
}

int QUVRADecodeContext::DecodeSymbol(QUVRAProbModel* model) {
  int index = DecodeSymbolIndex(model);
  if (index < 0) return -1;
  int symbol = model->entries[index].symbol;
  model->IncreaseSymbol(static_cast<uint32_t>(index));
  return symbol;
}

// The next symbol (the escape is -1), or kArithError.
int QUVRADecodeContext::DecodeArithmeticSymbol(QUVRAProbModel* model) {
  int index = DecodeSymbolIndex(model);
  if (index < 0) return kArithError;
  int symbol = model->entries[index].symbol;
  model->IncreaseSymbol(static_cast<uint32_t>(index));
  return symbol;
}

uint32_t QUVRADecodeContext::DecodeArithmeticBytes(int8_t* destination, uint32_t count) {
  if (!modelTable_) return 0;
  uint32_t done = WriteOwedZeros(destination, count);
  while (done < count) {
    int symbol = DecodeArithmeticSymbol(currentModel_);
    if (symbol == kArithError) break;
    destination[done++] = static_cast<int8_t>(symbol);
    if (symbol == 0) {
      int run = DecodeArithmeticSymbol(runModel_);
      if (run < 0) break;  // an error, or an escape where a length belongs
      runLength_ = static_cast<uint32_t>(run);
      done += WriteOwedZeros(destination + done, count - done);
    }
    currentModel_ = modelTable_[symbol & 0xFF];
  }
  return done;
}

uint32_t QUVRADecodeContext::DecodeArithmeticWords(int16_t* destination, uint32_t count) {
  if (!modelTable_) return 0;
  uint32_t done = std::min(runLength_, count);
  std::fill(destination, destination + done, int16_t{0});
  runLength_ -= done;
  while (done < count) {
    int symbol = DecodeArithmeticSymbol(currentModel_);
    if (symbol == kArithError) break;
    if (symbol == kProbEscapeSymbol) {
      int high = DecodeArithmeticSymbol(escapeHighModel_);
      if (high == kArithError) break;
      int low = DecodeArithmeticSymbol(escapeLowModel_);
      if (low == kArithError) break;
      destination[done++] = static_cast<int16_t>((static_cast<uint32_t>(high) << 8) | (static_cast<uint32_t>(low) & 0xFF));
      currentModel_ = modelTable_[kEscapeModel];
      continue;
    }
    destination[done++] = static_cast<int16_t>(static_cast<int8_t>(symbol));
    if (symbol == 0) {
      int run = DecodeArithmeticSymbol(runModel_);
      if (run < 0) break;
      runLength_ = static_cast<uint32_t>(run);
      uint32_t n = std::min(runLength_, count - done);
      std::fill(destination + done, destination + done + n, int16_t{0});
      done += n;
      runLength_ -= n;
    }
    currentModel_ = modelTable_[symbol & 0xFF];
  }
  return done;
}

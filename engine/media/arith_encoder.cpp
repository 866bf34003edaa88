/*
 * ArithmeticEncoder narrows the interval for each coded entry and renormalizes the 16-bit range by
 * shifting bits of the low end out. ArithmeticSymbolEncoder takes its model from the previous byte
 * (model 0 after a zero run), codes each zero with a count of further zeros, and escapes
 * out-of-range words into two byte models. Trials save each model when it is first touched and
 * restore it along with the coder and context; EstimateCost walks the same path on unchanged
 * counts with a log table.
 */
#include "engine/media/arith_encoder.h"

#include <cmath>

namespace {

constexpr uint64_t kWindow = uint64_t{1} << 32;
// A zero symbol codes at most 255 further zeros, 256 in all; a longer run starts with a new zero
// symbol.
constexpr uint32_t kMaxFurtherZeros = 255;
constexpr uint32_t kEscapeHigh = kContextTables;
constexpr uint32_t kEscapeLow = kContextTables + 1;
constexpr uint32_t kRunModel = kContextTables + 2;

uint32_t HighestBit(uint32_t value) { return 31 - static_cast<uint32_t>(__builtin_clz(value)); }

// log2(n) in 1/256 bit for n below the halving total.
const uint16_t* LogTable() {
  struct Table {
    uint16_t log[kProbModelHalvingTotal + 1];
    Table() {
      log[0] = 0;
      for (uint32_t n = 1; n <= kProbModelHalvingTotal; n++) {
        log[n] = static_cast<uint16_t>(std::lround(std::log2(static_cast<double>(n)) * 256.0));
      }
    }
  };
  // Built once on first use: log[4] = 512 and log[3] = round(1.585 × 256) = 406.
  static const Table table;
  return table.log;
}

}  // namespace

void ArithmeticEncoder::Start() {
  low_ = 0;
  range_ = 0xFFFF;
}

void ArithmeticEncoder::EncodeIndex(BitWriter& out, const QUVRAProbModel& model, uint32_t index) {
  uint32_t base = 0;
  for (uint32_t i = 0; i < index; i++) base += model.entries[i].count;
  const uint32_t count = model.entries[index].count;
  const uint64_t total = model.total;
  low_ += (uint64_t{base} * range_ + total - 1) / total;
  // A carry past the 32-bit window belongs to bits already written, so it goes to the writer and
  // is dropped from low_.
  if (low_ >= kWindow) {
    out.PropagateCarry();
    low_ -= kWindow;
  }
  uint32_t range = static_cast<uint32_t>(uint64_t{range_} * count / total);
  // Moves range's top bit to bit 15: with range_ 0xFFFF, count 1 and total 16, range is 4095 (top
  // bit 11), so 4 bits leave the window and range becomes 0xFFF0.
  const uint32_t shift = 15 - HighestBit(range);
  if (shift > 0) {
    out.PutBits(static_cast<uint32_t>(low_ >> (32 - shift)), shift);
    low_ = (low_ << shift) & (kWindow - 1);
    range <<= shift;
  }
  range_ = range;
}

void ArithmeticEncoder::EncodeSymbol(BitWriter& out, QUVRAProbModel& model, int32_t symbol) {
  const uint32_t index = model.FindSymbol(symbol);
  EncodeIndex(out, model, index);
  // Counting after coding means the interval uses the counts from before this symbol.
  model.IncreaseSymbol(index);
}

void ArithmeticEncoder::Finish(BitWriter& out) { out.PutBits(static_cast<uint32_t>(low_), 32); }

uint32_t ArithmeticSymbolCost(const QUVRAProbModel& model, int32_t symbol) {
  const uint16_t* log = LogTable();
  const uint32_t index = model.FindSymbol(symbol);
  // -log2(count/total) in 1/256 bit: a count of 4 of 16 costs 1024 - 512 = 512, two bits. The
  // table is indexed by total, so total must not exceed kProbModelHalvingTotal.
  return log[model.total] - log[model.entries[index].count];
}

ArithmeticSymbolEncoder::ArithmeticSymbolEncoder()
    : models_(new QUVRAProbModel[kContextTables + 3]) {
  Reset();
}

void ArithmeticSymbolEncoder::Reset() {
  for (uint32_t i = 0; i < kContextTables + 3; i++) models_[i].Initialize();
  coder_.Start();
  current_ = &models_[0];
}

void ArithmeticSymbolEncoder::BeginTrial() {
  inTrial_ = true;
  trialCurrent_ = current_;
  trialCoder_ = coder_;
}

void ArithmeticSymbolEncoder::EndTrial() {
  // Only models saved during the trial are restored; bits already written to out stay.
  for (const auto& [index, model] : saved_) models_[index] = model;
  saved_.clear();
  for (uint64_t& mask : savedMask_) mask = 0;
  current_ = trialCurrent_;
  coder_ = trialCoder_;
  inTrial_ = false;
}

QUVRAProbModel* ArithmeticSymbolEncoder::Touch(QUVRAProbModel* model) {
  if (inTrial_) {
    const uint32_t index = static_cast<uint32_t>(model - models_.get());
    // There is one bit per model index across five words, so index 70 is word 1, bit 6, and each
    // model is saved once per trial with its counts from before its first change.
    const uint64_t bit = uint64_t{1} << (index & 63);
    if (!(savedMask_[index >> 6] & bit)) {
      savedMask_[index >> 6] |= bit;
      saved_.emplace_back(index, *model);
    }
  }
  return model;
}

template <typename T>
uint32_t ArithmeticSymbolEncoder::EncodeZeroRun(BitWriter& out, const T* symbols, uint32_t k,
                                                uint32_t count) {
  uint32_t end = k + 1;
  while (end < count && end - k - 1 < kMaxFurtherZeros && symbols[end] == 0) end++;
  coder_.EncodeSymbol(out, *Touch(&models_[kRunModel]), static_cast<int32_t>(end - k - 1));
  current_ = &models_[0];
  return end;
}

void ArithmeticSymbolEncoder::Encode(BitWriter& out, const int8_t* symbols, uint32_t count) {
  uint32_t k = 0;
  while (k < count) {
    const uint8_t symbol = static_cast<uint8_t>(symbols[k]);
    coder_.EncodeSymbol(out, *Touch(current_), symbol);
    if (symbol == 0) {
      k = EncodeZeroRun(out, symbols, k, count);
      continue;
    }
    current_ = &models_[symbol];
    k++;
  }
}

void ArithmeticSymbolEncoder::EncodeWords(BitWriter& out, const int16_t* words, uint32_t count) {
  uint32_t k = 0;
  while (k < count) {
    const int16_t word = words[k];
    if (word < -128 || word > 127) {
      coder_.EncodeSymbol(out, *current_, kProbEscapeSymbol);
      // The bits are two's complement: 300 codes high 1, low 44, and -200 codes 255, 56.
      const uint16_t bits = static_cast<uint16_t>(word);
      coder_.EncodeSymbol(out, models_[kEscapeHigh], bits >> 8);
      coder_.EncodeSymbol(out, models_[kEscapeLow], bits & 0xFF);
      current_ = &models_[kEscapeModel];
      k++;
      continue;
    }
    const uint8_t symbol = static_cast<uint8_t>(word);
    coder_.EncodeSymbol(out, *current_, symbol);
    if (symbol == 0) {
      k = EncodeZeroRun(out, words, k, count);
      continue;
    }
    current_ = &models_[symbol];
    k++;
  }
}

uint64_t ArithmeticSymbolEncoder::EstimateCost(const int8_t* symbols, uint32_t count) const {
  uint64_t cost = 0;
  const QUVRAProbModel* current = current_;
  uint32_t k = 0;
  while (k < count) {
    const uint8_t symbol = static_cast<uint8_t>(symbols[k]);
    cost += ArithmeticSymbolCost(*current, symbol);
    if (symbol == 0) {
      uint32_t end = k + 1;
      while (end < count && end - k - 1 < kMaxFurtherZeros && symbols[end] == 0) end++;
      cost += ArithmeticSymbolCost(models_[kRunModel], static_cast<int32_t>(end - k - 1));
      current = &models_[0];
      k = end;
      continue;
    }
    current = &models_[symbol];
    k++;
  }
  // The models are not counted as Encode would count them, so the estimate ignores adaptation
  // inside the block, and the 1/256-bit sum is truncated to whole bits.
  return cost / 256;
}

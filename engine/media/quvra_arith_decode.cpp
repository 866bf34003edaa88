// The adaptive arithmetic symbol decoder of the decoding context: one
// frequency model per previous byte value, a model for the symbol after an
// escape, a model for zero runs and two for escaped 16-bit words.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/core/heap.h"
#include "engine/media/quvra_bit_cursor.h"
#include "engine/media/quvra_decode_context.h"

namespace {

// Starting range. Each decode renormalises the range so that its highest set bit is bit 15.
constexpr uint32_t kInitialRange = 0xFFFF;
// Marks a failed decode with a value that no model symbol uses. Loops that must also stop on a
// negative escape test the sign instead.
constexpr int kArithError = INT_MIN;
// In the narrow case the reciprocal table is indexed by the model total, so it must cover every
// total up to the halving total.
static_assert(kProbModelHalvingTotal <= kReciprocalLimit);

// The value must be non-zero because __builtin_clz(0) is undefined; the caller checks that range
// is non-zero first.
uint32_t HighestBit(uint32_t value) { return 31 - static_cast<uint32_t>(__builtin_clz(value)); }

// The first entry whose running sum of counts passes target, and in *base
// the sum in front of it; count when there is none.
uint32_t FindEntry(const QUVRAProbEntry* entries, uint32_t count, uint32_t target,
                   uint32_t* base) {
  uint32_t sum = 0;
  uint32_t index = 0;
  for (; index < count; index++) {
    const uint32_t c = entries[index].count;
    // The unsigned difference tests sum <= target < sum + c without overflow. With counts 3, 5, 2
    // and target 6: 6-0 >= 3 so sum becomes 3, then 6-3 < 5 stops at index 1 with base 3.
    if (target - sum < c) break;
    sum += c;
  }
  *base = sum;
  return index;
}

}  // namespace

int QUVRADecodeContext::InitArithmeticContext() {
  if (!modelTable_) {
    // One allocation holds 257 pointers followed by 257 models, and the models are found right
    // after the pointers. It is allocated once and reused; later calls only reinitialise the
    // models.
    size_t size = kContextTables * (sizeof(QUVRAProbModel*) + sizeof(QUVRAProbModel));
    modelTable_ = static_cast<QUVRAProbModel**>(yamHeapAllocate(nullptr, size, 0));
    if (!modelTable_) return 1;
  }
  if (!escapeHighModel_) {
    // The three models share one allocation that starts at escapeHighModel_, so the destructor
    // frees all three through that pointer.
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
  return 0;
}

void QUVRADecodeContext::ResetArithmeticCode() {
  decoder_ = SymbolDecoder::kArithmetic;
  runLength_ = 0;
  // The code register takes the next 32 bits; if the data has already run out, GetNBits gives 0.
  arithCode_ = GetNBits(32);
  arithRange_ = kInitialRange;
  tailBits_ = 0;
  // A record that goes on with the models still starts in model 0.
  currentModel_ = modelTable_ != nullptr ? modelTable_[0] : nullptr;
}

int QUVRADecodeContext::DecodeSymbolIndex(Cursor& cursor, const QUVRAProbModel* model) {
  const uint32_t total = model->total;
  uint32_t range = arithRange_;
  const uint32_t code = arithCode_;
  // An empty range or model fails with -1 instead of dividing by zero.
  if (range == 0 || total == 0) return -1;
  // In a sound stream the code stays below the 16-bit range and the total
  // below the halving total: then every product fits in 32 bits.
  const bool narrow = code < range && range <= 0xFFFF && total <= kProbModelHalvingTotal;
  // Scales the code into the model's count space. For example, code 0x4000, range 0x8000 and total
  // 100 give target 50. Otherwise the product is formed in 64 bits and clamped to 32.
  const uint32_t target = narrow ? code * total / range
                                 : static_cast<uint32_t>(std::min<uint64_t>(
                                       static_cast<uint64_t>(code) * total / range, UINT32_MAX));
  const QUVRAProbEntry* entries = model->entries;
  // The entry search never goes beyond kProbModelEntries entries, whatever entryCount holds.
  const uint32_t entryCount = std::min(model->entryCount, kProbModelEntries);
  uint32_t base = 0;
  uint32_t index = FindEntry(entries, entryCount, target, &base);
  if (index >= entryCount) return -1;
  const uint32_t count = entries[index].count;
  const uint64_t* reciprocals = GetReciprocalTable();
  uint32_t offset;
  // In the narrow case a table reciprocal replaces the division by total; this needs count <=
  // total and a table to be present.
  if (narrow && count <= total && reciprocals) {
    // base < total and count <= total: both products stay below 2^29.
    const uint64_t reciprocal = reciprocals[total];
    // offset is base*range/total rounded up, and the range shrinks to range*count/total. With base
    // 3, count 5, range 0x8000 and total 10: offset = (98304+9)/10 = 9831 and range = 163840/10 =
    // 16384.
    offset = static_cast<uint32_t>((uint64_t{base * range + total - 1} * reciprocal) >> kReciprocalShift);
    range = static_cast<uint32_t>((uint64_t{range * count} * reciprocal) >> kReciprocalShift);
  } else if (narrow) {
    offset = (base * range + total - 1) / total;
    range = range * count / total;
  } else {
    offset = static_cast<uint32_t>((static_cast<uint64_t>(base) * range + total - 1) / total);
    range = static_cast<uint32_t>(static_cast<uint64_t>(range) * count / total);
  }
  uint32_t next = code - offset;
  if (range == 0) return -1;
  // Normalise: the range's highest set bit becomes bit 15.
  const uint32_t shift = 15 - HighestBit(range);
  if (shift > 0) {
    uint32_t bits = 0;
    // When the data runs out the stored code and range keep their previous values.
    if (!cursor.Take(shift, &bits)) return -1;
    range <<= shift;
    next = (next << shift) | bits;
  }
  arithCode_ = next;
  arithRange_ = range;
  return static_cast<int>(index);
}

// Loads the bit state into a cursor and stores it back afterwards. Unlike DecodeSymbol, it leaves
// the model's counts unchanged.
int QUVRADecodeContext::DecodeSymbolIndex(QUVRAProbModel* model) {
  Cursor cursor(this);
  const int index = DecodeSymbolIndex(cursor, model);
  cursor.Store();
  return index;
}

int QUVRADecodeContext::DecodeSymbol(QUVRAProbModel* model) {
  const int index = DecodeSymbolIndex(model);
  if (index < 0) return -1;
  const int symbol = model->entries[index].symbol;
  model->IncreaseSymbol(static_cast<uint32_t>(index));
  return symbol;
}

int QUVRADecodeContext::DecodeArithmeticSymbol(Cursor& cursor, QUVRAProbModel* model) {
  const int index = DecodeSymbolIndex(cursor, model);
  if (index < 0) return kArithError;
  const int symbol = model->entries[index].symbol;
  model->IncreaseSymbol(static_cast<uint32_t>(index));
  return symbol;
}

uint32_t QUVRADecodeContext::DecodeArithmeticBytes(int8_t* destination, uint32_t count) {
  if (!modelTable_) return 0;
  // Zeros still owed from an earlier run are written before any new symbol is decoded.
  uint32_t done = WriteOwedZeros(destination, count);
  Cursor cursor(this);
  while (done < count) {
    int symbol = DecodeArithmeticSymbol(cursor, currentModel_);
    if (symbol == kArithError) break;
    destination[done++] = static_cast<int8_t>(symbol);
    // A zero symbol is followed by a run length decoded from runModel_, and that run is written
    // out now as far as count allows.
    if (symbol == 0) {
      int run = DecodeArithmeticSymbol(cursor, runModel_);
      if (run < 0) break;  // an error, or an escape where a length belongs
      runLength_ = static_cast<uint32_t>(run);
      done += WriteOwedZeros(destination + done, count - done);
    }
    // The next model is chosen by the low byte of this symbol, so a symbol and its byte value
    // select the same one of the 256 per-byte models.
    currentModel_ = modelTable_[symbol & 0xFF];
  }
  // The bit state goes back to the context on every exit, including the breaks, so the next call
  // resumes exactly where this one stopped.
  cursor.Store();
  return done;
}

uint32_t QUVRADecodeContext::DecodeArithmeticWords(int16_t* destination, uint32_t count) {
  if (!modelTable_) return 0;
  // Owed zeros come first, capped at count, and whatever does not fit stays in runLength_.
  uint32_t done = std::min(runLength_, count);
  std::fill(destination, destination + done, int16_t{0});
  runLength_ -= done;
  Cursor cursor(this);
  while (done < count) {
    int symbol = DecodeArithmeticSymbol(cursor, currentModel_);
    if (symbol == kArithError) break;
    // An escaped word comes as a high byte and a low byte from their own models: high 0x12 and low
    // 0x34 give 0x1234. The symbol after it is decoded with model 256.
    if (symbol == kProbEscapeSymbol) {
      int high = DecodeArithmeticSymbol(cursor, escapeHighModel_);
      if (high == kArithError) break;
      int low = DecodeArithmeticSymbol(cursor, escapeLowModel_);
      if (low == kArithError) break;
      destination[done++] = static_cast<int16_t>((static_cast<uint32_t>(high) << 8) | (static_cast<uint32_t>(low) & 0xFF));
      currentModel_ = modelTable_[kEscapeModel];
      continue;
    }
    // Other symbols are sign-extended bytes, so 200 is stored as -56.
    destination[done++] = static_cast<int16_t>(static_cast<int8_t>(symbol));
    if (symbol == 0) {
      int run = DecodeArithmeticSymbol(cursor, runModel_);
      if (run < 0) break;
      runLength_ = static_cast<uint32_t>(run);
      // When a run is longer than the room left, the rest stays in runLength_ for the next call.
      uint32_t n = std::min(runLength_, count - done);
      std::fill(destination + done, destination + done + n, int16_t{0});
      done += n;
      runLength_ -= n;
    }
    currentModel_ = modelTable_[symbol & 0xFF];
  }
  cursor.Store();
  return done;
}

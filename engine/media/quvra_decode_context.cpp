// The input buffer, the bit reader, gamma codes and the gamma run-length
// symbol decoder of the decoding context.
#include <algorithm>
#include <cstring>

#include "engine/core/heap.h"
#include "engine/media/quvra_bit_cursor.h"
#include "engine/media/quvra_decode_context.h"

QUVRADecodeContext::QUVRADecodeContext(uint32_t bufferSize) {
  bufferSize_ = std::max<uint32_t>(4, (bufferSize + 3) & ~3u);
  buffer_ = static_cast<uint8_t*>(yamHeapAllocate(nullptr, bufferSize_, 0));
  if (!buffer_) bufferSize_ = 0;
  readPointer_ = buffer_;
}

QUVRADecodeContext::~QUVRADecodeContext() {
  yamHeapFree(nullptr, buffer_, 0);
  yamHeapFree(nullptr, treeTable_, 0);
  yamHeapFree(nullptr, modelTable_, 0);
  yamHeapFree(nullptr, escapeHighModel_, 0);
}

uint32_t QUVRADecodeContext::ReadNextData(uint8_t* buffer, uint32_t size) {
  if (!file_) {
    traceMessage_ = kReadNextDataMissing;
    return 0;
  }
  return file_->Read(buffer, size);
}

bool QUVRADecodeContext::Refill() {
  if (bytesLeft_ == 0) {
    if (!buffer_) return false;
    readPointer_ = buffer_;
    uint32_t got = std::min(ReadNextData(buffer_, bufferSize_), bufferSize_);
    if (got == 0) return false;
    // The last word of the data is completed with zero bytes.
    uint32_t padded = (got + 3) & ~3u;
    std::memset(buffer_ + got, 0, padded - got);
    bytesLeft_ = padded;
  }
  const uint8_t* p = readPointer_;
  code_ = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
          static_cast<uint32_t>(p[2]) << 8 | p[3];
  readPointer_ += 4;
  bytesLeft_ -= 4;
  bitCount_ = 32;
  return true;
}

bool QUVRADecodeContext::ReadBits(uint32_t n, uint32_t* value) {
  uint32_t result = 0;
  while (n > 0) {
    if (bitCount_ == 0 && !Refill()) return false;
    uint32_t take = std::min(n, bitCount_);
    if (take == 32) {
      result = code_;
      code_ = 0;
    } else {
      result = (result << take) | (code_ >> (32 - take));
      code_ <<= take;
    }
    bitCount_ -= take;
    n -= take;
  }
  *value = result;
  return true;
}

uint32_t QUVRADecodeContext::GetNBits(uint32_t n) {
  uint32_t value = 0;
  return ReadBits(std::min<uint32_t>(n, 32), &value) ? value : 0;
}

int32_t QUVRADecodeContext::GetGammaCode() {
  int32_t bit = GetABit();
  if (bit == 0) return 1;
  if (bit == 1) return -1;
  uint32_t value = 0;
  uint32_t step = 2;
  while (true) {
    bit = GetABit();
    if (bit == 1) return -1;
    value = value * 2 + (bit & 1);
    bit = GetABit();
    if (bit == 1) return -1;
    if (bit == 0) return static_cast<int32_t>(value + step);
    step *= 2;
  }
}

void QUVRADecodeContext::InitGammaContext() {
  decoder_ = SymbolDecoder::kGamma;
  zeroFlag_ = static_cast<uint32_t>(GetABit());
  runLength_ = 0;
}

uint32_t QUVRADecodeContext::DecodeSymbols(int8_t* destination, uint32_t count) {
  switch (decoder_) {
    case SymbolDecoder::kGamma:
      return DecodeGammaSymbols(destination, count);
    case SymbolDecoder::kHuffman:
      return DecodeHuffmanCodes(destination, count);
    case SymbolDecoder::kArithmetic:
      return DecodeArithmeticBytes(destination, count);
    case SymbolDecoder::kNone:
      break;
  }
  return 0;
}

int32_t QUVRADecodeContext::ReadGammaCode(Cursor& cursor, const GammaCodeEntry* table) {
  if (table) {
    cursor.Fill();
    if (cursor.count >= kGammaTableBits) {
      const GammaCodeEntry entry = table[cursor.bits >> (64 - kGammaTableBits)];
      if (entry.length != 0) {
        cursor.Skip(entry.length);
        return entry.value;
      }
    }
  }
  // Long codes, and the last bits of the data, bit by bit.
  if (!cursor.NeedBit()) return -1;
  uint32_t bit = static_cast<uint32_t>(cursor.bits >> 63);
  cursor.Skip(1);
  if (bit == 0) return 1;
  uint32_t value = 0;
  uint32_t step = 2;
  while (true) {
    if (!cursor.NeedBit()) return -1;
    value = value * 2 + static_cast<uint32_t>(cursor.bits >> 63);
    cursor.Skip(1);
    if (!cursor.NeedBit()) return -1;
    bit = static_cast<uint32_t>(cursor.bits >> 63);
    cursor.Skip(1);
    if (bit == 0) return static_cast<int32_t>(value + step);
    step *= 2;
  }
}

uint32_t QUVRADecodeContext::ReadGammaValues(Cursor& cursor, const GammaCodeEntry* table,
                                             int8_t* destination, uint32_t count) {
  uint32_t k = 0;
  while (k < count) {
    if (table) {
      // Sign bit and magnitude come whole from the table when short: a
      // value takes at most 16 bits, so a full window holds at least one.
      // The window lives in locals here: the byte stores could otherwise
      // alias it.
      uint64_t bits = cursor.bits;
      uint32_t available = cursor.count;
      const uint8_t* next = cursor.next;
      uint32_t left = cursor.left;
      for (; k < count; k++) {
        if (available <= 32 && left >= 4) {
          const uint64_t word = static_cast<uint64_t>(next[0]) << 24 |
                                static_cast<uint64_t>(next[1]) << 16 |
                                static_cast<uint64_t>(next[2]) << 8 | next[3];
          bits |= word << (32 - available);
          available += 32;
          next += 4;
          left -= 4;
        }
        if (available < kGammaTableBits) break;
        const uint32_t window = static_cast<uint32_t>(bits >> (64 - kGammaTableBits));
        const GammaCodeEntry entry = table[(window << 1) & 0xFFFF];
        if (entry.length == 0) break;
        const int32_t negative = -static_cast<int32_t>(window >> 15);
        destination[k] = static_cast<int8_t>((entry.value ^ negative) - negative);
        const uint32_t used = entry.length + 1u;
        bits <<= used;
        available -= used;
      }
      cursor.bits = bits;
      cursor.count = available;
      cursor.next = next;
      cursor.left = left;
      if (k == count) break;
    }
    if (!cursor.NeedBit()) return k;
    const bool negative = (cursor.bits >> 63) != 0;
    cursor.Skip(1);
    const int32_t value = ReadGammaCode(cursor, nullptr);
    if (value == -1) return k;
    destination[k++] = static_cast<int8_t>(negative ? -value : value);
  }
  return k;
}

uint32_t QUVRADecodeContext::DecodeGammaSymbols(int8_t* destination, uint32_t count) {
  const GammaCodeEntry* table = useTables_ ? GetGammaCodeTable() : nullptr;
  if (count == 0) return 0;
  Cursor cursor(this);
  uint32_t done = 0;
  if (runLength_ == 0) {
    const int32_t length = ReadGammaCode(cursor, table);
    if (length == -1) {
      cursor.Store();
      return 0;
    }
    runLength_ = static_cast<uint32_t>(length);
  }
  while (true) {
    const uint32_t n = std::min(runLength_, count - done);
    runLength_ -= n;
    if (zeroFlag_ == 0) {
      std::memset(destination + done, 0, n);
      done += n;
    } else {
      const uint32_t got = ReadGammaValues(cursor, table, destination + done, n);
      done += got;
      if (got < n) {
        runLength_ += n - got;  // the rest of the run is still owed
        break;
      }
    }
    if (runLength_ != 0) break;
    zeroFlag_ = ~zeroFlag_;
    if (done == count) break;
    const int32_t length = ReadGammaCode(cursor, table);
    if (length == -1) break;
    runLength_ = static_cast<uint32_t>(length);
  }
  cursor.Store();
  return done;
}

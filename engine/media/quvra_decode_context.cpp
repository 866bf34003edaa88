// The input buffer, the bit reader, gamma codes and the gamma run-length
// symbol decoder of the decoding context.
#include <algorithm>
#include <cstring>

#include "engine/core/heap.h"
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

int32_t QUVRADecodeContext::GetGammaCodeFast(const GammaCodeEntry* table) {
  uint32_t window;
  if (table && PeekWindow(&window)) {
    const GammaCodeEntry entry = table[window];
    if (entry.length != 0) {
      SkipPeeked(entry.length);
      return entry.value;
    }
  }
  return GetGammaCode();
}

uint32_t QUVRADecodeContext::DecodeGammaValuesFast(const GammaCodeEntry* table,
                                                   int8_t* destination, uint32_t count) {
  // The bit reader's state lives in locals here: the stores to the
  // destination bytes could otherwise alias it.
  uint32_t code = code_;
  uint32_t bits = bitCount_;
  uint32_t left = bytesLeft_;
  const uint8_t* p = readPointer_;
  uint32_t k = 0;
  for (; k < count; k++) {
    uint32_t window;
    uint32_t next = 0;
    if (bits >= 16) {
      window = code >> 16;
    } else {
      if (left < 4) break;  // the next word has still to be read
      next = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
             static_cast<uint32_t>(p[2]) << 8 | p[3];
      window = (code >> 16) | (next >> (16 + bits));
    }
    // Sign bit and magnitude come whole from the table when short.
    const GammaCodeEntry entry = table[(window << 1) & 0xFFFF];
    if (entry.length == 0) break;
    const int32_t value = entry.value;
    destination[k] = static_cast<int8_t>((window & 0x8000) ? -value : value);
    uint32_t n = entry.length + 1u;
    if (n > bits) {
      n -= bits;
      code = next;
      p += 4;
      left -= 4;
      bits = 32;
    }
    code <<= n;
    bits -= n;
  }
  code_ = code;
  bitCount_ = bits;
  bytesLeft_ = left;
  readPointer_ = p;
  return k;
}

uint32_t QUVRADecodeContext::DecodeGammaSymbols(int8_t* destination, uint32_t count) {
  const GammaCodeEntry* table = useTables_ ? GetGammaCodeTable() : nullptr;
  uint32_t done = 0;
  if (count == 0) return 0;
  if (runLength_ == 0) {
    int32_t length = GetGammaCodeFast(table);
    if (length == -1) return 0;
    runLength_ = static_cast<uint32_t>(length);
  }
  while (true) {
    uint32_t n = std::min(runLength_, count - done);
    runLength_ -= n;
    if (zeroFlag_ == 0) {
      std::memset(destination + done, 0, n);
      done += n;
    } else {
      for (uint32_t end = done + n; done < end; done++) {
        if (table) {
          done += DecodeGammaValuesFast(table, destination + done, end - done);
          if (done == end) break;
        }
        int32_t sign = GetABit();
        int32_t value = GetGammaCode();
        if (sign == 1 || value == -1) {
          runLength_ += end - done;  // the rest of the run is still owed
          return done;
        }
        destination[done] = static_cast<int8_t>(sign ? -value : value);
      }
    }
    if (runLength_ != 0) return done;
    zeroFlag_ = ~zeroFlag_;
    if (done == count) return done;
    int32_t length = GetGammaCodeFast(table);
    if (length == -1) return done;
    runLength_ = static_cast<uint32_t>(length);
  }
}

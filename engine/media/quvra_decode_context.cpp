// The input buffer and the bit reader of the decoding context (the gamma
// run-length symbols are in quvra_gamma_decode.cpp).
#include <algorithm>
#include <cstring>

#include "engine/core/heap.h"
#include "engine/media/quvra_bit_cursor.h"
#include "engine/media/quvra_decode_context.h"

QUVRADecodeContext::QUVRADecodeContext(uint32_t bufferSize) {
  // The size is rounded up to a multiple of four with a minimum of 4 (10 becomes 12, 0 becomes 4),
  // so the buffer always holds whole 32-bit words.
  bufferSize_ = std::max<uint32_t>(4, (bufferSize + 3) & ~3u);
  buffer_ = static_cast<uint8_t*>(yamHeapAllocate(nullptr, bufferSize_, 0));
  // With a size of 0 the buffer is absent and Refill reports the end of data.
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
    // Without a file, the warning text is recorded for tracing and no data is returned.
    traceMessage_ = kReadNextDataMissing;
    return 0;
  }
  return file_->Read(buffer, size);
}

bool QUVRADecodeContext::Refill() {
  // A new read happens only when the buffered bytes are used up; otherwise the next word comes
  // from the current buffer.
  if (bytesLeft_ == 0) {
    if (!buffer_) return false;
    readPointer_ = buffer_;
    // The result is capped at the buffer size, whatever ReadNextData reports.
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
    // A whole 32-bit take is handled apart from the others because shifting a 32-bit value by 32
    // is undefined.
    if (take == 32) {
      result = code_;
      code_ = 0;
    } else {
      // For example, code_ = 0xA0000000 with take = 3 appends the bits 101 to result.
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
  // Requests above 32 bits are clamped to 32.
  return ReadBits(std::min<uint32_t>(n, 32), &value) ? value : 0;
}

int32_t QUVRADecodeContext::GetGammaCode() {
  // A first 0 bit gives 1. After a 1 bit, pairs follow, each a value bit and then a stop bit, with
  // 0 stopping. Bits 1 1 0 give 1+2 = 3, and bits 1 0 1 1 0 give 1+4 = 5.
  int32_t bit = GetABit();
  if (bit == 0) return 1;
  if (bit == 1) return -1;
  uint32_t value = 0;
  uint32_t step = 2;
  while (true) {
    bit = GetABit();
    if (bit == 1) return -1;
    // GetABit gives -1 for a 1 bit, so masking with 1 turns it into the bit's value.
    value = value * 2 + (bit & 1);
    bit = GetABit();
    if (bit == 1) return -1;
    if (bit == 0) return static_cast<int32_t>(value + step);
    step *= 2;
  }
}

void QUVRADecodeContext::InitGammaContext() {
  decoder_ = SymbolDecoder::kGamma;
  // The flag is 0 for a 0 bit and 0xFFFFFFFF for a 1 bit.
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
  // With no active decoder nothing is produced.
  return 0;
}

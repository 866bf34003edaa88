#pragma once
// Decoding contexts over bytes in memory for the entropy and codec tests,
// and a bit-string builder for hand-made streams.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/media/quvra_decode_context.h"

namespace entropy_test {

using Bytes = std::vector<uint8_t>;

// "1 0 0 1 ..." (blanks ignored) as bytes, the last one padded with zeros.
inline Bytes BitsToBytes(std::string_view bits) {
  Bytes out;
  uint32_t count = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    if (count % 8 == 0) out.push_back(0);
    if (c == '1') out.back() = static_cast<uint8_t>(out.back() | (0x80u >> (count % 8)));
    count++;
  }
  return out;
}

// A context that reads from a byte vector in chunks of at most chunkSize
// and counts its ReadNextData calls.
class MemoryContext : public QUVRADecodeContext {
 public:
  explicit MemoryContext(Bytes data, uint32_t bufferSize = 0x10000, uint32_t chunkSize = 0xFFFFFFFF)
      : QUVRADecodeContext(bufferSize), data_(std::move(data)), chunkSize_(chunkSize) {}

  uint32_t ReadNextData(uint8_t* buffer, uint32_t size) override {
    calls_++;
    size_t left = data_.size() - position_;
    size_t n = std::min<size_t>({left, size, chunkSize_});
    std::copy(data_.begin() + static_cast<std::ptrdiff_t>(position_),
              data_.begin() + static_cast<std::ptrdiff_t>(position_ + n), buffer);
    position_ += n;
    return static_cast<uint32_t>(n);
  }

  uint32_t GetCalls() const { return calls_; }

 private:
  Bytes data_;
  size_t position_ = 0;
  uint32_t chunkSize_;
  uint32_t calls_ = 0;
};

}  // namespace entropy_test

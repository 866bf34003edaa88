#pragma once
// A decoding context fed from coded bytes already in memory.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/media/quvra_decode_context.h"

class QUVRAMemoryContext : public QUVRADecodeContext {
 public:
  // The bytes must outlive the context.
  explicit QUVRAMemoryContext(const std::vector<uint8_t>& data)
      : QUVRADecodeContext(0x10000), data_(data) {}
  // Reads the bytes again from the start (the decoder flushes the bits).
  void Rewind() { position_ = 0; }
  uint32_t ReadNextData(uint8_t* buffer, uint32_t size) override {
    const size_t n = std::min<size_t>(size, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  const std::vector<uint8_t>& data_;
  size_t position_ = 0;
};

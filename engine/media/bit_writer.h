#pragma once
// The bit writer of the encoders: a big-endian bit stream, first bit in
// bit 7 of the first byte, read back by the decoding context's bit reader.
#include <cstdint>
#include <vector>

class BitWriter {
 public:
  void PutBit(uint32_t bit);
  // The low n (0..32) bits of value, most significant first.
  void PutBits(uint32_t value, uint32_t n);
  // A gamma code (value 1 or more): 0 for 1; otherwise 1, then the bits
  // below the leading one, each followed by 1 except the last, followed by 0.
  void PutGammaCode(uint32_t value);
  // Adds one to the number formed by every bit written so far: the carry
  // of the arithmetic encoder.
  void PropagateCarry();
  // Writes every bit of another writer.
  void Append(const BitWriter& other);

  uint64_t GetBitCount() const { return bitCount_; }
  // The bytes written, the last one padded with zero bits.
  const std::vector<uint8_t>& GetBytes() const { return bytes_; }
  void Clear();

 private:
  std::vector<uint8_t> bytes_;
  uint64_t bitCount_ = 0;
};

// Bits of the gamma code of value (1 or more).
inline uint32_t GammaCodeLength(uint32_t value) {
  return 1 + 2 * (31 - static_cast<uint32_t>(__builtin_clz(value)));
}

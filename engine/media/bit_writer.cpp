/*
 * Keeps a bit stream in a byte vector, most significant bit first, opening a zeroed byte whenever
 * the bit count reaches a byte boundary, so unused low bits of the last byte stay zero. Gamma
 * codes and appends are built from PutBit and PutBits, and the carry walks back over bits already
 * written; bitCount_ and bytes_ stay in step throughout.
 */
#include "engine/media/bit_writer.h"

void BitWriter::PutBit(uint32_t bit) {
  const uint32_t used = static_cast<uint32_t>(bitCount_ & 7);
  if (used == 0) bytes_.push_back(0);
  if (bit & 1) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80u >> used));
  bitCount_++;
}

void BitWriter::PutBits(uint32_t value, uint32_t n) {
  while (n > 0) {
    const uint32_t used = static_cast<uint32_t>(bitCount_ & 7);
    if (used == 0) bytes_.push_back(0);
    // take is the room left in the current byte: with used 5 and n 10, take is 3, the top 3 of the
    // 10 bits fill bits 2..0, and 7 bits go to the next byte.
    const uint32_t take = n < 8 - used ? n : 8 - used;
    const uint32_t chunk = (value >> (n - take)) & ((1u << take) - 1);
    bytes_.back() = static_cast<uint8_t>(bytes_.back() | (chunk << (8 - used - take)));
    bitCount_ += take;
    n -= take;
  }
}

void BitWriter::PutGammaCode(uint32_t value) {
  if (value <= 1) {
    PutBit(0);
    return;
  }
  // digits counts the bits below the leading one: value 6 (binary 110) gives 2, written as 1, then
  // 1 1, then 0 0, the five bits that GammaCodeLength(6) predicts.
  const uint32_t digits = 31 - static_cast<uint32_t>(__builtin_clz(value));
  PutBit(1);
  for (uint32_t i = digits; i-- > 0;) {
    PutBit((value >> i) & 1);
    PutBit(i > 0 ? 1 : 0);
  }
}

void BitWriter::PropagateCarry() {
  // Trailing ones become zeros, the first zero above them a one.
  uint64_t position = bitCount_;
  // If every bit written is one, all of them turn to zero and no bit is set.
  while (position > 0) {
    position--;
    uint8_t& byte = bytes_[position >> 3];
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (position & 7));
    if (!(byte & mask)) {
      byte = static_cast<uint8_t>(byte | mask);
      return;
    }
    byte = static_cast<uint8_t>(byte & ~mask);
  }
}

void BitWriter::Append(const BitWriter& other) {
  const uint64_t whole = other.bitCount_ >> 3;
  for (uint64_t i = 0; i < whole; i++) PutBits(other.bytes_[i], 8);
  const uint32_t rest = static_cast<uint32_t>(other.bitCount_ & 7);
  // The last partial byte keeps its rest bits at the top, so shifting right by 8 − rest gives them
  // as a rest-bit value.
  if (rest) PutBits(static_cast<uint32_t>(other.bytes_[whole] >> (8 - rest)), rest);
}

void BitWriter::Clear() {
  bytes_.clear();
  bitCount_ = 0;
}

#pragma once
// A 64-bit digest of game state, for telling two runs apart frame by frame
// (--state-hash). Values are fed one by one at their own width, so neither
// padding nor addresses reach the digest (callers feed a pointer as what it
// names). FNV-1a over the little-endian bytes.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

class StateHash {
 public:
  template <typename T>
    requires std::is_integral_v<T> || std::is_enum_v<T>
  void Add(T value) {
    using Bits = std::make_unsigned_t<std::conditional_t<std::is_enum_v<T>, int64_t, T>>;
    const auto bits = static_cast<uint64_t>(static_cast<Bits>(value));
    for (size_t i = 0; i < sizeof(T); ++i) AddByte(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void Add(float value) { Add(std::bit_cast<uint32_t>(value)); }
  template <typename T, size_t N>
  void AddAll(const T (&values)[N]) {
    for (const T& value : values) Add(value);
  }

  uint64_t Value() const { return value_; }

 private:
  void AddByte(uint8_t byte) {
    value_ ^= byte;
    value_ *= 0x100000001B3ull;
  }

  uint64_t value_ = 0xCBF29CE484222325ull;
};

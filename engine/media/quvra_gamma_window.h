#pragma once
// Gamma codes read straight from the input buffer through a 64-bit window
// that is loaded at any bit position (eight bytes, big-endian, shifted by
// the bits of the first byte already read).
//
// A gamma code is a leading flag f0, then data and flag bits in turn:
// f0 d1 f1 d2 ... dk fk, with every flag 1 except the last. Its value is
// 2^k + (d1 ... dk). A signed value adds a sign bit in front, so it takes
// 2k + 2 bits: an even number. Within a run of values every flag therefore
// sits at the same parity of bit index, and every zero flag at that parity
// ends a code. One AND-NOT against 0x5555... finds all code ends of a
// window at once; each code is then found with one bit scan, its value
// comes from a table by the bits that end at the code's end, and the next
// window does not depend on them.
//
// The window only reads bytes of the buffer (it needs eight bytes before
// `end`); callers finish the last bytes of a buffer, and codes longer than
// a window, with the plain bit reader.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// The next unread bit of the input buffer.
struct GammaBitPosition {
  const uint8_t* byte;
  uint32_t bit;  // 0..7: bits of *byte already read, counted from the top
};

namespace gamma_window {

inline constexpr uint32_t kWindowBytes = 8;
// Bit indexes 0, 2, ..., 62.
inline constexpr uint64_t kEvenIndexes = 0x5555555555555555;

// The bits at the even indexes of a byte, packed into 4 bits.
inline constexpr std::array<uint8_t, 256> kEvenBitsOfByte = [] {
  std::array<uint8_t, 256> table{};
  for (uint32_t byte = 0; byte < 256; byte++) {
    uint32_t packed = 0;
    for (uint32_t j = 0; j < 4; j++) packed |= ((byte >> (2 * j)) & 1) << j;
    table[byte] = static_cast<uint8_t>(packed);
  }
  return table;
}();

inline uint64_t LoadBigEndian64(const uint8_t* bytes) {
  uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  return value;
}

// The window at a position: the next unread bit in bit 63. Only the top
// 64 - position.bit bits are data; the rest are zeros.
inline uint64_t LoadWindow(const GammaBitPosition& position) {
  return LoadBigEndian64(position.byte) << position.bit;
}

inline void Advance(GammaBitPosition& position, uint32_t bits) {
  const uint32_t offset = position.bit + bits;
  position.byte += offset >> 3;
  position.bit = offset & 7;
}

// The bits at the even indexes 0..30 of x, packed into 16 bits.
constexpr uint32_t PackEvenBits(uint32_t x) {
  x &= 0x55555555;
  x = (x | x >> 1) & 0x33333333;
  x = (x | x >> 2) & 0x0F0F0F0F;
  x = (x | x >> 4) & 0x00FF00FF;
  return (x | x >> 8) & 0x0000FFFF;
}

// The signed value of the code that runs from its sign in bit `sign` down
// to its last (zero) flag in bit `last` of the window, as a byte: the low
// 8 bits of ±(2^k + data).
constexpr int8_t SignedValue(uint64_t window, uint32_t sign, uint32_t last) {
  const uint32_t dataBits = (sign - last) >> 1;
  // The data bits sit at the even indexes above `last`: dk lowest.
  const uint64_t data = window >> (last + 1);
  const uint32_t low8 = static_cast<uint32_t>(kEvenBitsOfByte[data & 0xFF]) |
                        static_cast<uint32_t>(kEvenBitsOfByte[(data >> 8) & 0xFF]) << 4;
  const uint32_t lead = 1u << dataBits;
  const uint32_t value = (low8 & (lead - 1)) | lead;
  const uint32_t negative = 0u - static_cast<uint32_t>((window >> sign) & 1);
  return static_cast<int8_t>((value ^ negative) - negative);
}

// Signed values with up to 6 data bits (magnitudes up to 127) by the 15
// bits that end with the code's last flag in bit 0. The code reaches up to
// the next zero flag at an even index above it: the last flag of the code
// before, or a zero shifted in above the first code of a window.
inline constexpr uint32_t kShortValueBits = 15;
inline constexpr uint32_t kShortValueDataBits = 6;
extern const std::array<int8_t, 1u << kShortValueBits> kShortValues;

// Whether a code with more than kShortValueDataBits data bits ends among
// the flags: 7 one flags in a row (flags sit at every other bit).
inline bool HasLongValueCode(uint64_t oneFlags) {
  const uint64_t two = oneFlags & (oneFlags >> 2);
  const uint64_t four = two & (two >> 4);
  return (four & (four >> 6)) != 0;
}

// The value of the code ending with the zero flag in bit `last`, when it is
// short and the bit right above its sign is zero (the end of the code
// before, or a bit cleared or shifted in by the window).
inline int8_t ShortValue(uint64_t window, uint32_t last) {
  return kShortValues[(window >> last) & ((1u << kShortValueBits) - 1)];
}

// The number of set bits of a word with at most one in every pair of bits.
inline uint32_t CountEnds(uint64_t ends) {
  uint64_t x = (ends | ends >> 1) & kEvenIndexes;
  x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<uint32_t>((x * 0x0101010101010101) >> 56);
}

// Slices: the flag bits of a run of values keep their parity, so the ends
// of its codes can be found in windows taken at fixed steps of 6 bytes,
// whatever the codes are. Each window holds a slice of 48 new bits below
// the last 16 bits of the slice before (the short codes that end in the
// slice begin there).
inline constexpr uint32_t kSliceBits = 48;
inline constexpr uint64_t kSliceMask = (uint64_t{1} << kSliceBits) - 1;
inline constexpr uint32_t kSliceStep = kSliceBits / 8;
inline constexpr uint32_t kSliceOverlap = 64 - kSliceBits;

// Reads whole slices of short values while at least a slice's worth of
// values (24) is wanted; returns how many were written. Stops at the first
// slice with a long code (or past the window's reach of the buffer), right
// after the last code of the slice before.
inline uint32_t ReadValueSlices(GammaBitPosition& position, const uint8_t* end, int8_t* destination,
                                uint32_t count) {
  const uint8_t* const base = position.byte;
  if (count < kSliceBits / 2 || end - base < static_cast<std::ptrdiff_t>(kWindowBytes)) return 0;
  // The first sign is in bit kSliceBits - 1 - position.bit of the first
  // window (shifted down by the overlap): flags sit at the indexes of its
  // parity.
  const uint64_t parity = (position.bit & 1) ? ~kEvenIndexes : kEvenIndexes;
  // The bits already read are cleared: a short code's table entry needs
  // a zero right above its sign.
  const uint64_t unread = kSliceMask >> position.bit;
  uint64_t window = (LoadBigEndian64(base) >> kSliceOverlap) & unread;
  uint64_t flags = parity & unread;
  // Bits from the start of `base` to the top of the current window.
  int32_t windowStart = -static_cast<int32_t>(kSliceOverlap);
  int32_t consumed = -1;
  const uint8_t* next = base + kSliceStep - kSliceOverlap / 8;
  int8_t* out = destination;
  int8_t* const stop = destination + count;
  while (true) {
    uint64_t ends = ~window & flags & kSliceMask;
    if (ends == 0 || HasLongValueCode(window & flags)) break;
    consumed = windowStart + 64 - static_cast<int32_t>(__builtin_ctzll(ends));
    // The codes are taken from the last one back, each clearing the lowest
    // end: a shorter step from one code to the next than clearing the
    // highest.
    out += CountEnds(ends);
    int8_t* slot = out;
    do {
      const uint32_t flag = static_cast<uint32_t>(__builtin_ctzll(ends));
      ends &= ends - 1;
      *--slot = ShortValue(window, flag);
    } while (ends != 0);
    if (stop - out < static_cast<std::ptrdiff_t>(kSliceBits / 2) ||
        end - next < static_cast<std::ptrdiff_t>(kWindowBytes)) {
      break;
    }
    window = LoadBigEndian64(next);
    next += kSliceStep;
    windowStart += kSliceBits;
    flags = parity;
  }
  if (consumed > 0) {
    position = {base, 0};
    Advance(position, static_cast<uint32_t>(consumed));
  }
  return static_cast<uint32_t>(out - destination);
}

// Reads up to count signed values (sign bit and gamma code each) while a
// whole window lies before `end`; returns how many were written. Stops
// early before a code that does not end within its window.
inline uint32_t ReadSignedValues(GammaBitPosition& position, const uint8_t* end, int8_t* destination,
                                 uint32_t count) {
  int8_t* out = destination;
  int8_t* const stop = destination + count;
  while (out != stop) {
    out += ReadValueSlices(position, end, out, static_cast<uint32_t>(stop - out));
    if (out == stop || end - position.byte < static_cast<std::ptrdiff_t>(kWindowBytes)) break;
    // One window at the position: the last values of a run, and long codes.
    const uint64_t window = LoadWindow(position);
    // Zero flags among the data bits of the window: the ends of the codes.
    uint64_t ends = ~window & kEvenIndexes & (~uint64_t{0} << position.bit);
    if (ends == 0) break;
    uint32_t sign = 63;
    uint32_t last;
    do {
      last = 63 ^ static_cast<uint32_t>(__builtin_clzll(ends));
      ends ^= uint64_t{1} << last;
      if (sign - last <= 2 * kShortValueDataBits + 1) {
        *out++ = ShortValue(window, last);
      } else {
        *out++ = SignedValue(window, sign, last);
      }
      sign = last - 1;
    } while (ends != 0 && out != stop);
    Advance(position, 64 - last);
  }
  return static_cast<uint32_t>(out - destination);
}

// The longest run length read through the window: 15 data bits, so the
// value (below 2^16) never meets the wrap-around of very long codes.
inline constexpr uint32_t kMaxLengthDataBits = 15;

// Reads one gamma code (a run length, no sign) into *value. False, with
// nothing read, when no whole window lies before `end` or the code has
// more than kMaxLengthDataBits data bits.
inline bool ReadLength(GammaBitPosition& position, const uint8_t* end, uint32_t* value) {
  if (end - position.byte < static_cast<std::ptrdiff_t>(kWindowBytes)) return false;
  const uint64_t window = LoadWindow(position);
  // Without a sign the flags sit at the odd indexes 63, 61, ...
  const uint64_t ends = ~window & ~kEvenIndexes & (~uint64_t{0} << position.bit);
  if (ends == 0) return false;
  const uint32_t last = 63 ^ static_cast<uint32_t>(__builtin_clzll(ends));
  const uint32_t dataBits = (63 - last) >> 1;
  if (dataBits > kMaxLengthDataBits) return false;
  // Above `last`: dk at index 0, then a flag, d(k-1), ..., d1, and f0.
  const uint32_t data = static_cast<uint32_t>((window >> last) >> 1);
  *value = PackEvenBits(data) | 1u << dataBits;
  Advance(position, 64 - last);
  return true;
}

}  // namespace gamma_window

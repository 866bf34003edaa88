#include "engine/media/quvra_gamma_window.h"

namespace gamma_window {

// Every short code, written out bit by bit from its end: the zero flag in
// bit 0, then dk, a one flag, d(k-1), ..., d1, the one flag f0 and the sign;
// the bit above the sign is zero and the bits above that may be anything.
constexpr std::array<int8_t, 1u << kShortValueBits> kShortValues = [] {
  std::array<int8_t, 1u << kShortValueBits> table{};
  for (uint32_t dataBits = 0; dataBits <= kShortValueDataBits; dataBits++) {
    const uint32_t length = 2 * dataBits + 2;
    for (uint32_t sign = 0; sign < 2; sign++) {
      for (uint32_t data = 0; data < (1u << dataBits); data++) {
        uint32_t code = sign << (length - 1);
        for (uint32_t j = 1; j <= dataBits; j++) {
          code |= ((data >> (dataBits - j)) & 1) << (2 * (dataBits - j) + 1);
          code |= 1u << (2 * j);
        }
        const uint32_t magnitude = (1u << dataBits) + data;
        const int8_t value = static_cast<int8_t>(sign ? 0u - magnitude : magnitude);
        for (uint32_t above = 0; above < (1u << (kShortValueBits - length - 1)); above++) {
          table[(above << (length + 1)) | code] = value;
        }
      }
    }
  }
  return table;
}();

}  // namespace gamma_window

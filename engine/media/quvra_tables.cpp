#include "engine/media/quvra_tables.h"

#include <atomic>
#include <mutex>

namespace {

GammaCodeEntry gammaCodes[1u << kGammaTableBits];
uint64_t reciprocals[kReciprocalLimit + 1];
std::atomic<bool> built{false};

// Reads a gamma code from the top of a 16-bit window by the code's own rule.
GammaCodeEntry ReadGamma(uint32_t window) {
  uint32_t used = 0;
  auto next = [&](uint32_t* bit) {
    if (used >= kGammaTableBits) return false;
    *bit = (window >> (kGammaTableBits - 1 - used)) & 1;
    used++;
    return true;
  };
  uint32_t bit = 0;
  next(&bit);
  if (bit == 0) return {1, 1};
  uint32_t value = 0;
  uint32_t step = 2;
  while (true) {
    if (!next(&bit)) return {0, 0};
    value = value * 2 + bit;
    if (!next(&bit)) return {0, 0};
    if (bit == 0) return {static_cast<uint8_t>(value + step), static_cast<uint8_t>(used)};
    step *= 2;
  }
}

}  // namespace

void InitializeQUVRADecoderTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (uint32_t window = 0; window < (1u << kGammaTableBits); window++) {
      gammaCodes[window] = ReadGamma(window);
    }
    reciprocals[0] = 0;
    for (uint64_t d = 1; d <= kReciprocalLimit; d++) {
      reciprocals[d] = ((uint64_t{1} << kReciprocalShift) + d - 1) / d;
    }
    built.store(true, std::memory_order_release);
  });
}

const GammaCodeEntry* GetGammaCodeTable() {
  return built.load(std::memory_order_acquire) ? gammaCodes : nullptr;
}

const uint64_t* GetReciprocalTable() {
  return built.load(std::memory_order_acquire) ? reciprocals : nullptr;
}

/*
 * Builds the reciprocal table once under std::call_once and publishes it through an atomic flag,
 * so GetReciprocalTable gives null until the build has finished.
 */
#include "engine/media/quvra_tables.h"

#include <atomic>
#include <mutex>

namespace {

uint64_t reciprocals[kReciprocalLimit + 1];
std::atomic<bool> built{false};

}  // namespace

void InitializeQUVRADecoderTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    reciprocals[0] = 0;
    for (uint64_t d = 1; d <= kReciprocalLimit; d++) {
      // Adding d − 1 rounds the quotient up.
      reciprocals[d] = ((uint64_t{1} << kReciprocalShift) + d - 1) / d;
    }
    built.store(true, std::memory_order_release);
  });
}

const uint64_t* GetReciprocalTable() {
  return built.load(std::memory_order_acquire) ? reciprocals : nullptr;
}

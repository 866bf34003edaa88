// Processor detection and floating-point state. On x86 every check runs the
// instructions it checks, guarded against faults; elsewhere nothing is
// detected and only the rounding mode is set.
#include "engine/core/processor.h"

#include <cfenv>

#include "platform/crash.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <xmmintrin.h>

namespace {

constexpr uintptr_t kAlignmentCheckFlag = uintptr_t{1} << 18;
constexpr unsigned kMmxFeature = 1u << 23;  // CPUID 1, EDX
constexpr unsigned kSseFeature = 1u << 25;  // CPUID 1, EDX
constexpr uint32_t kMxcsrRoundingControl = 0x6000;

struct Detection {
  uint32_t found = 0;
  unsigned features = 0;
  bool extended = false;
};

// A processor without CPUID cannot toggle the alignment-check flag. The
// flags are pushed below the red zone, which the compiler may be using.
void CheckAlignmentFlag(void* parameter) {
  uintptr_t before = 0;
  uintptr_t after = 0;
  asm volatile(
#if defined(__x86_64__)
      "sub $128, %%rsp\n\t"
#endif
      "pushf\n\t"
      "pop %0\n\t"
      "mov %0, %1\n\t"
      "xor %2, %1\n\t"
      "push %1\n\t"
      "popf\n\t"
      "pushf\n\t"
      "pop %1\n\t"
      "push %0\n\t"
      "popf\n\t"
#if defined(__x86_64__)
      "add $128, %%rsp\n\t"
#endif
      : "=&r"(before), "=&r"(after)
      : "r"(kAlignmentCheckFlag)
      : "cc", "memory");
  static_cast<Detection*>(parameter)->extended = ((before ^ after) & kAlignmentCheckFlag) != 0;
}

void ReadFeatures(void* parameter) {
  auto* detection = static_cast<Detection*>(parameter);
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // The vendor (function 0) does not change what follows; it only tells
  // whether function 1 exists.
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0 || eax < 1) return;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) detection->features = edx;
}

void CheckMmx(void* parameter) {
  uint64_t ones = 0;
  asm volatile(
      "pcmpeqb %%mm0, %%mm0\n\t"
      "movq %%mm0, %0\n\t"
      "emms"
      : "=m"(ones)
      :
      : "mm0");
  if (ones == ~uint64_t{0}) static_cast<Detection*>(parameter)->found |= kProcessorMmx;
}

void CheckSse(void* parameter) {
  alignas(16) float values[4] = {1.5f, -2.0f, 0.25f, 8.0f};
  uint64_t inserted = 0;
  const unsigned word = 0x5A3C;
  asm volatile(
      "movaps %1, %%xmm0\n\t"
      "addps %%xmm0, %%xmm0\n\t"
      "movaps %%xmm0, %1\n\t"
      "pxor %%mm0, %%mm0\n\t"
      "pinsrw $2, %2, %%mm0\n\t"
      "movq %%mm0, %0\n\t"
      "emms"
      : "=m"(inserted), "+m"(values)
      : "r"(word)
      : "xmm0", "mm0");
  const bool sums = values[0] == 3.0f && values[1] == -4.0f && values[2] == 0.5f &&
                    values[3] == 16.0f;
  if (sums && inserted == (uint64_t{word} << 32)) {
    static_cast<Detection*>(parameter)->found |= kProcessorSse;
  }
}

}  // namespace

uint32_t DetectProcessorTypes() {
  Detection detection;
  if (!platform::RunGuarded(&CheckAlignmentFlag, &detection) || !detection.extended) return 0;
  if (!platform::RunGuarded(&ReadFeatures, &detection)) return 0;
  if ((detection.features & kMmxFeature) != 0 &&
      !platform::RunGuarded(&CheckMmx, &detection)) {
    return detection.found;
  }
  if ((detection.features & kSseFeature) != 0) platform::RunGuarded(&CheckSse, &detection);
  return detection.found;
}

void SetFloatingPointState(bool sseEnabled) {
  asm volatile("fninit");
  if (sseEnabled) _mm_setcsr(_mm_getcsr() & ~kMxcsrRoundingControl);
}

#else

uint32_t DetectProcessorTypes() { return 0; }

void SetFloatingPointState(bool) { std::fesetround(FE_TONEAREST); }

#endif

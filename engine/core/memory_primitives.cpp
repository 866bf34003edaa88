// Fill and copy: a plain path of four-byte and single-byte steps, and an SSE
// path for large blocks that first aligns the destination to 16 bytes, then
// streams whole blocks past the cache and finishes in small steps.
#include "engine/core/memory_primitives.h"

#include <cstring>

#include "engine/core/library.h"
#include "engine/core/processor.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr size_t kSseThreshold = 128;
constexpr size_t kPrefetchDistance = 512;

bool UseSse(size_t count) {
  return count >= kSseThreshold && (nuvGetEnabledProcessorType() & kProcessorSse) != 0;
}

void Store4(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
uint32_t Load4(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

// Small steps from the front: four bytes at a time, then single bytes.
void FillPlain(uint8_t* to, uint8_t value, size_t count) {
  const uint32_t word = value * 0x01010101u;
  for (; count >= 4; count -= 4, to += 4) Store4(to, word);
  for (; count > 0; --count) *to++ = value;
}

void CopyForwardPlain(uint8_t* to, const uint8_t* from, size_t count) {
  for (; count >= 4; count -= 4, to += 4, from += 4) Store4(to, Load4(from));
  for (; count > 0; --count) *to++ = *from++;
}

void CopyBackwardPlain(uint8_t* to, const uint8_t* from, size_t count) {
  to += count;
  from += count;
  for (; count >= 4; count -= 4) {
    to -= 4;
    from -= 4;
    Store4(to, Load4(from));
  }
  for (; count > 0; --count) *--to = *--from;
}

#if defined(__SSE__)
// Bytes to go until the destination is 16-byte aligned, taken in single,
// double and four-byte steps.
size_t AlignmentSteps(const uint8_t* to) {
  return (16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15;
}

void FillSse(uint8_t* to, uint8_t value, size_t count) {
  const size_t head = AlignmentSteps(to);
  FillPlain(to, value, head);
  to += head;
  count -= head;
  // The fill pattern travels as float bits; moves never change them.
  const uint32_t word = value * 0x01010101u;
  float pattern;
  std::memcpy(&pattern, &word, 4);
  const __m128 block = _mm_set1_ps(pattern);
  for (; count >= 16; count -= 16, to += 16) _mm_stream_ps(reinterpret_cast<float*>(to), block);
  _mm_sfence();
  FillPlain(to, value, count);
}

// Forward block copy: each 32-byte block is loaded before it is stored, so
// a destination below an overlapping source is safe.
void CopySse(uint8_t* to, const uint8_t* from, size_t count) {
  const size_t head = AlignmentSteps(to);
  CopyForwardPlain(to, from, head);
  to += head;
  from += head;
  count -= head;
  const bool sourceAligned = (reinterpret_cast<uintptr_t>(from) & 15) == 0;
  for (; count >= 32; count -= 32, to += 32, from += 32) {
    _mm_prefetch(reinterpret_cast<const char*>(from) + kPrefetchDistance, _MM_HINT_NTA);
    const auto* source = reinterpret_cast<const float*>(from);
    const __m128 low = sourceAligned ? _mm_load_ps(source) : _mm_loadu_ps(source);
    const __m128 high = sourceAligned ? _mm_load_ps(source + 4) : _mm_loadu_ps(source + 4);
    _mm_stream_ps(reinterpret_cast<float*>(to), low);
    _mm_stream_ps(reinterpret_cast<float*>(to + 16), high);
  }
  // Streamed stores must be visible to other threads before the caller
  // hands the block on.
  _mm_sfence();
  CopyForwardPlain(to, from, count);
}
#endif

}  // namespace

void FillMemory(void* destination, uint8_t value, size_t count) {
  auto* to = static_cast<uint8_t*>(destination);
#if defined(__SSE__)
  if (UseSse(count)) return FillSse(to, value, count);
#endif
  FillPlain(to, value, count);
}

void CopyMemory(void* destination, const void* source, size_t count) {
  auto* to = static_cast<uint8_t*>(destination);
  const auto* from = static_cast<const uint8_t*>(source);
  if (to == from || count == 0) return;
  // Forwards when the source lies above the destination (or the ranges
  // are apart), backwards otherwise.
  const auto toAddress = reinterpret_cast<uintptr_t>(to);
  const auto fromAddress = reinterpret_cast<uintptr_t>(from);
  const bool forwards = fromAddress > toAddress || fromAddress + count <= toAddress;
  if (!forwards) return CopyBackwardPlain(to, from, count);
#if defined(__SSE__)
  if (UseSse(count)) return CopySse(to, from, count);
#endif
  CopyForwardPlain(to, from, count);
}

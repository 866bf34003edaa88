/*
 * Keeps a source's wave format as a heap copy with its trailing extra bytes, and converts frame
 * counts to byte counts from it.
 */
#include "engine/sound/wave_stream_buffer.h"

#include <cstring>

#include "engine/core/heap.h"

EWaveStreamBuffer::~EWaveStreamBuffer() { SetFormat(nullptr); }

void EWaveStreamBuffer::SetFormat(const EWaveFormat* format) {
  if (format_) yamHeapFree(nullptr, format_, 0);
  format_ = nullptr;
  formatSize_ = 0;
  if (!format) return;
  const uint32_t size = sizeof(EWaveFormat) + format->extraSize;
  format_ = static_cast<EWaveFormat*>(yamHeapAllocate(nullptr, size, 0));
  if (!format_) return;
  std::memcpy(format_, format, size);
  formatSize_ = size;
}

uint64_t EWaveStreamBuffer::BytesForFrames(uint64_t frames) const {
  if (!format_) return 0;
  // 16 bits and 2 channels make 100 frames 400 bytes; without a format the answer is 0.
  return uint64_t{format_->bitsPerSample} * format_->channels * frames / 8;
}

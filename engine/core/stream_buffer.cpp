/*
 * Queues bytes in a linked list of chunks: writes fill last_, reads empty first_, and total_
 * counts the bytes held in all of them. In each chunk the held bytes start at data + readOffset.
 * Reading frees each chunk it empties, and new chunks go at the end, except the one Peek gathers
 * at the front.
 */
#include "engine/core/stream_buffer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/heap.h"

EStreamBuffer::~EStreamBuffer() { Clear(); }

EStreamBuffer::Chunk* EStreamBuffer::NewChunk(uint32_t count) {
  // 5000 gives 8192 and 0 gives 4096; a count near UINT32_MAX rounds past 32 bits and fails.
  uint64_t size = (uint64_t{count} + 4095) & ~uint64_t{4095};
  if (size == 0) size = 4096;
  if (size > UINT32_MAX) return nullptr;
  auto* chunk = static_cast<Chunk*>(yamHeapAllocate(nullptr, sizeof(Chunk), 0));
  if (!chunk) return nullptr;
  chunk->data = static_cast<uint8_t*>(yamHeapAllocate(nullptr, static_cast<size_t>(size), 0));
  if (!chunk->data) {
    yamHeapFree(nullptr, chunk, 0);
    return nullptr;
  }
  chunk->next = nullptr;
  chunk->readOffset = 0;
  chunk->held = 0;
  chunk->capacity = static_cast<uint32_t>(size);
  return chunk;
}

void EStreamBuffer::FreeChunk(Chunk* chunk) {
  yamHeapFree(nullptr, chunk->data, 0);
  yamHeapFree(nullptr, chunk, 0);
}

void EStreamBuffer::DropFirst() {
  Chunk* chunk = first_;
  first_ = chunk->next;
  if (!first_) last_ = nullptr;
  FreeChunk(chunk);
}

uint32_t EStreamBuffer::Write(const void* bytes, uint32_t count) {
  uint8_t* target = GetWriteBuffer(count);
  if (!target) return 0;
  if (count > 0) std::memcpy(target, bytes, count);
  Commit(count);
  return count;
}

uint8_t* EStreamBuffer::GetWriteBuffer(uint32_t count) {
  // The free room equals capacity minus held only once the held bytes sit at the start of data, so
  // they are moved there first.
  if (last_ && last_->capacity - last_->held >= count) {
    if (last_->readOffset != 0) {
      std::memmove(last_->data, last_->data + last_->readOffset, last_->held);
      last_->readOffset = 0;
    }
    return last_->data + last_->held;
  }
  Chunk* chunk = NewChunk(count);
  if (!chunk) return nullptr;
  if (last_)
    last_->next = chunk;
  else
    first_ = chunk;
  last_ = chunk;
  return chunk->data;
}

void EStreamBuffer::Commit(uint32_t count) {
  if (!last_) return;
  // Applies to last_, so it belongs right after its GetWriteBuffer: a Read in between may free a
  // fresh chunk that is still empty.
  count = std::min(count, last_->capacity - last_->readOffset - last_->held);
  last_->held += count;
  total_ += count;
}

uint32_t EStreamBuffer::Read(void* buffer, uint32_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count && first_) {
    uint32_t take = std::min(count - done, first_->held);
    if (out && take > 0) std::memcpy(out + done, first_->data + first_->readOffset, take);
    first_->readOffset += take;
    first_->held -= take;
    total_ -= take;
    done += take;
    if (first_->held == 0) DropFirst();
  }
  return done;
}

const uint8_t* EStreamBuffer::Peek(uint32_t maximum, uint32_t* length) {
  uint32_t wanted = maximum == 0 ? total_ : std::min(maximum, total_);
  if (length) *length = 0;
  if (wanted == 0 || !first_) return nullptr;
  if (first_->held < wanted) {
    // Gather the bytes asked for into one chunk at the front.
    Chunk* chunk = NewChunk(wanted);
    if (!chunk) return nullptr;
    // Read lowers total_ for bytes that are still queued, so total_ is raised again. With chunks
    // of 100 and 300 bytes, Peek(250) frees the 100-byte chunk and leaves 150 bytes in the other.
    chunk->held = Read(chunk->data, wanted);
    total_ += chunk->held;
    chunk->next = first_;
    first_ = chunk;
    if (!last_) last_ = chunk;
  }
  if (length) *length = wanted;
  return first_->data + first_->readOffset;
}

void EStreamBuffer::Skip(uint32_t count) {
  if (!first_) return;
  // Works on the first chunk only: with 10 bytes there, Skip(25) drops 10.
  count = std::min(count, first_->held);
  first_->readOffset += count;
  first_->held -= count;
  total_ -= count;
  if (first_->held == 0) DropFirst();
}

void EStreamBuffer::Clear() {
  while (first_) DropFirst();
  total_ = 0;
}

#pragma once
// A first-in, first-out byte queue made of heap chunks. It has no lock of
// its own: its users lock around it.
#include <cstdint>

#include "engine/core/yam_object.h"

class EStreamBuffer : public YAMObject {
  YAM_RUNTIME_CLASS(EStreamBuffer, YAMObject)

 public:
  EStreamBuffer() = default;
  EStreamBuffer(const EStreamBuffer&) = delete;
  EStreamBuffer& operator=(const EStreamBuffer&) = delete;
  ~EStreamBuffer() override;

  // Appends count bytes; returns count (0 when no memory could be had).
  uint32_t Write(const void* bytes, uint32_t count);
  // Room for count more bytes at the end of the queue; Commit makes them
  // part of it. Null when no memory could be had.
  uint8_t* GetWriteBuffer(uint32_t count);
  void Commit(uint32_t count);

  // Takes up to count bytes from the front; a null buffer drops them.
  uint32_t Read(void* buffer, uint32_t count);
  // Up to maximum bytes (0: all) from the front in one piece, without
  // taking them; *length receives how many. Null when the queue is empty.
  const uint8_t* Peek(uint32_t maximum, uint32_t* length);
  // Drops up to count bytes of the first chunk.
  void Skip(uint32_t count);

  uint32_t GetLength() const { return total_; }
  void Clear();

 private:
  struct Chunk {
    Chunk* next;
    uint8_t* data;
    uint32_t readOffset;
    uint32_t held;
    uint32_t capacity;
  };

  // A chunk whose block holds count bytes rounded up to 4096.
  static Chunk* NewChunk(uint32_t count);
  static void FreeChunk(Chunk* chunk);
  // Unlinks and frees the first chunk.
  void DropFirst();

  Chunk* first_ = nullptr;
  Chunk* last_ = nullptr;
  uint32_t total_ = 0;
};

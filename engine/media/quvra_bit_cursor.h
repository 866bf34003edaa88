#pragma once
// The bit reader of the decoding context in locals: the symbol loops load
// the code register, the bit count and the read position into a 64-bit
// window once, take bits from it without a refill test per bit, and store
// the state back when they leave. Words are taken ahead from the input
// buffer only; ReadNextData is called through the context's own refill
// when the buffer is used up, so the context reads exactly what the plain
// bit reader reads.
#include <cstdint>

#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_gamma_window.h"

struct QUVRADecodeContext::Cursor {
  QUVRADecodeContext* context;
  uint64_t bits;        // unread bits, the next one in bit 63
  uint32_t count;       // how many bits of `bits` are valid (0..64)
  const uint8_t* next;  // next word of the input buffer
  uint32_t left;        // bytes of the input buffer not yet taken

  explicit Cursor(QUVRADecodeContext* owner) : context(owner) { Load(); }

  // The top `valid` bits of a 32-bit word.
  static uint32_t HighBits(uint32_t valid) { return valid >= 32 ? ~0u : ~(~0u >> valid); }

  void Load() {
    count = context->bitCount_;
    bits = static_cast<uint64_t>(context->code_ & HighBits(count)) << 32;
    next = context->readPointer_;
    left = context->bytesLeft_;
  }

  // Hands the state back; whole words taken ahead go back to the buffer.
  void Store() {
    while (count > 32) {
      next -= 4;
      left += 4;
      count -= 32;
    }
    context->code_ = static_cast<uint32_t>(bits >> 32) & HighBits(count);
    context->bitCount_ = count;
    context->readPointer_ = next;
    context->bytesLeft_ = left;
  }

  // The end of the bytes in the buffer.
  const uint8_t* End() const { return next + left; }

  // The next unread bit as a byte position in the buffer (the bits held
  // come from the bytes right before `next`).
  GammaBitPosition Position() const { return {next - ((count + 7) >> 3), (0u - count) & 7}; }

  // Moves to a position between the one held and End(): whole words after
  // it stay in the buffer, the rest of its word is held.
  void SetPosition(const GammaBitPosition& position) {
    const uint8_t* end = End();
    const uint32_t unread = static_cast<uint32_t>(end - position.byte) * 8 - position.bit;
    left = (unread >> 5) << 2;
    next = end - left;
    count = unread & 31;
    bits = 0;
    if (count != 0) {
      const uint32_t word = static_cast<uint32_t>(next[-4]) << 24 | static_cast<uint32_t>(next[-3]) << 16 |
                            static_cast<uint32_t>(next[-2]) << 8 | next[-1];
      bits = static_cast<uint64_t>(word << (32 - count)) << 32;
    }
  }

  // Takes the next word of the buffer when there is room for it.
  void Fill() {
    if (count <= 32 && left >= 4) {
      const uint64_t word = static_cast<uint64_t>(next[0]) << 24 | static_cast<uint64_t>(next[1]) << 16 |
                            static_cast<uint64_t>(next[2]) << 8 | next[3];
      bits |= word << (32 - count);
      count += 32;
      next += 4;
      left -= 4;
    }
  }

  // At least one bit, through the context's refill when the buffer is used
  // up; false when the data has run out.
  bool NeedBit() {
    if (count != 0) return true;
    if (left >= 4) {
      Fill();
      return true;
    }
    Store();
    const bool refilled = context->Refill();
    Load();
    return refilled;
  }

  void Skip(uint32_t n) {
    bits <<= n;
    count -= n;
  }

  // n (1..32) bits, first bit most significant; false when the data runs
  // out on the way (the bits read so far are taken, as by ReadBits).
  bool Take(uint32_t n, uint32_t* value) {
    if (count < n) Fill();
    if (count >= n) {
      *value = static_cast<uint32_t>(bits >> (64 - n));
      Skip(n);
      return true;
    }
    Store();
    const bool read = context->ReadBits(n, value);
    Load();
    return read;
  }
};

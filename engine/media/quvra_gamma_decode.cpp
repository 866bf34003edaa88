// The gamma run-length symbol decoder of the decoding context: runs of
// zeros and runs of signed gamma values, each run preceded by its length.
//
// The fast form reads codes through whole windows of the input buffer
// (quvra_gamma_window.h) and hands over to the plain bit reader for the
// last bytes of a buffer and for codes longer than a window, so it takes
// the same bits, and calls ReadNextData at the same points, as the plain
// reader.
#include <algorithm>
#include <cstring>

#include "engine/media/quvra_bit_cursor.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_gamma_window.h"

int32_t QUVRADecodeContext::ReadGammaCode(Cursor& cursor) {
  if (!cursor.NeedBit()) return -1;
  uint32_t bit = static_cast<uint32_t>(cursor.bits >> 63);
  cursor.Skip(1);
  if (bit == 0) return 1;
  uint32_t value = 0;
  uint32_t step = 2;
  while (true) {
    if (!cursor.NeedBit()) return -1;
    value = value * 2 + static_cast<uint32_t>(cursor.bits >> 63);
    cursor.Skip(1);
    if (!cursor.NeedBit()) return -1;
    bit = static_cast<uint32_t>(cursor.bits >> 63);
    cursor.Skip(1);
    if (bit == 0) return static_cast<int32_t>(value + step);
    step *= 2;
  }
}

bool QUVRADecodeContext::ReadSignedValue(Cursor& cursor, int8_t* value) {
  if (!cursor.NeedBit()) return false;
  const bool negative = (cursor.bits >> 63) != 0;
  cursor.Skip(1);
  const int32_t magnitude = ReadGammaCode(cursor);
  if (magnitude == -1) return false;
  // A hostile code can make any 32-bit magnitude; the symbol is the low
  // byte of its (wrapping) negation.
  const uint32_t bits = static_cast<uint32_t>(magnitude);
  *value = static_cast<int8_t>(static_cast<uint8_t>(negative ? 0u - bits : bits));
  return true;
}

uint32_t QUVRADecodeContext::DecodeGammaSymbols(int8_t* destination, uint32_t count) {
  if (count == 0) return 0;
  const bool fast = useTables_;
  Cursor cursor(this);
  // The fast loop keeps a byte position in the buffer and hands it to the
  // cursor only for the plain reader.
  GammaBitPosition position = cursor.Position();
  const uint8_t* end = cursor.End();
  auto toCursor = [&] {
    if (fast) cursor.SetPosition(position);
  };
  auto fromCursor = [&] {
    if (fast) {
      position = cursor.Position();
      end = cursor.End();
    }
  };

  uint32_t done = 0;
  while (true) {
    if (runLength_ == 0) {
      uint32_t length = 0;
      if (!fast || !gamma_window::ReadLength(position, end, &length)) {
        toCursor();
        const int32_t plain = ReadGammaCode(cursor);
        fromCursor();
        if (plain == -1) break;
        length = static_cast<uint32_t>(plain);
      }
      runLength_ = length;
    }
    const uint32_t wanted = std::min(runLength_, count - done);
    int8_t* const run = destination + done;
    uint32_t got = 0;
    if (zeroFlag_ == 0) {
      std::memset(run, 0, wanted);
      got = wanted;
    } else {
      while (got < wanted) {
        if (fast) got += gamma_window::ReadSignedValues(position, end, run + got, wanted - got);
        if (got == wanted) break;
        // The last bytes of the buffer, or a code longer than a window.
        toCursor();
        const bool read = ReadSignedValue(cursor, run + got);
        fromCursor();
        if (!read) break;
        got++;
      }
    }
    done += got;
    runLength_ -= got;  // what the data did not hold is still owed
    if (got < wanted || runLength_ != 0) break;
    zeroFlag_ = ~zeroFlag_;
    if (done == count) break;
  }
  toCursor();
  cursor.Store();
  return done;
}

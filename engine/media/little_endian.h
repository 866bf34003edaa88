#pragma once
// Little-endian fields of the engine's file formats, read and written byte
// by byte so that the layout does not depend on the host.
#include <cstdint>

inline uint32_t LoadLE32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

inline uint64_t LoadLE64(const uint8_t* bytes) {
  return static_cast<uint64_t>(LoadLE32(bytes)) | static_cast<uint64_t>(LoadLE32(bytes + 4)) << 32;
}

inline void StoreLE32(uint8_t* bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
  bytes[2] = static_cast<uint8_t>(value >> 16);
  bytes[3] = static_cast<uint8_t>(value >> 24);
}

inline void StoreLE64(uint8_t* bytes, uint64_t value) {
  StoreLE32(bytes, static_cast<uint32_t>(value));
  StoreLE32(bytes + 4, static_cast<uint32_t>(value >> 32));
}

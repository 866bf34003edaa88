#pragma once
// Builds container files byte by byte for the container, header and image
// tests, independently of the engine's own writer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file_object.h"

namespace container_bytes {

using Bytes = std::vector<uint8_t>;

inline void PutLE32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutLE64(Bytes& out, uint64_t value) {
  PutLE32(out, static_cast<uint32_t>(value));
  PutLE32(out, static_cast<uint32_t>(value >> 32));
}

// A valid 64-byte file header with the given identifier.
inline Bytes FileHeader(uint32_t identifier = 0x03000100) {
  Bytes out = {'H', 'a', 'l', 'v', 'o', 0x1A, 0x00, 0x00};
  PutLE32(out, identifier);
  PutLE32(out, 0);
  const std::string description = "Halvo Rasterized Image format";
  out.insert(out.end(), description.begin(), description.end());
  out.resize(64, 0);
  return out;
}

// A record: tag, 64-bit length field and body.
inline Bytes Record(const char* tag, const Bytes& body, uint64_t length) {
  Bytes out(tag, tag + 8);
  PutLE64(out, length);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes Record(const char* tag, const Bytes& body) { return Record(tag, body, body.size()); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes Filled(size_t count, uint8_t first = 0) {
  Bytes out(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(first + i);
  return out;
}

// A memory file holding a copy of the bytes, at position 0.
inline void Load(EMemoryFile& file, const Bytes& bytes) {
  file.Create(static_cast<uint32_t>(bytes.size()) + 1);
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  file.Seek(0, kSeekBegin);
}

inline Bytes Contents(const EMemoryFile& file, uint32_t length) {
  return Bytes(file.GetData(), file.GetData() + length);
}

}  // namespace container_bytes

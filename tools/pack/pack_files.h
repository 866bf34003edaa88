#pragma once
// Whole files in and out of memory: the engine reads them through memory
// file objects, so host paths never pass through the engine's path rules.
#include <cstdint>
#include <string>
#include <vector>

namespace pack {

// False when the file cannot be read or is 4 GiB or larger.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);
// ReadWholeFile for a command's input: says "cannot read PATH" on failure.
bool ReadInputFile(const std::string& path, std::vector<uint8_t>* bytes);
bool WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t count);

}  // namespace pack

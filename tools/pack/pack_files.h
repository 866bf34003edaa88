#pragma once
// Whole files in and out of memory: the engine reads them through memory
// file objects, so host paths never pass through the engine's path rules.
#include <cstdint>
#include <string>
#include <vector>

namespace pack {

// Empty when path names a regular file (or a link to one) that a command
// may read; otherwise why not ("no such file", "is a directory, ...").
std::string InputFileProblem(const std::string& path);
// Empty on success, otherwise why the file could not be read (also when it
// is not a regular file or is 4 GiB or larger).
std::string ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);
// ReadFileBytes for a command's input: says "cannot read PATH: why" on
// failure.
bool ReadInputFile(const std::string& path, std::vector<uint8_t>* bytes);
bool WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t count);

}  // namespace pack

#pragma once
// What every front-door fuzzer shares. Each fuzzer starts from the bytes of
// one file and hands them to the loader the game uses for that file:
// loaders that open their file by a data path read it from a data folder
// of the fuzzer's own, loaders that take a file object read a memory file.
// A new file kind gets its fuzzer from a few lines:
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//     fuzz::DataFolder& folder = fuzz::StartWithDataFolder();
//     folder.Write("DataA\\01_StageSetting.txt", data, size);
//     ... the game's loader on "DataA\\01_StageSetting.txt" ...
//     return 0;
//   }
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "engine/core/file_object.h"

namespace fuzz {

// Opens the engine library and the decoder tables, installs the headless
// backend (the sound table opens its mixing server on it) and answers
// every message box with its default without showing it. Once per process.
void StartEngine();

// A folder under the temporary directory that is the working directory
// while the fuzzer runs, as the game's data folder is for the game. It is
// emptied by every input and removed when the process ends.
class DataFolder {
 public:
  // Writes the bytes at a data path written the Windows way
  // ("Sprite\\Ship.txt"), making its folders.
  void Write(const char* dataPath, const uint8_t* data, size_t size);
  void Write(const char* dataPath, std::string_view text);
  // Writes a seed of another fuzzer's corpus ("music_file/lossless") at a
  // data path, so that a definition naming it reaches a real file.
  void WriteSeed(const char* dataPath, const char* seed);

 private:
  friend DataFolder& StartWithDataFolder();
  DataFolder();
  ~DataFolder();
  void Clear();

  std::filesystem::path root_;
};

// StartEngine, then the data folder emptied of the last input's files.
DataFolder& StartWithDataFolder();

// The input as a read-only memory file over the fuzzer's own bytes.
class MemoryInput {
 public:
  MemoryInput(const uint8_t* data, size_t size);
  EMemoryFile& File() { return file_; }

 private:
  EMemoryFile file_;
};

}  // namespace fuzz

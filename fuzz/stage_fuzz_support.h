#pragma once
// What the stage file fuzzers share: a scratch folder the fuzz input is
// written into as a file (the stage reads its files by path), message boxes
// that answer at once, and a stage that never writes its replay file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "game/stages/stage_scene.h"
#include "platform/file.h"
#include "platform/message_box.h"

namespace stage_fuzz {

// A stage whose replay stays in memory: a setting file may name any path to
// record into.
class QuietStage : public CStageScene {
 public:
  QuietStage() : CStageScene("setting.txt", 0) {}
  int SaveReplay(const char*) override { return 0; }
};

// Makes a scratch folder the current directory (once) and writes the input
// into it under name.
inline void WriteInput(const char* name, const uint8_t* data, size_t size) {
  static const bool ready = [] {
    std::random_device random;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("halvo_stage_fuzz_" + std::to_string(random()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    platform::SetMessageBoxHook(
        [](const platform::MessageBoxRequest&) { return static_cast<int>(platform::kIdOk); });
    return true;
  }();
  (void)ready;
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  platform::FlushPathCache();
}

}  // namespace stage_fuzz

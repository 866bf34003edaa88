#pragma once
// The player's settings file: an INI file of comforts around the game's own
// window logic (window size and scaling, full screen kind and display,
// vertical sync, the screenshot key, the sound device, its latency and the
// master volume). docs/settings.md describes every key.
//
// A bad line never stops the game: it is named (file, line, key) in a
// message and the key keeps its default. The command line's options set
// the same keys after the file, through the same checks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture_fit.h"

struct Settings {
  int32_t scale = 1;  // window = 640*scale x 480*scale
  platform::ScalingMode scaling = platform::ScalingMode::kInteger;
  bool exclusiveFullScreen = false;  // "fullscreen = exclusive"; default desktop
  int32_t display = 0;
  bool vsync = true;
  uintptr_t screenshotKey = 0x7B;  // virtual key: F12
  std::string audioDevice;         // empty: the system's default
  uint32_t audioLatencyMs = 0;     // 0: the default
  uint32_t masterVolume = 100;     // percent
};

// One key of the file, by its section and name ("window", "scale").
struct SettingKey {
  const char* section;
  const char* name;
  const char* values;  // what it takes, for messages and the usage text
};
const std::vector<SettingKey>& AllSettingKeys();

// Sets "section.name" (or a plain name when it is unique) to value. False
// with a reason naming what the key takes (the setting is then unchanged).
bool ApplySetting(std::string_view key, std::string_view value, Settings* settings,
                  std::string* error);

// Reads an INI text: "[section]" lines, "name = value" lines, blank lines
// and comments starting with ';' or '#'. Every problem adds one message
// "FILE:LINE: ..." to problems and the line is skipped.
void ParseSettings(std::string_view text, const std::string& fileName, Settings* settings,
                   std::vector<std::string>* problems);

// Virtual key of a key name: F1 to F24, A to Z, 0 to 9, Pause,
// PrintScreen (case ignored); nothing for other names.
std::optional<uintptr_t> KeyOfName(std::string_view name);

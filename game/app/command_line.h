#pragma once
// The command line of halvo.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class WindowModeOverride { kSaved, kWindowed, kFullScreen };

// A fault on purpose on the game thread (--crash), to check the crash
// reporter on a real run; kStartup faults in main() before any backend.
enum class ForcedCrash { kNone, kDivide, kNull, kStartup };

struct ScreenshotRequest {
  uint64_t frame = 0;    // after the drawing that follows this logical frame
  std::string path;      // native path of the PNG file
};

struct RunOptions {
  std::string dataDir;   // empty: the program's folder
  bool headless = false;
  bool fast = false;
  int64_t frameLimit = -1;  // -1: no limit
  int32_t startScene = -1;  // -1: the saved start scene
  std::string inputFile;
  std::string audioOut;  // WAV file that receives everything the sound output plays
  std::string recordFile;     // receives every frame's input record when the game ends
  std::string stateHashFile;  // receives a line per logical frame with the state digest
  std::string sceneLogFile;   // receives a line per scene created or ended
  std::vector<ScreenshotRequest> screenshots;
  WindowModeOverride windowMode = WindowModeOverride::kSaved;
  ForcedCrash crash = ForcedCrash::kNone;
  std::string settingsFile;  // --settings: instead of the usual place
  // Settings given on the command line ("window.scale", "2"), in order;
  // each was checked already and applies after the settings file.
  std::vector<std::pair<std::string, std::string>> settingOverrides;
  bool help = false;
  bool version = false;
};

extern const char* const kUsageText;
extern const char* const kVersionText;

// The options that set a setting, with the key they set (for the usage
// text's check and the documentation).
struct SettingOption {
  const char* option;
  const char* key;
};
const std::vector<SettingOption>& SettingOptions();

// False with a one-line reason for bad arguments.
bool ParseCommandLine(int argc, const char* const* argv, RunOptions* options,
                      std::string* error);

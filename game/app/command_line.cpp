/*
 * Turns argv into RunOptions and holds the usage and version texts printed for --help and
 * --version. ParseCommandLine walks the arguments once, left to right. Options that take a value
 * read the next argument through a shared lambda, numbers go through ParseNumber, and file options
 * are found through OutputFileOption. Setting options are found in kSettingOptions and checked by
 * applying them to a throwaway Settings, then kept as text. The first bad argument stops parsing
 * with a one-line message, and the caller's RunOptions is written only when every argument was
 * accepted.
 */
#include "game/app/command_line.h"

#include <charconv>

#include "game/app/settings.h"

#ifndef HALVO_VERSION
// Used when the build defines no version; string-literal concatenation splices it into
// kVersionText.
#define HALVO_VERSION "0.1"
#endif
#include <cstring>
#include <string_view>

const char* const kVersionText = "halvo " HALVO_VERSION "\n";

const char* const kUsageText =
    "usage: halvo [--data DIR] [--headless] [--fast] [--frames N] [--scene N]\n"
    "             [--input FILE] [--screenshot FRAME:FILE.png]... [--windowed | --fullscreen]\n"
    "             [--scale N] [--scaling MODE] [--fullscreen-mode desktop|exclusive]\n"
    "             [--display N] [--vsync on|off] [--screenshot-key KEY]\n"
    "             [--audio-device NAME] [--audio-latency MS] [--volume PERCENT]\n"
    "             [--settings FILE] [--audio-out FILE.wav] [--record FILE]\n"
    "             [--state-hash FILE] [--scene-log FILE] [--crash divide|null|startup]\n"
    "       halvo --help | --version\n"
    "\n"
    "  --data DIR                 folder the game's data paths are relative to\n"
    "                             (default: the program's folder)\n"
    "  --headless                 run without a window\n"
    "  --fast                     one logical frame per loop pass: headless with no\n"
    "                             real-time pacing; in a window, time moves only as\n"
    "                             the game waits (pictures as in a headless run)\n"
    "  --frames N                 end the game after N logical frames\n"
    "  --scene N                  start with scene N (0 to 9999) instead of the title\n"
    "  --input FILE               replace the keyboard and joysticks by 8-byte input\n"
    "                             records, one per logical frame\n"
    "  --screenshot FRAME:FILE    write the picture drawn after logical frame FRAME\n"
    "                             as PNG (repeatable); exit status 3 when the game\n"
    "                             ends before a picture is written\n"
    "  --audio-out FILE.wav       also write everything the sound output plays to a\n"
    "                             WAV file (16-bit stereo, 44 100 Hz)\n"
    "  --record FILE              when the game ends, however it ends, write the input\n"
    "                             of every logical frame to FILE (the --input layout)\n"
    "  --state-hash FILE          write one line per logical frame: frame, scene\n"
    "                             number and a 64-bit digest of the game state\n"
    "  --scene-log FILE           write one line per scene created or ended, or asked\n"
    "                             for without existing: frame, event, scene number\n"
    "  --windowed, --fullscreen   override the saved window mode for this run (F7\n"
    "                             still switches)\n"
    "  --scale N                  window of 640N x 480N (1 to 8)\n"
    "  --scaling MODE             integer (sharp, whole multiples, black borders),\n"
    "                             sharp-bilinear or smooth; the shape is always kept\n"
    "  --fullscreen-mode KIND     desktop (default: no mode change) or exclusive\n"
    "  --display N                the display to open on (0 = the first)\n"
    "  --vsync on|off             present at the display's vertical blank\n"
    "  --screenshot-key KEY       key that saves a screenshot (default F12)\n"
    "  --audio-device NAME        sound device (default: the system's)\n"
    "  --audio-latency MS         sound request size in milliseconds (5 to 500)\n"
    "  --volume PERCENT           master volume, 0 to 100\n"
    "  --settings FILE            read this settings file instead of the usual one\n"
    "                             ($XDG_CONFIG_HOME/halvo/settings.ini)\n"
    "  --help, --version          print this text or the version and exit\n"
    "  --crash divide|null        fault on purpose on the game thread after the first\n"
    "                             frame (division by zero or null access), to check\n"
    "                             the crash reporter; startup: null access before\n"
    "                             the backend is installed\n";

namespace {

// Accepts only when from_chars consumes the whole text: "12" gives 12, while "12x", " 12" and
// "+12" fail. Out-of-range values fail through the error code. For an unsigned T a leading minus
// fails, so "-1" is refused as a screenshot frame but parsed for --frames, which checks the sign
// itself. After "12x" fails, *value can still hold 12.
template <typename T>
bool ParseNumber(std::string_view text, T* value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The options that name a file the run writes.
std::string* OutputFileOption(std::string_view arg, RunOptions* options) {
  // Returns a pointer into the RunOptions being filled so the caller writes the path through it;
  // nullptr for any other argument lets ParseCommandLine's chain go on to its next case.
  if (arg == "--audio-out") return &options->audioOut;
  if (arg == "--record") return &options->recordFile;
  if (arg == "--state-hash") return &options->stateHashFile;
  if (arg == "--scene-log") return &options->sceneLogFile;
  return nullptr;
}

// Each entry pairs an option with the settings key it overrides; SettingKeyOf searches it in
// order, and SettingOptions hands out the same table.
const std::vector<SettingOption> kSettingOptions = {
    {"--scale", "window.scale"},
    {"--scaling", "window.scaling"},
    {"--fullscreen-mode", "window.fullscreen"},
    {"--display", "window.display"},
    {"--vsync", "window.vsync"},
    {"--screenshot-key", "keys.screenshot"},
    {"--audio-device", "audio.device"},
    {"--audio-latency", "audio.latency"},
    {"--volume", "audio.volume"},
};

const char* SettingKeyOf(std::string_view arg) {
  for (const SettingOption& option : kSettingOptions)
    if (arg == option.option) return option.key;
  return nullptr;
}

}  // namespace

const std::vector<SettingOption>& SettingOptions() { return kSettingOptions; }

bool ParseCommandLine(int argc, const char* const* argv, RunOptions* options,
                      std::string* error) {
  // Built apart from *options so that a failed parse leaves the caller's options as they were.
  RunOptions result;
  // Set by either spelling, so even "--windowed --windowed" is refused.
  bool windowModeSeen = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the following argument as the value and advances i past it, so the loop does not read
    // it as an option. When the option is last, it fails with "<option> needs a value". Any text
    // counts as a value, so "--data --headless" takes "--headless" as the folder.
    auto value = [&](std::string_view* out) {
      if (i + 1 >= argc) {
        *error = std::string(arg) + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string_view v;
    // These only set flags and parsing goes on, so a later bad argument still fails the whole
    // line.
    if (arg == "--help" || arg == "-h") {
      result.help = true;
    } else if (arg == "--version") {
      result.version = true;
    } else if (const char* key = SettingKeyOf(arg)) {
      if (!value(&v)) return false;
      // ApplySetting runs on a scratch copy only to validate the value and get its reason text;
      // the result is thrown away.
      Settings scratch;
      std::string reason;
      if (!ApplySetting(key, v, &scratch, &reason)) {
        *error = std::string(arg) + ": " + reason;
        return false;
      }
      // Stored as the key and the raw text, in command-line order: --scale 2 gives
      // ("window.scale", "2").
      result.settingOverrides.emplace_back(key, std::string(v));
    } else if (arg == "--settings") {
      if (!value(&v)) return false;
      if (v.empty()) {
        *error = "--settings needs a file";
        return false;
      }
      result.settingsFile = std::string(v);
    } else if (arg == "--headless") {
      result.headless = true;
    } else if (arg == "--fast") {
      result.fast = true;
    } else if (arg == "--windowed" || arg == "--fullscreen") {
      if (windowModeSeen) {
        *error = "--windowed and --fullscreen exclude each other";
        return false;
      }
      windowModeSeen = true;
      result.windowMode =
          arg == "--windowed" ? WindowModeOverride::kWindowed : WindowModeOverride::kFullScreen;
    } else if (arg == "--data") {
      if (!value(&v)) return false;
      if (v.empty()) {
        *error = "--data needs a folder";
        return false;
      }
      result.dataDir = std::string(v);
    } else if (arg == "--frames") {
      if (!value(&v)) return false;
      // frameLimit is 64-bit. "0" is allowed, and "-1" parses but is refused here, because -1 is
      // kept to mean no limit.
      if (!ParseNumber(v, &result.frameLimit) || result.frameLimit < 0) {
        *error = "--frames needs a whole number of 0 or more, not '" + std::string(v) + "'";
        return false;
      }
    } else if (arg == "--scene") {
      if (!value(&v)) return false;
      // Both the parse and the range must pass: "10000" parses but is refused, and "-1" is refused
      // even though -1 is the field's default.
      if (!ParseNumber(v, &result.startScene) || result.startScene < 0 ||
          result.startScene > 9999) {
        *error = "--scene needs a scene number from 0 to 9999, not '" + std::string(v) + "'";
        return false;
      }
    } else if (arg == "--input") {
      if (!value(&v)) return false;
      // An empty value is accepted here and leaves inputFile empty.
      result.inputFile = std::string(v);
    } else if (std::string* file = OutputFileOption(arg, &result)) {
      if (!value(&v)) return false;
      if (v.empty()) {
        *error = std::string(arg) + " needs a file";
        return false;
      }
      *file = std::string(v);
    } else if (arg == "--screenshot") {
      if (!value(&v)) return false;
      // Splits at the first colon, so the path may contain more colons: "120:C:\shots\a.png" gives
      // frame 120 and path C:\shots\a.png. The values "a.png", ":a.png" (empty frame) and "120:"
      // (empty path) are all refused.
      const size_t colon = v.find(':');
      ScreenshotRequest shot;
      if (colon == std::string_view::npos || !ParseNumber(v.substr(0, colon), &shot.frame) ||
          colon + 1 == v.size()) {
        *error = "--screenshot needs FRAME:FILE.png, not '" + std::string(v) + "'";
        return false;
      }
      shot.path = std::string(v.substr(colon + 1));
      // The option may repeat; requests are kept in the order given, duplicates included.
      result.screenshots.push_back(shot);
    } else if (arg == "--crash") {
      if (!value(&v)) return false;
      if (v == "divide") {
        result.crash = ForcedCrash::kDivide;
      } else if (v == "null") {
        result.crash = ForcedCrash::kNull;
      } else if (v == "startup") {
        result.crash = ForcedCrash::kStartup;
      } else {
        *error = "--crash needs divide, null or startup, not '" + std::string(v) + "'";
        return false;
      }
    } else {
      *error = "unknown argument '" + std::string(arg) + "'";
      return false;
    }
  }
  *options = std::move(result);
  return true;
}

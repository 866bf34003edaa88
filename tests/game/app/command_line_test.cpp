/*
 * Tests the command-line parser and the input-replay decoder. Parse adds a program name as
 * argv[0]. The parser then either fills RunOptions or returns false with a non-empty error.
 * Options that map to settings are gathered as ordered key/value overrides, and the usage text is
 * checked against every accepted option. Replay files hold 8-byte little-endian records.
 */
#include "game/app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/app/input_replay.h"

namespace {

// `args` is taken by value, so inserting the program name never changes the caller's list.
bool Parse(std::vector<const char*> args, RunOptions* options, std::string* error) {
  args.insert(args.begin(), "halvo");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CommandLine, ReadsEveryOption) {
  RunOptions o;
  std::string error;
  // --screenshot takes FRAME:PATH and may be repeated. Each use appends one entry, and the path
  // may contain a slash.
  ASSERT_TRUE(Parse({"--data", "d", "--headless", "--fast", "--frames", "5", "--scene", "1101",
                     "--input", "in.bin", "--screenshot", "3:a.png", "--screenshot",
                     "10:b/c.png", "--fullscreen"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.dataDir, "d");
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.fast);
  EXPECT_EQ(o.frameLimit, 5);
  EXPECT_EQ(o.startScene, 1101);
  EXPECT_EQ(o.inputFile, "in.bin");
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[0].frame, 3u);
  EXPECT_EQ(o.screenshots[1].path, "b/c.png");
  EXPECT_EQ(o.windowMode, WindowModeOverride::kFullScreen);
}

TEST(CommandLine, ReadsTheDevelopmentOptions) {
  RunOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--audio-out", "mix.wav", "--crash", "null"}, &o, &error)) << error;
  EXPECT_EQ(o.audioOut, "mix.wav");
  EXPECT_EQ(o.crash, ForcedCrash::kNull);
  ASSERT_TRUE(Parse({"--crash", "divide"}, &o, &error)) << error;
  EXPECT_EQ(o.crash, ForcedCrash::kDivide);
  ASSERT_TRUE(Parse({"--crash", "startup"}, &o, &error)) << error;
  EXPECT_EQ(o.crash, ForcedCrash::kStartup);
}

TEST(CommandLine, DefaultsWithoutArguments) {
  RunOptions o;
  std::string error;
  ASSERT_TRUE(Parse({}, &o, &error));
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.frameLimit, -1);
  EXPECT_EQ(o.startScene, -1);
  EXPECT_EQ(o.windowMode, WindowModeOverride::kSaved);
}

TEST(CommandLine, RejectsBadArguments) {
  // Each case fails with a message: an unknown option, a missing value, a negative or
  // trailing-garbage number, an out-of-range value, an empty path, an unknown name or key, or both
  // --windowed and --fullscreen.
  const std::vector<std::vector<const char*>> bad = {
      {"--bogus"},
      {"--frames"},
      {"--frames", "-1"},
      {"--frames", "12x"},
      {"--scene", "10000"},
      {"--scene", "-5"},
      {"--screenshot", "5"},
      {"--screenshot", "x:a.png"},
      {"--screenshot", "5:"},
      {"--windowed", "--fullscreen"},
      {"--data", ""},
      {"--crash", "segv"},
      {"--crash"},
      {"--audio-out"},
      {"--scale", "0"},
      {"--scale", "9"},
      {"--scaling", "blurry"},
      {"--fullscreen-mode", "borderless"},
      {"--vsync", "yes"},
      {"--volume", "101"},
      {"--audio-latency", "3"},
      {"--screenshot-key", "F25"},
      {"--settings", ""},
      {"--display"},
  };
  for (const auto& args : bad) {
    RunOptions o;
    std::string error;
    // The first argument identifies which case failed.
    EXPECT_FALSE(Parse(args, &o, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

TEST(CommandLine, SettingOptionsAreKeptInOrderForTheSettings) {
  RunOptions o;
  std::string error;
  // The ten setting options become overrides in command-line order. --scale given twice yields two
  // entries, "2" first and "3" last, rather than one merged value. --settings and --version fill
  // their own fields instead.
  ASSERT_TRUE(Parse({"--scale", "2", "--scaling", "smooth", "--fullscreen-mode", "exclusive",
                     "--display", "1", "--vsync", "off", "--screenshot-key", "f11",
                     "--audio-device", "USB Audio", "--audio-latency", "40", "--volume", "35",
                     "--scale", "3", "--settings", "my.ini", "--version"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.settingsFile, "my.ini");
  EXPECT_TRUE(o.version);
  ASSERT_EQ(o.settingOverrides.size(), 10u);
  EXPECT_EQ(o.settingOverrides.front(), (std::pair<std::string, std::string>{"window.scale", "2"}));
  EXPECT_EQ(o.settingOverrides.back(), (std::pair<std::string, std::string>{"window.scale", "3"}));
}

// --help must not fall behind the parser: every option it takes is listed.
TEST(CommandLine, UsageTextNamesEveryOption) {
  const std::string usage = kUsageText;
  std::vector<std::string> options = {"--data", "--headless", "--fast", "--frames", "--scene",
                                      "--input", "--screenshot", "--windowed", "--fullscreen",
                                      "--audio-out", "--record", "--state-hash", "--scene-log",
                                      "--crash", "--settings", "--help", "--version"};
  // Setting options come from SettingOptions(), so new ones are checked without editing this list.
  for (const SettingOption& option : SettingOptions()) options.push_back(option.option);
  for (const std::string& option : options) {
    // Listed where the descriptions are, not only inside a longer name.
    bool listed = false;
    // A match starts a line indented by two spaces. Here `at + 3` skips the newline and the
    // indent, and the next character must be a space or comma. With "\n  --fullscreen-mode", the
    // character after "--fullscreen" is '-', so it does not count for --fullscreen.
    for (size_t at = usage.find("\n  " + option); at != std::string::npos && !listed;
         at = usage.find("\n  " + option, at + 1)) {
      const char after = usage[at + 3 + option.size()];
      listed = after == ' ' || after == ',';
    }
    // An option listed after another name on the same line, as ", --name ", also counts.
    listed = listed || usage.find(", " + option + " ") != std::string::npos;
    EXPECT_TRUE(listed) << option;
    RunOptions o;
    std::string error;
    // The result is ignored because options that need a value fail here; only an "unknown
    // argument" error would mean the parser lacks the option.
    Parse({option.c_str()}, &o, &error);
    EXPECT_EQ(error.find("unknown argument"), std::string::npos) << option;
  }
}

TEST(InputReplay, DecodesLittleEndianRecordsAndEndsWithNoInput) {
  // Each record is four 16-bit little-endian fields: held, changed, pressed, released. Bytes 01 80
  // give 0x8001, and 00 80 give 0x8000. The 17 bytes make two records, and the final byte is left
  // over.
  const uint8_t bytes[] = {0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
                           0x01, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x00, 0xFF};
  ReplayInputSource source;
  source.SetRecords(DecodeInputRecords(bytes, sizeof bytes));
  EXPECT_EQ(source.FrameCount(), 2u);  // the trailing partial record is ignored
  InputRecord first = source.NextFrame();
  EXPECT_EQ(first.held, 1);
  EXPECT_EQ(first.pressed, 1);
  InputRecord second = source.NextFrame();
  EXPECT_EQ(second.held, 0x8001);
  EXPECT_EQ(second.changed, 0x8000);
  EXPECT_EQ(second.pressed, 0x8000);
  EXPECT_EQ(second.released, 0);
  // Reading past the last record yields a record with every field zero.
  InputRecord after = source.NextFrame();
  EXPECT_EQ(after.held | after.changed | after.pressed | after.released, 0);
}

// Files --input refuses with a message instead of ending the program.
TEST(InputReplay, RefusesWhatIsNotAWholeRecordFile) {
  // The random suffix keeps separate test runs from sharing a directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("halvo_input_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream odd(dir / "odd.bin", std::ios::binary);
    odd.write("\x01\x00\x01", 3);
  }
  struct Case {
    std::filesystem::path path;
    std::string message;
  };
  // A directory opens but cannot be read, a missing file cannot be opened, and 3 bytes are not a
  // multiple of 8. Each case must fail with its own message.
  const Case cases[] = {
      {dir, "cannot read input file"},
      {dir / "missing.bin", "cannot open input file"},
      {dir / "odd.bin", "not a whole number of 8-byte records"},
  };
  for (const Case& c : cases) {
    ReplayInputSource source;
    std::string error;
    EXPECT_FALSE(source.Load(c.path.string(), &error)) << c.path;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

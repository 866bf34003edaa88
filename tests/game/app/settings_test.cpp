// The settings file: good files set every key, bad lines are named by file,
// line and key and leave the key at its default, and nothing stops the run.
#include "game/app/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The file mixes a byte-order mark, CRLF and LF endings, ";" and "#" comment lines, a blank line,
// spaces around keys, values and section names, and keys in three sections; none of it may raise a
// problem.
TEST(Settings, AFullFileSetsEveryKey) {
  const char* text =
      "\xEF\xBB\xBF; halvo settings\r\n"
      "[window]\r\n"
      "scale = 3\r\n"
      "scaling=sharp-bilinear\n"
      "  fullscreen =  exclusive  \n"
      "display = 1\n"
      "vsync = off\n"
      "\n"
      "# keys\n"
      "[keys]\n"
      "screenshot = F10\n"
      "[ audio ]\n"
      "device = Built-in Audio Analog Stereo\n"
      "latency = 20\n"
      "volume = 0\n";
  Settings s;
  std::vector<std::string> problems;
  ParseSettings(text, "settings.ini", &s, &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(s.scale, 3);
  EXPECT_EQ(s.scaling, platform::ScalingMode::kSharpBilinear);
  EXPECT_TRUE(s.exclusiveFullScreen);
  EXPECT_EQ(s.display, 1);
  EXPECT_FALSE(s.vsync);
  // F10 is 0x79, since F1 is 0x70 and F12 is 0x7B in KeyNames below.
  EXPECT_EQ(s.screenshotKey, 0x79u);
  EXPECT_EQ(s.audioDevice, "Built-in Audio Analog Stereo");
  EXPECT_EQ(s.audioLatencyMs, 20u);
  EXPECT_EQ(s.masterVolume, 0u);
}

// One parameter case: a settings file and the single message it must produce, in the form
// "path:line: key section.key: reason".
struct BadLine {
  const char* text;     // the file
  const char* message;  // what its one message says
};

class SettingsBadLines : public testing::TestWithParam<BadLine> {};

// Each file's last line is bad; the key it names keeps its default even
// when an earlier line set it, and the good lines still count.
TEST_P(SettingsBadLines, AreNamedAndUseTheDefault) {
  Settings s;
  std::vector<std::string> problems;
  ParseSettings(GetParam().text, "/home/p/.config/halvo/settings.ini", &s, &problems);
  // The good lines, before or after the bad one, add no problem of their own.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], GetParam().message);
  const Settings defaults;
  EXPECT_EQ(s.scale, defaults.scale);
  EXPECT_EQ(s.masterVolume, defaults.masterVolume);
  EXPECT_EQ(s.vsync, false);  // the good line before the bad one
}

// The cases are an out-of-range value, a bad value after a good one for the same key, a volume
// over 100, an unknown key, a line without "=", a key before any section, and a trailing ";
// bigger" that stays part of the value instead of being read as a comment.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsBadLines,
    testing::Values(
        BadLine{"[window]\nvsync = off\nscale = 0\n",
                "/home/p/.config/halvo/settings.ini:3: key window.scale: window.scale takes a "
                "whole number from 1 to 8, not '0'; the default is used"},
        BadLine{"[window]\nvsync = off\nscale = 2\nscale = two\n",
                "/home/p/.config/halvo/settings.ini:4: key window.scale: window.scale takes a "
                "whole number from 1 to 8, not 'two'; the default is used"},
        BadLine{"[window]\nvsync = off\n[audio]\nvolume = 150\n",
                "/home/p/.config/halvo/settings.ini:4: key audio.volume: audio.volume takes a "
                "percentage from 0 to 100, not '150'; the default is used"},
        BadLine{"[window]\nvsync = off\nzoom = 2\n",
                "/home/p/.config/halvo/settings.ini:3: key window.zoom: unknown setting "
                "'window.zoom'; the default is used"},
        BadLine{"[window]\nvsync = off\nscale 2\n",
                "/home/p/.config/halvo/settings.ini:3: 'scale 2' is not 'key = value'"},
        BadLine{"scale = 2\n[window]\nvsync = off\n",
                "/home/p/.config/halvo/settings.ini:1: key scale: 'scale' stands before any "
                "[section]; the default is used"},
        BadLine{"[window]\nvsync = off\nscale = 2 ; bigger\n",
                "/home/p/.config/halvo/settings.ini:3: key window.scale: window.scale takes a "
                "whole number from 1 to 8, not '2 ; bigger'; the default is used"}));

// The "[audio" header is not closed, so "volume = 10" is not taken as audio.volume; two problems
// are reported and the volume keeps 100.
TEST(Settings, AfterAnUnclosedSectionItsKeysAreNotTakenForAnother) {
  Settings s;
  std::vector<std::string> problems;
  ParseSettings("[audio\nvolume = 10\n", "s.ini", &s, &problems);
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_EQ(s.masterVolume, 100u);
}

TEST(Settings, KeyNames) {
  // F names run from F1 to F24 in any case. A single letter or digit maps to its upper-case
  // character, so "F" alone is the letter. An empty or unknown name gives no key.
  const std::vector<std::pair<const char*, std::optional<uintptr_t>>> cases = {
      {"F12", 0x7B}, {"f1", 0x70},      {"F24", 0x87},        {"F25", std::nullopt},
      {"F0", std::nullopt}, {"p", 'P'}, {"7", '7'},           {"PrintScreen", 0x2C},
      {"pause", 0x13}, {"", std::nullopt}, {"Esc", std::nullopt}, {"F", 'F'}};
  for (const auto& [name, key] : cases) EXPECT_EQ(KeyOfName(name), key) << name;
}

TEST(Settings, LatencyTakesZeroOrFiveTo500) {
  // Latency takes 0 or 5 to 500; 4, 501 and -1 are refused.
  for (const auto& [value, good] : std::vector<std::pair<const char*, bool>>{
           {"0", true}, {"4", false}, {"5", true}, {"500", true}, {"501", false}, {"-1", false}}) {
    Settings s;
    std::string error;
    EXPECT_EQ(ApplySetting("audio.latency", value, &s, &error), good) << value;
  }
}

TEST(Settings, PlainNamesAreTheirSectionsKeys) {
  Settings s;
  std::string error;
  // A name without a section is looked up in the section it belongs to; the same key under another
  // section is refused.
  ASSERT_TRUE(ApplySetting("scale", "4", &s, &error)) << error;
  EXPECT_EQ(s.scale, 4);
  EXPECT_FALSE(ApplySetting("audio.scale", "4", &s, &error));
}

}  // namespace

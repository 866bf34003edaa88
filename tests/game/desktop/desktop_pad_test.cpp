// A pad plugged in after the game has started, on the desktop backend: it
// is opened while the title waits, gets the key assignment and moves the
// title's cursor. Down from the first route lands on the instructions (the
// second route waits for a clear, the key assignment for a pad at start),
// which the pad's A button then opens.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "game/app/command_line.h"
#include "game/app/entry.h"
#include "platform/backend.h"
#include "platform/sdl_virtual/sdl_virtual_joystick.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The logical frames the game has finished: the state digest file has a
// line per frame, written as it happens. The pad follows the game's frames,
// not the clock, however slowly a sanitizer build runs.
size_t FramesDone(const fs::path& hashes) {
  std::ifstream in(hashes);
  size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

void WaitForFrame(const fs::path& hashes, size_t frame) {
  for (int i = 0; i < 3000 && FramesDone(hashes) < frame; ++i) std::this_thread::sleep_for(10ms);
}

TEST(DesktopPad, APadPluggedInOnTheTitleMovesTheCursor) {
  const char* data = std::getenv("HALVO_SAMPLE_DATA");
  ASSERT_NE(data, nullptr);
  const fs::path start = fs::current_path();
  const fs::path log = fs::temp_directory_path() / "halvo_desktop_pad_scenes.log";
  const fs::path hashes = fs::temp_directory_path() / "halvo_desktop_pad_hashes.txt";
  fs::remove(log);
  fs::remove(hashes);
  std::string error;
  std::unique_ptr<platform::Backend> backend = platform::CreateSdlBackend(&error);
  if (!backend) GTEST_SKIP() << "no display: " << error;
  platform::Backend::Install(std::move(backend));

  RunOptions options;
  options.dataDir = data;
  options.windowMode = WindowModeOverride::kWindowed;
  options.frameLimit = 300;
  options.sceneLogFile = log.string();
  options.stateHashFile = hashes.string();
  // The pad comes after the title's menu is up (30 frames); a virtual game
  // controller: the digital pad's down is its button 12, A its button 0.
  std::thread player([&hashes] {
    WaitForFrame(hashes, 50);
    platform::SdlVirtualJoystick pad(platform::kJoystickButtonCount,
                                     platform::VirtualPadKind::kGameController);
    if (!pad.IsPlugged()) return;
    size_t frame = 60;
    WaitForFrame(hashes, frame);
    for (int button : {12, 0}) {
      pad.SetButton(button, true);
      WaitForFrame(hashes, frame += 8);
      pad.SetButton(button, false);
      WaitForFrame(hashes, frame += 8);
    }
    // Unplugged at the end of its scope, while the game still runs.
  });
  const int status = RunGameProgram(options);
  player.join();
  platform::Backend::Install(nullptr);
  fs::current_path(start);
  ASSERT_EQ(status, 0);

  std::ifstream in(log);
  const std::string scenes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(scenes.find(" created 9004"), std::string::npos) << scenes;
  EXPECT_EQ(scenes.find(" created 1001"), std::string::npos) << scenes;
  fs::remove(log);
  fs::remove(hashes);
}

}  // namespace

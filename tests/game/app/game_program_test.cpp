/*
 * Runs RunGameProgram end to end on a headless backend with a virtual clock, each test in its own
 * scratch data folder that holds empty definition lists and a save file. Test scenes registered
 * for the title kind stand in for the title. They paint a colour per frame, keep each update's
 * input in static vectors, and inject keys or move headless pads from their updates, so tests can
 * check what input, display mode and screenshots each frame saw. A hook collects message boxes
 * instead of showing them. TearDown unregisters the title factory, removes hook and backend and
 * deletes the folder, so later tests see none of it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/app/entry.h"
#include "game/frame/frame_buffer.h"
#include "game/app/game_app.h"
#include "game/frame/services.h"
#include "game/scene/scene.h"
#include "game/scene/scene_catalogue.h"
#include "platform/backend.h"
#include "platform/file.h"
#include "platform/headless/headless_pads.h"
#include "platform/headless/headless_window_system.h"
#include "platform/message_box.h"

namespace {

namespace fs = std::filesystem;

// A title stand-in: paints a colour that changes with its frame counter and
// keeps the input it was given.
class PaintingScene : public CScene {
 public:
  // These are static so the test can read them after RunGameProgram has destroyed the scene; SetUp
  // clears them before each test.
  static std::vector<InputRecord> inputs;
  static int updates;
  int Initialize() override { return 0; }
  int Release() override { return 0; }
  // The frame counter goes into the first pixel's low bits, so each frame's picture differs from
  // the one before.
  int Draw() override {
    uint32_t* pixels = GetFrameBuffer()->Pixels();
    pixels[0] = 0xFF000000u | GetFrameCounter();
    return 0;
  }
  // Each update keeps its input and advances the frame counter that Draw paints and the subclasses
  // switch on.
  int Update(bool, const InputRecord& input) override {
    inputs.push_back(input);
    ++updates;
    SetFrameCounter(GetFrameCounter() + 1);
    return 0;
  }
};
std::vector<InputRecord> PaintingScene::inputs;
int PaintingScene::updates = 0;

// Makes a PaintingScene and ignores the catalogue entry.
CScene* MakePaintingScene(const SceneCatalogueEntry&) { return new PaintingScene; }

class GameProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startDir = fs::current_path();
    // The folder name joins gtest's random seed and the test's name, so every test gets its own
    // folder.
    dir = fs::temp_directory_path() / ("halvo_program_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    // The data files the application reads at start: empty definition
    // lists, and save data that asks for a window.
    for (const char* list : {"Image/DefineImage.txt", "Sound/DefineSound.txt",
                             "Sprite/DefineSprite.txt", "Motion/DefineMotion.txt"})
      WriteDataFile(list, "");
    WriteDataFile("DataE/SaveData.dat", kWindowedSaveData);
    platform::HeadlessOptions headless;
    headless.virtualClock = true;
    // The headless backend runs on a virtual clock rather than the real one.
    platform::Backend::Install(platform::CreateHeadlessBackend(headless));
    // Boxes are collected and answered with OK, so none blocks the run and tests can check their
    // text.
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      boxes.push_back(box);
      return static_cast<int>(platform::kIdOk);
    });
    options.headless = true;
    options.fast = true;
    options.dataDir = dir.string();
    PaintingScene::inputs.clear();
    PaintingScene::updates = 0;
  }
  void TearDown() override {
    // Unregistering keeps a test scene registered here from reaching later tests.
    UnregisterSceneFactory(SceneKind::Title);
    platform::SetMessageBoxHook(nullptr);
    platform::Backend::Install(nullptr);
    // The working directory is put back before the folder is removed, since a run may leave it
    // elsewhere.
    fs::current_path(startDir);
    fs::remove_all(dir);
  }

  // The length 13 is given explicitly; built from the literal alone, the string would stop at the
  // first NUL after "sd".
  static inline const std::string kWindowedSaveData{"sd\0\0\0\0\0\0\0\0\0\0\0", 13};

  void WriteDataFile(const std::string& name, const std::string& bytes) {
    fs::create_directories((dir / name).parent_path());
    // Parent folders are made first so nested names like DataE/SaveData.dat work; an earlier file
    // of the same name is truncated.
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string ReadDataFile(const std::string& name) const {
    // A missing file reads as an empty string.
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path startDir;
  fs::path dir;
  RunOptions options;
  std::vector<platform::MessageBoxRequest> boxes;
};

TEST_F(GameProgramTest, QuitOnTheTitleMenuEndsTheGameBeforeTheFrameLimit) {
  // No factory is registered here, so the title is the program's own scene; these are its empty
  // object, image and sound lists.
  for (const char* list : {"DataD/Title_ObjectSetting.txt", "DataD/Title_ImageLoad.txt",
                           "DataD/Title_SoundLoad.txt"})
    WriteDataFile(list, "");
  // 40 quiet frames, then up (to quit) and confirm, each pressed and released.
  std::string records(40 * 8, '\0');
  // A record is 8 bytes: held, changed, pressed and released as little-endian 16-bit words. A
  // press sets the bit in held, changed and pressed; a release sets it in changed and released
  // with nothing held. That gives 40 + 2 × 2 = 44 records.
  for (unsigned char bit : {0x01, 0x10}) {
    const char down[8] = {static_cast<char>(bit), 0, static_cast<char>(bit), 0,
                          static_cast<char>(bit), 0, 0, 0};
    const char up[8] = {0, 0, static_cast<char>(bit), 0, 0, 0, static_cast<char>(bit), 0};
    records.append(down, 8).append(up, 8);
  }
  WriteDataFile("input.bin", records);
  options.inputFile = (dir / "input.bin").string();
  options.frameLimit = 400;
  // A screenshot request pairs a frame number with a file; frame 120 comes before the quit takes
  // effect, frame 300 after it.
  options.screenshots.push_back({120, (dir / "leaving.png").string()});
  options.screenshots.push_back({300, (dir / "after.png").string()});
  // The picture of frame 300 is never drawn: the run says so in its status.
  EXPECT_EQ(RunGameProgram(options), 3);
  // (Without pictures the digits and labels are reported missing.)
  for (const platform::MessageBoxRequest& box : boxes)
    EXPECT_EQ(box.textUtf8.find("シーン"), std::string::npos) << box.textUtf8;
  EXPECT_TRUE(fs::exists(dir / "leaving.png"));
  EXPECT_FALSE(fs::exists(dir / "after.png"));
  // Quitting leaves the save data exactly as SetUp wrote it.
  EXPECT_EQ(ReadDataFile("DataE/SaveData.dat"), kWindowedSaveData);
}

TEST_F(GameProgramTest, RunsTheStartSceneForTheFrameLimitWithReplacedInput) {
  RegisterSceneFactory(SceneKind::Title, &MakePaintingScene);
  const fs::path input = dir / "input.bin";
  {
    std::ofstream out(input, std::ios::binary);
    const unsigned char records[] = {0x10, 0, 0x10, 0, 0x10, 0, 0, 0,   // confirm pressed
                                     0x10, 0, 0, 0, 0, 0, 0, 0,         // held
                                     0, 0, 0x10, 0, 0, 0, 0x10, 0};     // released
    out.write(reinterpret_cast<const char*>(records), sizeof records);
  }
  options.frameLimit = 6;
  options.inputFile = input.string();
  // Frame 4's picture is saved as a PNG; the check below asks only that the file exists and is not
  // empty.
  options.screenshots.push_back({4, (dir / "shot.png").string()});
  EXPECT_EQ(RunGameProgram(options), 0);
  EXPECT_TRUE(boxes.empty());

  // The first update step initialises the scene; the other five update it.
  EXPECT_EQ(PaintingScene::updates, 5);
  ASSERT_EQ(PaintingScene::inputs.size(), 5u);
  // The first record goes to the initialising step, so update 1 sees the held-only record and
  // update 2 the release.
  EXPECT_EQ(PaintingScene::inputs[0].held, 0x10);   // frame 2's record
  EXPECT_EQ(PaintingScene::inputs[1].released, 0x10);
  EXPECT_EQ(PaintingScene::inputs[2].held, 0);      // after the end: no input
  EXPECT_TRUE(fs::exists(dir / "shot.png"));
  EXPECT_GT(fs::file_size(dir / "shot.png"), 0u);
}

// Presses F7 on its second update and notes the display's width on every
// update after it.
class FullScreenProbeScene : public PaintingScene {
 public:
  static std::vector<uint32_t> widths;
  int Update(bool uncovered, const InputRecord& input) override {
    // The cast holds because SetUp installs the headless backend.
    auto& windows = static_cast<platform::HeadlessWindowSystem&>(platform::Backend::Get().Windows());
    widths.push_back(windows.CurrentDisplayMode().width);
    if (GetFrameCounter() == 1) windows.InjectKeyDown(118);
    return PaintingScene::Update(uncovered, input);
  }
};
std::vector<uint32_t> FullScreenProbeScene::widths;

TEST_F(GameProgramTest, F7SwitchesToFullScreenAtTheEndOfTheNextPass) {
  RegisterSceneFactory(SceneKind::Title, [](const SceneCatalogueEntry&) -> CScene* {
    return new FullScreenProbeScene;
  });
  FullScreenProbeScene::widths.clear();
  options.frameLimit = 6;
  EXPECT_EQ(RunGameProgram(options), 0);
  const auto& widths = FullScreenProbeScene::widths;
  // Six frames give one initialising step and five updates, hence five widths.
  ASSERT_EQ(widths.size(), 5u);
  // The windowed save data keeps the display in the headless desktop mode until the key takes
  // effect.
  EXPECT_EQ(widths[0], platform::HeadlessWindowSystem::kDesktopMode.width);
  EXPECT_EQ(widths[1], platform::HeadlessWindowSystem::kDesktopMode.width);
  // The key is handled while the game thread waits on the window thread in
  // the next pass; that pass ends by applying full screen.
  EXPECT_EQ(widths[3], 640u);
  EXPECT_EQ(widths[4], 640u);
}

TEST_F(GameProgramTest, FullscreenOptionStartsInFullScreen) {
  RegisterSceneFactory(SceneKind::Title, [](const SceneCatalogueEntry&) -> CScene* {
    return new FullScreenProbeScene;
  });
  FullScreenProbeScene::widths.clear();
  options.frameLimit = 3;
  // The command-line override wins over the windowed save data from SetUp; by the second update
  // the display is 640 wide.
  options.windowMode = WindowModeOverride::kFullScreen;
  EXPECT_EQ(RunGameProgram(options), 0);
  ASSERT_GE(FullScreenProbeScene::widths.size(), 2u);
  EXPECT_EQ(FullScreenProbeScene::widths[1], 640u);
}

TEST_F(GameProgramTest, WithoutSaveDataTheGameStartsFullScreenAndWritesTheDefaults) {
  RegisterSceneFactory(SceneKind::Title, [](const SceneCatalogueEntry&) -> CScene* {
    return new FullScreenProbeScene;
  });
  FullScreenProbeScene::widths.clear();
  // Without a save file the run uses its defaults, starts full screen and writes the file. The
  // written bytes differ from kWindowedSaveData only in the last byte.
  fs::remove(dir / "DataE" / "SaveData.dat");
  options.frameLimit = 3;
  EXPECT_EQ(RunGameProgram(options), 0);
  EXPECT_TRUE(boxes.empty());
  ASSERT_GE(FullScreenProbeScene::widths.size(), 2u);
  EXPECT_EQ(FullScreenProbeScene::widths[1], 640u);
  EXPECT_EQ(ReadDataFile("DataE/SaveData.dat"),
            std::string("sd\0\0\0\0\0\0\0\0\0\0\1", 13));
}

TEST_F(GameProgramTest, TheSaveDataIsWrittenBackAsRead) {
  const std::string saved("sd\1\0\x10\x27\0\0\0\0\0\0\0", 13);
  // Bytes past the first 13 are dropped on write-back, so the file read back is exactly the 13
  // saved bytes.
  WriteDataFile("DataE/SaveData.dat", saved + "trailing bytes");
  RegisterSceneFactory(SceneKind::Title, &MakePaintingScene);
  options.frameLimit = 2;
  EXPECT_EQ(RunGameProgram(options), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ReadDataFile("DataE/SaveData.dat"), saved);
}

// Moves a headless pad from its updates: right, then the first button, then
// the hat up, then nothing.
class JoystickDrivingScene : public PaintingScene {
 public:
  // Points at a pad owned by the test body; it is set back to null before that pad goes out of
  // scope.
  static platform::HeadlessPad* pad;
  int Update(bool uncovered, const InputRecord& input) override {
    switch (GetFrameCounter()) {
      case 0: pad->SetAxis(platform::JoystickAxis::kX, 32767); break;
      case 1: pad->SetButton(0, true); break;
      case 2: pad->SetAxis(platform::JoystickAxis::kX, 0); break;
      case 3: pad->SetButton(0, false); pad->SetHat(platform::kHatUp); break;
      case 4: pad->SetHat(platform::kHatCentred); break;
      default: break;
    }
    return PaintingScene::Update(uncovered, input);
  }
};
platform::HeadlessPad* JoystickDrivingScene::pad = nullptr;

TEST_F(GameProgramTest, AVirtualJoystickRunAndItsRecordedInputGiveTheSameRecords) {
  std::vector<InputRecord> fromJoystick;
  {
    platform::HeadlessPad pad;
    // A HeadlessPad counts as plugged in from construction, before the run starts.
    ASSERT_TRUE(pad.IsPlugged());
    JoystickDrivingScene::pad = &pad;
    RegisterSceneFactory(SceneKind::Title, [](const SceneCatalogueEntry&) -> CScene* {
      return new JoystickDrivingScene;
    });
    options.frameLimit = 8;
    ASSERT_EQ(RunGameProgram(options), 0);
    fromJoystick = PaintingScene::inputs;
    JoystickDrivingScene::pad = nullptr;
  }
  ASSERT_EQ(fromJoystick.size(), 7u);
  uint16_t allHeld = 0;
  for (const InputRecord& r : fromJoystick) allHeld |= r.held;
  // Across the run the stick, button 0 and the hat show up only as right, confirm and up.
  EXPECT_EQ(allHeld, (1 << kButtonUp) | (1 << kButtonRight) | (1 << kButtonConfirm));

  // The same records, one per logical frame, with the first frame's (read
  // before the scene was initialised) in front.
  fs::current_path(startDir);
  const fs::path input = dir / "recorded.bin";
  {
    std::ofstream out(input, std::ios::binary);
    // frames(1) starts the file with one default-constructed InputRecord, in the slot of the
    // record that goes to the initialising step.
    std::vector<InputRecord> frames(1);
    frames.insert(frames.end(), fromJoystick.begin(), fromJoystick.end());
    for (const InputRecord& r : frames) {
      const uint16_t words[4] = {r.held, r.changed, r.pressed, r.released};
      for (uint16_t w : words) {
        // Each word is written low byte first, the byte order of the input file's records.
        const char bytes[2] = {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
        out.write(bytes, 2);
      }
    }
  }
  RegisterSceneFactory(SceneKind::Title, &MakePaintingScene);
  PaintingScene::inputs.clear();
  PaintingScene::updates = 0;
  options.inputFile = input.string();
  // The replay must give each update the same four words that the joystick run produced.
  ASSERT_EQ(RunGameProgram(options), 0);
  ASSERT_EQ(PaintingScene::inputs.size(), fromJoystick.size());
  for (size_t i = 0; i < fromJoystick.size(); ++i) {
    EXPECT_EQ(PaintingScene::inputs[i].held, fromJoystick[i].held) << i;
    EXPECT_EQ(PaintingScene::inputs[i].changed, fromJoystick[i].changed) << i;
    EXPECT_EQ(PaintingScene::inputs[i].pressed, fromJoystick[i].pressed) << i;
    EXPECT_EQ(PaintingScene::inputs[i].released, fromJoystick[i].released) << i;
  }
}

// Presses the screenshot key (F12) on its third update, twice in a row
// the second time as a repeat, which saves nothing more.
class ScreenshotKeyScene : public PaintingScene {
 public:
  int Update(bool uncovered, const InputRecord& input) override {
    auto& windows =
        static_cast<platform::HeadlessWindowSystem&>(platform::Backend::Get().Windows());
    if (GetFrameCounter() == 2) {
      windows.InjectKeyDown(0x7B);
      windows.InjectKeyDown(0x7B, /*repeat=*/true);
    }
    return PaintingScene::Update(uncovered, input);
  }
};

TEST_F(GameProgramTest, TheScreenshotKeySavesTheFrameAsTheScreenshotOptionDoes) {
  RegisterSceneFactory(SceneKind::Title, [](const SceneCatalogueEntry&) -> CScene* {
    return new ScreenshotKeyScene;
  });
  RunSettings settings;
  // Screenshots taken with the key go to this folder, which is given through RunSettings rather
  // than RunOptions.
  settings.screenshotFolder = (dir / "shots").string();
  options.frameLimit = 8;
  // The key goes down during the pass after frame 3's drawing; the picture
  // it saves is the next one drawn, frame 4's.
  for (int frame = 3; frame <= 6; ++frame)
    options.screenshots.push_back({static_cast<uint64_t>(frame),
                                   (dir / ("option" + std::to_string(frame) + ".png")).string()});
  ASSERT_EQ(RunGameProgram(options, settings), 0);
  std::vector<fs::path> saved;
  // The folder must hold exactly one file: the repeat saves nothing.
  for (const auto& entry : fs::directory_iterator(dir / "shots")) saved.push_back(entry.path());
  ASSERT_EQ(saved.size(), 1u);
  const std::string name = saved[0].filename().string();
  ASSERT_EQ(name.rfind("halvo-", 0), 0u) << name;
  const size_t f = name.rfind("-f");
  ASSERT_NE(f, std::string::npos) << name;
  // std::stoi reads the digits after "-f" and stops at the extension.
  const int frame = std::stoi(name.substr(f + 2));
  ASSERT_GE(frame, 3) << name;
  ASSERT_LE(frame, 6) << name;
  auto bytes = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The key's picture must match, byte for byte, the option's picture of the same frame.
  EXPECT_EQ(bytes(saved[0]), bytes(dir / ("option" + std::to_string(frame) + ".png")));
  const auto& windows =
      static_cast<platform::HeadlessWindowSystem&>(platform::Backend::Get().Windows());
  // The run reports the saved file's name through the window system's note.
  EXPECT_EQ(windows.LastNote(), "Screenshot saved: " + name);
}

// Plugs a pad in on its fifth update (none was there at the start), then
// holds its hat down and lets go.
class HotPlugScene : public PaintingScene {
 public:
  // The pad is made on update 4, so none exists when the run starts; the test resets it after the
  // run.
  static std::unique_ptr<platform::HeadlessPad> pad;
  int Update(bool uncovered, const InputRecord& input) override {
    switch (GetFrameCounter()) {
      case 4: pad = std::make_unique<platform::HeadlessPad>(); break;
      case 5: pad->SetHat(platform::kHatDown); pad->SetButton(0, true); break;
      case 7: pad->Unplug(); break;
      default: break;
    }
    return PaintingScene::Update(uncovered, input);
  }
};
std::unique_ptr<platform::HeadlessPad> HotPlugScene::pad;

TEST_F(GameProgramTest, APadPluggedInWhileRunningGetsTheKeyAssignment) {
  RegisterSceneFactory(SceneKind::Title, [](const SceneCatalogueEntry&) -> CScene* {
    return new HotPlugScene;
  });
  options.frameLimit = 11;
  ASSERT_EQ(RunGameProgram(options), 0);
  HotPlugScene::pad.reset();
  const auto& inputs = PaintingScene::inputs;
  // Eleven frames give ten inputs. Inputs 0 to 5 see nothing, because the pad is made on update 4
  // and moved only on update 5.
  ASSERT_EQ(inputs.size(), 10u);
  for (size_t i = 0; i <= 5; ++i) EXPECT_EQ(inputs[i].held, 0) << i;
  // Set on update 5, read from the next frame's input on.
  EXPECT_EQ(inputs[6].held, (1 << kButtonDown) | (1 << kButtonConfirm));
  EXPECT_EQ(inputs[7].held, (1 << kButtonDown) | (1 << kButtonConfirm));
  // Unplugging on update 7 shows in the next input as a release of both bits; after that nothing
  // is held.
  EXPECT_EQ(inputs[8].released, (1 << kButtonDown) | (1 << kButtonConfirm));
  EXPECT_EQ(inputs[9].held, 0);
}

TEST_F(GameProgramTest, AMissingInputFileFailsBeforeAnythingRuns) {
  options.inputFile = (dir / "missing.bin").string();
  // Status 1 and no message box: a missing input file stops the run at the start.
  EXPECT_EQ(RunGameProgram(options), 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(GameProgramTest, AMissingDataFolderFails) {
  // A data folder that does not exist also gives status 1.
  options.dataDir = (dir / "nope").string();
  EXPECT_EQ(RunGameProgram(options), 1);
}

}  // namespace

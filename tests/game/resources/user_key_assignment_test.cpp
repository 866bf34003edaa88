// CUserKeyAssignment: defaults, the user key file, and the bindings Apply
// and BindFixedDefaults leave in the key table, read back through the
// headless backend with pads plugged in by the test.
#include "game/resources/user_key_assignment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/joystick_manager.h"
#include "engine/input/key_table.h"
#include "platform/backend.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/headless/headless_pads.h"
#include "platform/message_box.h"

namespace {

namespace fs = std::filesystem;

// Load and Save take this backslash path, while WriteFile and ReadFile reach the same file as
// dir/DataE/UserKey.dat, so each test relies on the platform file layer resolving it against the
// working directory set in SetUp.
constexpr const char* kPath = "DataE\\UserKey.dat";
// These are the twelve keyboard slot values that a fresh record holds and that RestoreDefaults
// puts back; Apply binds slot k to logical button 4 + k, so these end up on buttons 4 to 15.
const std::vector<uint8_t> kDefaultKeys = {44, 45, 46, 47, 30, 31, 32, 33, 29, 157, 15, 1};
// Slot k defaults to joystick input 4 + k, the same input that BindFixedDefaults binds to button 4
// + k whatever the record holds.
const std::vector<uint8_t> kDefaultInputs = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Copies the fixed-size array into a vector so EXPECT_EQ compares all twelve slots at once and
// prints both sides on failure.
std::vector<uint8_t> Keys(const CUserKeyAssignment& a) {
  return {std::begin(a.keyboardKeys), std::end(a.keyboardKeys)};
}
std::vector<uint8_t> Inputs(const CUserKeyAssignment& a) {
  return {std::begin(a.joystickInputs), std::end(a.joystickInputs)};
}

// A folder of its own as the working directory, with DataE in it, and
// every message box kept.
class UserKeyTest : public ::testing::Test {
 protected:
  // The folder is made and entered before FlushPathCache is called, so path lookups done
  // afterwards start from this test's folder.
  void SetUp() override {
    startDir = fs::current_path();
    // The test name keeps each test's folder apart, and remove_all clears whatever a run that
    // stopped early left under that name.
    dir = fs::temp_directory_path() /
          ("halvo_userkey_" + std::string(::testing::UnitTest::GetInstance()
                                              ->current_test_info()
                                              ->name()));
    fs::remove_all(dir);
    fs::create_directories(dir / "DataE");
    fs::current_path(dir);
    platform::FlushPathCache();
    platform::Backend::Install(platform::CreateHeadlessBackend({}));
    // Every box is recorded and answered with OK, so no dialog waits for a user and tests can
    // check the count, text, caption and style.
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      boxes.push_back(box);
      return static_cast<int>(platform::kIdOk);
    });
  }
  // The pad and the devices opened on the headless backend go before the backend is uninstalled,
  // and the start directory is restored before the folder, which is the current directory until
  // then, is removed.
  void TearDown() override {
    manager.Close();
    pad.reset();
    platform::SetMessageBoxHook(nullptr);
    platform::Backend::Install(nullptr);
    fs::current_path(startDir);
    fs::remove_all(dir);
  }

  // The default ofstream mode truncates, so a file left by an earlier write is replaced rather
  // than overlaid.
  void WriteFile(const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir / "DataE" / "UserKey.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // A missing file gives an empty vector, since the failed stream yields no characters.
  std::vector<uint8_t> ReadFile() {
    std::ifstream in(dir / "DataE" / "UserKey.dat", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Opens the devices (with a virtual pad when asked) and a key table
  // attached to the record.
  void OpenInput(bool withPad) {
    // The pad is created before Open so it is present when the manager opens its devices; without
    // it Open finds no joystick.
    if (withPad) {
      pad = std::make_unique<platform::HeadlessPad>();
      ASSERT_TRUE(pad->IsPlugged());
    }
    ASSERT_EQ(manager.Open(1000, 100), kJoyStickOpened);
    table = manager.CreateKeyTable();
    ASSERT_NE(table, nullptr);
    // Apply and BindFixedDefaults write their bindings into the table attached here, so OpenInput
    // must run before either is called.
    keys.SetKeyTable(table);
  }
  // Keyboard and joysticks are read first so the record reflects the state just set on the pad;
  // held, changed, pressed and released are worked out against the previous call, as the play test
  // traces.
  InputRecord Frame() {
    manager.ReadKeyboard();
    manager.PollJoysticks();
    InputRecord record;
    table->BuildInputRecord(&record);
    return record;
  }
  // The bindings of a button, first first, as (device, input) pairs.
  std::vector<std::pair<int, int>> Bindings(int button) const {
    // The list is walked from its head, so the vector keeps the table's own order; after Apply and
    // BindFixedDefaults the joystick binding comes before the keyboard one.
    std::vector<std::pair<int, int>> list;
    for (const CKeyBinding* b = table->GetBindings(button); b; b = b->next)
      list.emplace_back(b->device, b->input);
    return list;
  }

  fs::path startDir, dir;
  std::vector<platform::MessageBoxRequest> boxes;
  std::unique_ptr<platform::HeadlessPad> pad;
  JoyStickManager manager;
  CKeyTable* table = nullptr;
  CUserKeyAssignment keys;
};

// RestoreDefaults resets both arrays: the changed keyboard slot and the zeroed joystick slot
// alike.
TEST_F(UserKeyTest, StartsWithTheDefaults) {
  EXPECT_EQ(Keys(keys), kDefaultKeys);
  EXPECT_EQ(Inputs(keys), kDefaultInputs);
  keys.keyboardKeys[3] = 99;
  keys.joystickInputs[11] = 0;
  keys.RestoreDefaults();
  EXPECT_EQ(Keys(keys), kDefaultKeys);
  EXPECT_EQ(Inputs(keys), kDefaultInputs);
}

// result is what Load returns: 1 when there is no file or the type tag cannot be read or does not
// match, and 0 otherwise, including for a file that holds only the tag.
struct LoadCase {
  const char* name;
  std::vector<uint8_t> bytes;  // empty: no file at all
  int result;
  const char* message;  // shown after the path, or null for no message
  std::vector<uint8_t> keys, inputs;
};

std::vector<uint8_t> Numbered(uint8_t first, size_t count) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(first + i));
  return bytes;
}
// Builds the two-byte tag followed by payload bytes numbered from 100; FileOf(24) is 26 bytes,
// giving keys 100 to 111 and inputs 112 to 123.
std::vector<uint8_t> FileOf(size_t payload) {
  std::vector<uint8_t> bytes = {'k', 'a'};
  const std::vector<uint8_t> rest = Numbered(100, payload);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}
// Takes the first from bytes of head and the rest of tail from the same position on;
// Spliced(Numbered(100, 5), kDefaultKeys, 5) gives 100 to 104 followed by the default keys of
// slots 5 to 11. Both vectors must hold at least from bytes.
std::vector<uint8_t> Spliced(const std::vector<uint8_t>& head, const std::vector<uint8_t>& tail,
                             size_t from) {
  std::vector<uint8_t> all(head.begin(), head.begin() + static_cast<ptrdiff_t>(from));
  all.insert(all.end(), tail.begin() + static_cast<ptrdiff_t>(from), tail.end());
  return all;
}

// Load fills the keyboard slots and then the joystick slots from the bytes after the tag, and
// slots it does not reach keep their defaults. Fifteen fills all twelve keys and inputs 0 to 2
// with 112, 113 and 114, while inputs 3 to 11 stay 7 to 15. Bytes past the 24th are ignored.
const LoadCase kLoadCases[] = {
    {"NoFile", {}, 1, nullptr, kDefaultKeys, kDefaultInputs},
    {"OneByte", {'k'}, 1, "において、FileTypeの取得に失敗しました。", kDefaultKeys, kDefaultInputs},
    {"WrongType", FileOf(24), 1, nullptr, kDefaultKeys, kDefaultInputs},  // patched below
    {"TypeOnly", {'k', 'a'}, 0, nullptr, kDefaultKeys, kDefaultInputs},
    {"FiveBytes", FileOf(5), 0, nullptr, Spliced(Numbered(100, 5), kDefaultKeys, 5),
     kDefaultInputs},
    {"Fifteen", FileOf(15), 0, nullptr, Numbered(100, 12),
     Spliced(Numbered(112, 3), kDefaultInputs, 3)},
    {"Whole", FileOf(24), 0, nullptr, Numbered(100, 12), Numbered(112, 12)},
    {"LongerThanNeeded", FileOf(40), 0, nullptr, Numbered(100, 12), Numbered(112, 12)},
};

class UserKeyLoad : public UserKeyTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(UserKeyLoad, ReadsWhatTheFileHolds) {
  LoadCase c = GetParam();
  // WrongType gets a different second tag byte and its message here, so its file keeps the full
  // 26-byte length and only the tag differs.
  if (std::string(c.name) == "WrongType") {
    c.bytes[1] = 'b';
    c.message = "において、FileTypeの照合に失敗しました。";
  }
  // An empty byte list means no file at all, not an empty file, so nothing is written.
  if (!c.bytes.empty()) WriteFile(c.bytes);
  EXPECT_EQ(keys.Load(kPath), c.result);
  EXPECT_EQ(Keys(keys), c.keys);
  EXPECT_EQ(Inputs(keys), c.inputs);
  if (c.message == nullptr) {
    EXPECT_TRUE(boxes.empty());
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    // The message is the path converted to UTF-8 followed by the case's text, shown with an error
    // icon and an OK button.
    EXPECT_EQ(boxes[0].textUtf8, platform::AnsiToUtf8(kPath) + c.message);
    EXPECT_EQ(boxes[0].captionUtf8, "Error");
    EXPECT_EQ(boxes[0].style, platform::kMbOk | platform::kMbIconError);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, UserKeyLoad, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& c) { return std::string(c.param.name); });

// Values 200 + k and 35 - k differ from the defaults of their own array, so a slot written to the
// wrong place shows up.
TEST_F(UserKeyTest, SaveWritesTwentySixBytesThatLoadBack) {
  for (int k = 0; k < kUserKeySlotCount; ++k) {
    keys.keyboardKeys[k] = static_cast<uint8_t>(200 + k);
    keys.joystickInputs[k] = static_cast<uint8_t>(35 - k);
  }
  EXPECT_EQ(keys.Save(kPath), 0);
  EXPECT_TRUE(boxes.empty());
  // The expected file is the tag, then the twelve keys, then the twelve inputs: 26 bytes in all.
  std::vector<uint8_t> expected = {'k', 'a'};
  expected.insert(expected.end(), std::begin(keys.keyboardKeys), std::end(keys.keyboardKeys));
  expected.insert(expected.end(), std::begin(keys.joystickInputs),
                  std::end(keys.joystickInputs));
  EXPECT_EQ(ReadFile(), expected);

  // Saving over a longer file leaves exactly the record.
  WriteFile(FileOf(40));
  EXPECT_EQ(keys.Save(kPath), 0);
  EXPECT_EQ(ReadFile(), expected);

  CUserKeyAssignment loaded;
  EXPECT_EQ(loaded.Load(kPath), 0);
  EXPECT_EQ(Keys(loaded), Keys(keys));
  EXPECT_EQ(Inputs(loaded), Inputs(keys));
}

// Save reports the failed open and then the failed write, each message starting with the path and
// captioned differently from Load's, and it returns 0.
TEST_F(UserKeyTest, SaveWhereNoFileCanBeMadeShowsBothMessages) {
  const char* path = "NoSuchFolder\\UserKey.dat";
  EXPECT_EQ(keys.Save(path), 0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].textUtf8, platform::AnsiToUtf8(path) + "を開けませんでした。");
  EXPECT_EQ(boxes[0].captionUtf8, "エラー");
  EXPECT_EQ(boxes[1].textUtf8, platform::AnsiToUtf8(path) + "において書き込みエラー");
  EXPECT_EQ(boxes[1].captionUtf8, "エラー");
}

// With no joystick, Apply returns 1, removes the stale joystick binding and leaves each button
// with one keyboard binding on device 0.
TEST_F(UserKeyTest, WithoutJoystickApplyBindsOnlyTheKeyboard) {
  OpenInput(false);
  ASSERT_EQ(JoyStickManager::GetJoystickCount(), 0);
  table->AddBinding(kButtonConfirm, 1, 20);  // stale, must go
  EXPECT_EQ(keys.Apply(), 1);
  // The four direction buttons get these fixed keys whatever the record holds; the record's slots
  // map to buttons 4 and up.
  const uint8_t arrows[4] = {200, 208, 203, 205};
  for (int button = 0; button < 4; ++button)
    EXPECT_EQ(Bindings(button), (std::vector<std::pair<int, int>>{{0, arrows[button]}}));
  for (int k = 0; k < kUserKeySlotCount; ++k)
    EXPECT_EQ(Bindings(4 + k), (std::vector<std::pair<int, int>>{{0, kDefaultKeys[k]}}));
}

// With a pad, Apply returns 0 and puts the joystick binding, device 1, ahead of the keyboard one;
// the direction buttons take joystick inputs 0 to 3, and slot 0 takes its record values 9 and 57.
TEST_F(UserKeyTest, WithAJoystickApplyAddsTheFirstJoystick) {
  OpenInput(true);
  keys.keyboardKeys[0] = 57;
  keys.joystickInputs[0] = 9;
  EXPECT_EQ(keys.Apply(), 0);
  EXPECT_EQ(Bindings(kButtonUp), (std::vector<std::pair<int, int>>{{1, 0}, {0, 200}}));
  EXPECT_EQ(Bindings(kButtonRight), (std::vector<std::pair<int, int>>{{1, 3}, {0, 205}}));
  EXPECT_EQ(Bindings(kButtonConfirm), (std::vector<std::pair<int, int>>{{1, 9}, {0, 57}}));

  // Joystick input 9 is button 5: it presses logical button 4 now.
  pad->SetButton(5, true);
  InputRecord r = Frame();
  EXPECT_EQ(r.held & (1u << kButtonConfirm), 1u << kButtonConfirm);
  EXPECT_EQ(r.pressed & (1u << kButtonConfirm), 1u << kButtonConfirm);
  pad->SetButton(5, false);
  // Pad button 0 is input 4, the default that Apply replaced with 9, so confirm shows as released
  // rather than held.
  pad->SetButton(0, true);
  r = Frame();
  EXPECT_EQ(r.held & (1u << kButtonConfirm), 0u) << "button 0 is no longer bound to it";
  EXPECT_EQ(r.released & (1u << kButtonConfirm), 1u << kButtonConfirm);
}

// Unlike Apply, BindFixedDefaults ignores the record: slot 2 keeps 90 and 30, but its button gets
// input 6 and the default key. It returns 0 and binds joystick inputs even with no joystick open.
TEST_F(UserKeyTest, BindFixedDefaultsLeavesTheRecordAndBindsInputIToButtonI) {
  OpenInput(false);  // even without a joystick
  keys.keyboardKeys[2] = 90;
  keys.joystickInputs[2] = 30;
  EXPECT_EQ(keys.BindFixedDefaults(), 0);
  EXPECT_EQ(keys.keyboardKeys[2], 90);
  EXPECT_EQ(keys.joystickInputs[2], 30);
  EXPECT_EQ(Bindings(kButtonUp), (std::vector<std::pair<int, int>>{{1, 0}, {0, 200}}));
  for (int k = 0; k < kUserKeySlotCount; ++k)
    EXPECT_EQ(Bindings(4 + k),
              (std::vector<std::pair<int, int>>{{1, 4 + k}, {0, kDefaultKeys[k]}}));
}

// A short play on a virtual pad gives exactly the records a file for
// --input would hold for the same play.
TEST_F(UserKeyTest, VirtualPadPlayGivesTheExpectedRecords) {
  OpenInput(true);
  ASSERT_EQ(keys.Apply(), 0);
  struct Step {
    uint8_t hat;
    int button;  // -1: none
    InputRecord expected;
  };
  // The expected records list held, changed, pressed and released, in that order.
  constexpr uint16_t up = 1u << kButtonUp, left = 1u << kButtonLeft;
  constexpr uint16_t confirm = 1u << kButtonConfirm, pause = 1u << kButtonPause;
  // changed is held xor the previous held, pressed is changed and held, and released is changed
  // and not held. In the fifth step held goes from up|left|confirm to left|pause, so changed is
  // up|confirm|pause, pressed is pause and released is up|confirm. Pad button 11 is input 15, slot
  // 11's default, hence pause.
  const Step play[] = {
      {platform::kHatCentred, -1, {0, 0, 0, 0}},
      {platform::kHatUp, -1, {up, up, up, 0}},
      {platform::kHatUp, 0, {up | confirm, confirm, confirm, 0}},
      {platform::kHatUp | platform::kHatLeft, 0, {up | left | confirm, left, left, 0}},
      {platform::kHatLeft, 11, {left | pause, up | confirm | pause, pause, up | confirm}},
      {platform::kHatCentred, -1, {0, left | pause, 0, left | pause}},
  };
  for (const Step& step : play) {
    pad->SetHat(step.hat);
    // Every button is set each step, so one pressed in an earlier step is let go unless it is
    // named again.
    for (int b = 0; b < 12; ++b) pad->SetButton(b, b == step.button);
    const InputRecord r = Frame();
    EXPECT_EQ(r.held, step.expected.held);
    EXPECT_EQ(r.changed, step.expected.changed);
    EXPECT_EQ(r.pressed, step.expected.pressed);
    EXPECT_EQ(r.released, step.expected.released);
  }
}

}  // namespace

// The desktop keyboard: SDL scancodes as DirectInput key codes, and the
// key state the window thread's pump keeps for the game thread.
#include "platform/sdl/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/backend.h"
#include "platform/window_system.h"

namespace {

using platform::DirectInputKeyOf;

// One expected mapping: the scancode, and the byte that DirectInputKeyOf must return for it, which
// is also the key's index in the keyboard state.
struct KeyCase {
  SDL_Scancode scancode;
  uint8_t key;
};

// Every key the game binds by default, and the arrows.
const KeyCase kDefaultKeys[] = {
    {SDL_SCANCODE_Z, 44},      {SDL_SCANCODE_X, 45},     {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},      {SDL_SCANCODE_A, 30},     {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},      {SDL_SCANCODE_F, 33},     {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_TAB, 15},   {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_UP, 200},    {SDL_SCANCODE_DOWN, 208}, {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},
};

TEST(SdlKeyCodes, DefaultKeysHaveTheirDirectInputNumbers) {
  for (const KeyCase& c : kDefaultKeys)
    EXPECT_EQ(DirectInputKeyOf(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
}

// owner remembers which key first got each code, so a failed emplace names both keys that share
// one.
TEST(SdlKeyCodes, EveryKeyOfAFullKeyboardHasItsOwnCode) {
  std::map<uint8_t, std::string> owner;
  // Two names SDL keeps for one physical key each.
  const std::set<int> aliases = {SDL_SCANCODE_NONUSHASH, SDL_SCANCODE_AUDIOMUTE};
  auto check = [&](int scancode) {
    const std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    const uint8_t key = DirectInputKeyOf(scancode);
    EXPECT_NE(key, 0) << name;
    // A zero code has already failed above; recording it would make every later unmapped key fail
    // again as a duplicate. Aliases are checked for a nonzero code but never claim one.
    if (key == 0 || aliases.count(scancode)) return;
    EXPECT_TRUE(owner.emplace(key, name).second) << name << " and " << owner[key];
  };
  // Letters through the keypad's full stop, the non-US backslash, the
  // application key, and the eight modifiers.
  for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_KP_PERIOD; ++s) check(s);
  check(SDL_SCANCODE_NONUSBACKSLASH);
  check(SDL_SCANCODE_APPLICATION);
  check(SDL_SCANCODE_KP_EQUALS);
  for (int s = SDL_SCANCODE_INTERNATIONAL1; s <= SDL_SCANCODE_INTERNATIONAL5; ++s) check(s);
  for (int s = SDL_SCANCODE_LCTRL; s <= SDL_SCANCODE_RGUI; ++s) check(s);
  // The alias must give backslash's code rather than a code of its own.
  EXPECT_EQ(DirectInputKeyOf(SDL_SCANCODE_NONUSHASH), DirectInputKeyOf(SDL_SCANCODE_BACKSLASH));
  EXPECT_EQ(DirectInputKeyOf(SDL_SCANCODE_UNKNOWN), 0);
  // Scancodes outside SDL's range, below zero or at SDL_NUM_SCANCODES, give 0 like the unknown
  // key.
  EXPECT_EQ(DirectInputKeyOf(-1), 0);
  EXPECT_EQ(DirectInputKeyOf(SDL_NUM_SCANCODES), 0);
}

// The recorded key state is kept by free functions outside the fixture, so it is released before
// and after each test; a key left down would otherwise show in the next test.
class SdlKeyboardState : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ReleaseAllKeyboardKeys();
    // Starting from kInputNoDevice, the assert passes only if CreateKeyboard wrote kInputOk.
    int32_t result = platform::kInputNoDevice;
    keyboard = devices.CreateKeyboard(&result);
    ASSERT_EQ(result, platform::kInputOk);
    // GetState reports kInputOk only while acquired; after Unacquire it gives kInputNotAcquired.
    keyboard->Acquire();
  }
  void TearDown() override { platform::ReleaseAllKeyboardKeys(); }

  // Reads the whole state array and returns one key's byte, indexed by the DirectInput code, e.g.
  // 203 for Left.
  uint8_t Byte(uint8_t key) {
    uint8_t state[platform::kKeyboardStateSize];
    EXPECT_EQ(keyboard->GetState(state), platform::kInputOk);
    return state[key];
  }

  platform::SdlInputDevices devices;
  std::unique_ptr<platform::KeyboardDevice> keyboard;
};

TEST_F(SdlKeyboardState, KeysGoDownAndUpAsReported) {
  platform::RecordKeyboardKey(SDL_SCANCODE_LEFT, true);
  // A second down for a key already down keeps it down; it does not toggle.
  platform::RecordKeyboardKey(SDL_SCANCODE_LEFT, true);  // a repeat
  EXPECT_EQ(Byte(203), platform::kKeyDownByte);
  platform::RecordKeyboardKey(SDL_SCANCODE_RCTRL, true);
  platform::RecordKeyboardKey(SDL_SCANCODE_LEFT, false);
  EXPECT_EQ(Byte(203), 0);
  EXPECT_EQ(Byte(157), platform::kKeyDownByte);
  EXPECT_EQ(Byte(29), 0) << "left and right Ctrl are different keys";

  keyboard->Unacquire();
  uint8_t state[platform::kKeyboardStateSize];
  EXPECT_EQ(keyboard->GetState(state), platform::kInputNotAcquired);
  // Right Ctrl is still recorded as down, yet the unacquired read leaves 0 in its byte.
  EXPECT_EQ(state[157], 0);
}

// The window thread's pump records the keys of SDL's events.
TEST_F(SdlKeyboardState, ThePumpFeedsTheState) {
  std::string error;
  std::unique_ptr<platform::Backend> backend = platform::CreateSdlBackend(&error);
  // Without a display no backend can be made, so the test is skipped rather than failed.
  if (!backend) GTEST_SKIP() << error;
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  key.key.keysym.scancode = SDL_SCANCODE_Z;
  key.key.keysym.sym = SDLK_z;
  SDL_PushEvent(&key);
  platform::WindowMessage message;
  while (backend->Windows().PeekMessage(&message)) backend->Windows().DispatchMessage(message);
  // The state is indexed by scancode: Z's code, 44, is down after the pump dispatched the event.
  EXPECT_EQ(Byte(44), platform::kKeyDownByte);

  // The same event is pushed again as a release.
  key.type = SDL_KEYUP;
  key.key.state = SDL_RELEASED;
  SDL_PushEvent(&key);
  while (backend->Windows().PeekMessage(&message)) backend->Windows().DispatchMessage(message);
  EXPECT_EQ(Byte(44), 0);
}

}  // namespace

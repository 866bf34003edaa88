// The desktop backend's joysticks: SDL's joystick path, driven through
// SDL's virtual pads.
#include "platform/sdl/sdl_input.h"
#include "platform/sdl_virtual/sdl_virtual_joystick.h"
#include "tests/platform/joystick_source_cases.h"

namespace platform {
namespace {

struct SdlVirtualPads {
  using Devices = SdlInputDevices;
  using Pad = SdlVirtualJoystick;
};
INSTANTIATE_TYPED_TEST_SUITE_P(Sdl, JoystickSourceTest, SdlVirtualPads);

}  // namespace
}  // namespace platform

// A pad SDL knows as a game controller reads through its mapping, so the
// key table's buttons come out whatever the pad's own numbering.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

class SdlControllerMapping : public ::testing::Test {
 protected:
  void TearDown() override {
    device.reset();
    devices.reset();
  }
  void OpenLast() {
    ASSERT_EQ(devices->Open(), kInputOk);
    const std::vector<JoystickId> ids = devices->EnumerateJoysticks();
    ASSERT_FALSE(ids.empty());
    int32_t result = kInputNoDevice;
    device = devices->CreateJoystick(ids.back(), &result);
    ASSERT_NE(device, nullptr);
    for (JoystickAxis axis : {JoystickAxis::kX, JoystickAxis::kY}) {
      ASSERT_EQ(device->SetAxisRange(axis, 1000), kInputOk);
      ASSERT_EQ(device->SetDeadZone(axis, 100), kInputOk);
    }
    ASSERT_EQ(device->Acquire(), kInputOk);
  }
  JoystickState Read() {
    JoystickState state;
    EXPECT_EQ(device->Poll(), kInputOk);
    EXPECT_EQ(device->GetState(&state), kInputOk);
    return state;
  }
  std::unique_ptr<SdlInputDevices> devices = std::make_unique<SdlInputDevices>();
  std::unique_ptr<JoystickDevice> device;
};

TEST_F(SdlControllerMapping, KnownControllerButtonsBecomeTheGameButtons) {
  SdlVirtualJoystick pad(kJoystickButtonCount, VirtualPadKind::kGameController);
  ASSERT_TRUE(pad.IsPlugged());
  OpenLast();
  // The virtual controller's own numbers: back 4, start 6, left shoulder 9,
  // digital pad down 12.
  struct Case {
    int raw;
    int game;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{9, 4}, Case{10, 5},
                       Case{7, 8}, Case{8, 9}, Case{4, 10}, Case{6, 11}}) {
    pad.SetButton(c.raw, true);
    const JoystickState state = Read();
    for (int b = 0; b < kJoystickButtonCount; ++b)
      EXPECT_EQ(state.buttons[b], b == c.game ? 1 : 0) << "raw " << c.raw << " game " << b;
    pad.SetButton(c.raw, false);
  }
  pad.SetButton(12, true);
  EXPECT_EQ(Read().y, 1000);
  pad.SetButton(12, false);
  pad.SetAxis(JoystickAxis::kX, -32768);
  EXPECT_EQ(Read().x, -1000);
}

TEST_F(SdlControllerMapping, TheMappingFileMakesAPlainPadAController) {
  SdlVirtualJoystick pad;
  ASSERT_TRUE(pad.IsPlugged());
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  char guid[64];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(SDL_NumJoysticks() - 1), guid, sizeof guid);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  // Mapping databases leave out the check sum of the pad's name (bytes 2
  // and 3 of the GUID), as the community files do.
  for (int i = 4; i < 8; ++i) guid[i] = '0';
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "halvo_test_gamecontrollerdb.txt";
  {
    std::ofstream out(file);
    out << "# swapped faces\n"
        << guid << ",Test Pad,a:b3,b:b2,start:b0,leftx:a0,lefty:a1,platform:Linux,\n";
  }
  devices = std::make_unique<SdlInputDevices>(file.string());
  OpenLast();
  pad.SetButton(3, true);
  EXPECT_EQ(Read().buttons[0], 1);
  pad.SetButton(3, false);
  pad.SetButton(0, true);
  const JoystickState state = Read();
  EXPECT_EQ(state.buttons[11], 1);
  EXPECT_EQ(state.buttons[0], 0);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace platform

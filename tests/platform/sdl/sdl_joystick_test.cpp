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

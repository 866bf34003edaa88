// SDL events as window messages: keys and window notices.
#include "platform/sdl/sdl_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using platform::WindowHandle;
using platform::WindowMessage;
namespace msg = platform::msg;
namespace vk = platform::vk;

// An SDL keycode paired with the desktop virtual-key code it must become.
struct KeyCase {
  SDL_Keycode sdl;
  uintptr_t virtualKey;
};

class VirtualKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(VirtualKeys, MatchTheDesktopCodes) {
  EXPECT_EQ(platform::VirtualKeyOf(GetParam().sdl), GetParam().virtualKey);
}

// Left and right modifier keys share one code, letters map to their uppercase character, and
// keypad Enter maps to Return.
INSTANTIATE_TEST_SUITE_P(
    Keys, VirtualKeys,
    ::testing::Values(KeyCase{SDLK_F1, vk::kF1}, KeyCase{SDLK_F7, 118}, KeyCase{SDLK_F12, vk::kF12},
                      KeyCase{SDLK_a, 'A'}, KeyCase{SDLK_z, 'Z'}, KeyCase{SDLK_0, '0'},
                      KeyCase{SDLK_9, '9'}, KeyCase{SDLK_LEFT, vk::kLeft},
                      KeyCase{SDLK_UP, vk::kUp}, KeyCase{SDLK_RIGHT, vk::kRight},
                      KeyCase{SDLK_DOWN, vk::kDown}, KeyCase{SDLK_RETURN, vk::kReturn},
                      KeyCase{SDLK_KP_ENTER, vk::kReturn}, KeyCase{SDLK_ESCAPE, vk::kEscape},
                      KeyCase{SDLK_SPACE, vk::kSpace}, KeyCase{SDLK_LSHIFT, vk::kShift},
                      KeyCase{SDLK_RSHIFT, vk::kShift}, KeyCase{SDLK_LCTRL, vk::kControl},
                      KeyCase{SDLK_RCTRL, vk::kControl}, KeyCase{SDLK_LALT, vk::kMenu},
                      KeyCase{SDLK_RALT, vk::kMenu}, KeyCase{SDLK_TAB, vk::kTab},
                      KeyCase{SDLK_BACKSPACE, vk::kBack}, KeyCase{SDLK_INSERT, vk::kInsert},
                      KeyCase{SDLK_DELETE, vk::kDelete}, KeyCase{SDLK_HOME, vk::kHome},
                      KeyCase{SDLK_END, vk::kEnd}, KeyCase{SDLK_PAGEUP, vk::kPrior},
                      KeyCase{SDLK_PAGEDOWN, vk::kNext}, KeyCase{SDLK_PAUSE, vk::kPause},
                      // Keys the game has no code for give none.
                      KeyCase{SDLK_F13, 0}, KeyCase{SDLK_CAPSLOCK, 0}, KeyCase{SDLK_UNKNOWN, 0}));

class EventTranslation : public ::testing::Test {
 protected:
  // Two windows of ours with SDL ids 7 and 8; other ids are not ours.
  WindowHandle first_ = reinterpret_cast<WindowHandle>(0x1000);
  WindowHandle second_ = reinterpret_cast<WindowHandle>(0x2000);

  // The lookup maps SDL window ids 7 and 8 to the two handles and any other id to null. The list
  // gives the windows that events without a window, such as quit, are sent to.
  std::vector<WindowMessage> Translate(const SDL_Event& event) {
    return platform::TranslateEvent(event,
                                    [this](uint32_t id) -> WindowHandle {
                                      return id == 7 ? first_ : id == 8 ? second_ : nullptr;
                                    },
                                    {first_, second_});
  }

  // Starts from a zeroed event so fields the translation might read are never garbage.
  static SDL_Event Key(Uint32 type, SDL_Keycode key, Uint32 windowId, bool repeat) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = windowId;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    return event;
  }

  static SDL_Event Window(Uint8 what, Uint32 windowId, Sint32 data1 = 0, Sint32 data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.windowID = windowId;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
  }
};

TEST_F(EventTranslation, KeysGoToTheirWindowAndRepeatsAreMarked) {
  auto messages = Translate(Key(SDL_KEYDOWN, SDLK_F7, 8, false));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].window, second_);
  EXPECT_EQ(messages[0].message, msg::kKeyDown);
  EXPECT_EQ(messages[0].wParam, 118u);
  // Bit 30 of lParam marks a key that was already down; a first press leaves it clear.
  EXPECT_EQ(messages[0].lParam & (intptr_t{1} << 30), 0);

  messages = Translate(Key(SDL_KEYDOWN, SDLK_x, 7, true));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, msg::kKeyDown);
  // The lowercase x keycode becomes the uppercase character code.
  EXPECT_EQ(messages[0].wParam, static_cast<uintptr_t>('X'));
  EXPECT_NE(messages[0].lParam & (intptr_t{1} << 30), 0) << "a repeat was already down";

  messages = Translate(Key(SDL_KEYUP, SDLK_x, 7, false));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, msg::kKeyUp);

  // A key with no code gives no message, and so does a window id the lookup does not know.
  EXPECT_TRUE(Translate(Key(SDL_KEYDOWN, SDLK_CAPSLOCK, 7, false)).empty());
  EXPECT_TRUE(Translate(Key(SDL_KEYDOWN, SDLK_a, 99, false)).empty()) << "not our window";
}

struct WindowEventCase {
  const char* name;
  Uint8 event;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

class WindowEvents : public EventTranslation,
                     public ::testing::WithParamInterface<WindowEventCase> {};

TEST_P(WindowEvents, BecomeTheirMessage) {
  // data1 30 and data2 40 matter only to the Moved case, which packs them as (40 << 16) | 30.
  const auto messages = Translate(Window(GetParam().event, 7, 30, 40));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].window, first_);
  EXPECT_EQ(messages[0].message, GetParam().message);
  EXPECT_EQ(messages[0].wParam, GetParam().wParam);
  EXPECT_EQ(messages[0].lParam, GetParam().lParam);
}

INSTANTIATE_TEST_SUITE_P(
    Sdl, WindowEvents,
    ::testing::Values(WindowEventCase{"Shown", SDL_WINDOWEVENT_SHOWN, msg::kPaint, 0, 0},
                      WindowEventCase{"Exposed", SDL_WINDOWEVENT_EXPOSED, msg::kPaint, 0, 0},
                      WindowEventCase{"FocusGained", SDL_WINDOWEVENT_FOCUS_GAINED, msg::kActivate,
                                      platform::kWaActive, 0},
                      // Lost to some other program: lParam 0.
                      WindowEventCase{"FocusLost", SDL_WINDOWEVENT_FOCUS_LOST, msg::kActivate,
                                      platform::kWaInactive, 0},
                      WindowEventCase{"Moved", SDL_WINDOWEVENT_MOVED, msg::kMove, 0,
                                      (40 << 16) | 30},
                      WindowEventCase{"Close", SDL_WINDOWEVENT_CLOSE, msg::kSysCommand,
                                      platform::syscmd::kClose, 0},
                      WindowEventCase{"Enter", SDL_WINDOWEVENT_ENTER, msg::kSetCursor, 0x1000,
                                      platform::kHitClient}),
    [](const auto& param) { return std::string(param.param.name); });

// Quit names no window, so one close command goes to each listed window, in list order.
TEST_F(EventTranslation, QuitAsksEveryWindowToClose) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  const auto messages = Translate(quit);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].window, first_);
  EXPECT_EQ(messages[1].window, second_);
  for (const WindowMessage& m : messages) {
    EXPECT_EQ(m.message, msg::kSysCommand);
    EXPECT_EQ(m.wParam, platform::syscmd::kClose);
  }
}

TEST_F(EventTranslation, MovesOffTheLeftOrTopKeepTheirSign) {
  const auto messages = Translate(Window(SDL_WINDOWEVENT_MOVED, 7, -5, -6));
  ASSERT_EQ(messages.size(), 1u);
  // lParam holds two 16-bit halves. Reading each half as int16 recovers -5 and -6, which an
  // unsigned read would turn into large positive numbers.
  const auto packed = static_cast<uint32_t>(messages[0].lParam);
  EXPECT_EQ(static_cast<int16_t>(packed & 0xFFFF), -5);
  EXPECT_EQ(static_cast<int16_t>(packed >> 16), -6);
}

}  // namespace

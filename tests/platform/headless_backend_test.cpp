// The headless backend: its clocks and its message boxes.
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/window_system.h"

namespace {

// With the virtual clock, time stands still between reads and moves by exactly what SleepMs asks:
// 16 + 1 makes 17.
TEST(HeadlessBackend, VirtualClockMovesOnlyWhenTheGameSleeps) {
  auto backend = platform::CreateHeadlessBackend({.virtualClock = true});
  ASSERT_NE(backend, nullptr);
  EXPECT_STREQ(backend->Name(), "headless");
  platform::Clock& clock = backend->GetClock();
  const uint32_t start = clock.NowMs();
  EXPECT_EQ(clock.NowMs(), start);
  clock.SleepMs(16);
  clock.SleepMs(1);
  EXPECT_EQ(clock.NowMs(), start + 17);
}

// Without the option the backend uses the real clock, and its window system reports a
// 1024-pixel-wide screen.
TEST(HeadlessBackend, RealClockByDefault) {
  auto backend = platform::CreateHeadlessBackend({});
  EXPECT_NE(dynamic_cast<platform::RealClock*>(&backend->GetClock()), nullptr);
  EXPECT_EQ(backend->Windows().GetMetrics().screenWidth, 1024);
}

// A message box style and the answer expected for it.
struct BoxCase {
  uint32_t style;
  int answer;
};

class HeadlessMessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(HeadlessMessageBox, PrintsOneLineAndGivesUpOrGoesOn) {
  auto backend = platform::CreateHeadlessBackend({});
  platform::MessageBoxRequest request;
  request.captionUtf8 = "エラー";
  request.textUtf8 = "ファイルが見つかりません";
  request.style = GetParam().style;
  // gtest's stderr capture takes the single line the box prints: caption, colon, text.
  testing::internal::CaptureStderr();
  const int answer = backend->ShowMessageBox(request);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, GetParam().answer);
  EXPECT_EQ(printed, "エラー: ファイルが見つかりません\n");
}

// Each style gives up: OK answers OK, yes/no answers No, and yes/no/cancel answers Cancel.
INSTANTIATE_TEST_SUITE_P(
    Styles, HeadlessMessageBox,
    ::testing::Values(BoxCase{platform::kMbOk | platform::kMbIconError, platform::kIdOk},
                      BoxCase{platform::kMbYesNo | platform::kMbIconQuestion, platform::kIdNo},
                      BoxCase{platform::kMbYesNoCancel, platform::kIdCancel}));

}  // namespace

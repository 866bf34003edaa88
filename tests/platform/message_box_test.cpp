/*
 * Tests how ShowMessageBox chooses who answers. A hook set with SetMessageBoxHook comes first,
 * then an installed Backend; with neither, the default answer for the style is returned and the
 * box is printed as one stderr line. Text and caption arrive in the engine's encoding and reach
 * the hook or backend as UTF-8. Hook and backend are process-wide, so the fixture clears both
 * around every test. The last tests check that Backend::Install owns and destroys what it
 * replaces, and that Get aborts when nothing is installed.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform {
namespace {

// Text "文法エラー" and caption "エラー" as the engine keeps them.
const char kAnsiText[] = "\x95\xB6\x96\x40\x83\x47\x83\x89\x81\x5B";
const char kAnsiCaption[] = "\x83\x47\x83\x89\x81\x5B";

// Records the last request and counts calls, and always returns the answer it was built with. It
// reports its destruction through the flag pointer when that is non-null.
class RecordingBackend final : public Backend {
 public:
  RecordingBackend(int answer, bool* destroyed) : answer_(answer), destroyed_(destroyed) {}
  ~RecordingBackend() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }
  const char* Name() const override { return "recording"; }
  Clock& GetClock() override { return clock_; }
  // Aborts, since these tests never reach window code.
  WindowSystem& Windows() override { std::abort(); }
  int ShowMessageBox(const MessageBoxRequest& request) override {
    last = request;
    ++shown;
    return answer_;
  }

  MessageBoxRequest last;
  int shown = 0;

 private:
  int answer_;
  bool* destroyed_;
  VirtualClock clock_;
};

// No backend and no hook unless a test sets them.
class MessageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    Backend::Install(nullptr);
    // An empty function object removes any hook.
    SetMessageBoxHook({});
  }
  void TearDown() override {
    Backend::Install(nullptr);
    SetMessageBoxHook({});
  }
};

TEST_F(MessageBoxTest, HookGetsUtf8TextAndCaption) {
  MessageBoxRequest seen;
  SetMessageBoxHook([&](const MessageBoxRequest& request) {
    seen = request;
    return static_cast<int>(kIdYes);
  });
  // The hook's return value becomes ShowMessageBox's, and the style is passed through unchanged.
  EXPECT_EQ(ShowMessageBox(kAnsiText, kAnsiCaption, kMbYesNo | kMbIconQuestion), kIdYes);
  EXPECT_EQ(seen.textUtf8, "文法エラー");
  EXPECT_EQ(seen.captionUtf8, "エラー");
  EXPECT_EQ(seen.style, static_cast<uint32_t>(kMbYesNo | kMbIconQuestion));
}

TEST_F(MessageBoxTest, HookComesBeforeTheBackend) {
  auto backend = std::make_unique<RecordingBackend>(kIdYes, nullptr);
  RecordingBackend* installed = backend.get();
  Backend::Install(std::move(backend));
  SetMessageBoxHook([](const MessageBoxRequest&) { return static_cast<int>(kIdCancel); });
  EXPECT_EQ(ShowMessageBox("a", "b", kMbYesNoCancel), kIdCancel);
  // While the hook is set, the backend is never asked.
  EXPECT_EQ(installed->shown, 0);

  // Once the hook is removed, the backend answers and also receives UTF-8 text and caption.
  SetMessageBoxHook({});
  EXPECT_EQ(ShowMessageBox(kAnsiText, kAnsiCaption, kMbYesNoCancel), kIdYes);
  EXPECT_EQ(installed->shown, 1);
  EXPECT_EQ(installed->last.textUtf8, "文法エラー");
  EXPECT_EQ(installed->last.captionUtf8, "エラー");
}

struct DefaultAnswerCase {
  uint32_t style;
  int answer;
};

TEST_F(MessageBoxTest, NobodyToAskGivesTheDefaultAnswerAndALine) {
  // Icon bits do not change the default: OK boxes answer Ok, yes/no answers No, and yes/no/cancel
  // answers Cancel.
  const DefaultAnswerCase cases[] = {
      {kMbOk, kIdOk},
      {kMbOk | kMbIconError, kIdOk},
      {kMbYesNo | kMbIconQuestion, kIdNo},
      {kMbYesNoCancel | kMbIconWarning, kIdCancel},
  };
  for (const DefaultAnswerCase& c : cases) {
    EXPECT_EQ(DefaultMessageBoxAnswer(c.style), c.answer) << c.style;
    testing::internal::CaptureStderr();
    const int answer = ShowMessageBox(kAnsiText, kAnsiCaption, c.style);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer) << c.style;
    // The printed line is the caption, a colon, then the text.
    EXPECT_EQ(printed, "エラー: 文法エラー\n");
  }
}

TEST_F(MessageBoxTest, PrintedBoxStaysOnOneLine) {
  testing::internal::CaptureStderr();
  // CRLF and LF each become a single space, and a null caption prints as nothing before the colon.
  ShowMessageBox("first\r\nsecond\nthird", nullptr, kMbOk);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), ": first second third\n");
}

TEST_F(MessageBoxTest, InstallReplacesAndDestroysBackends) {
  EXPECT_FALSE(Backend::IsInstalled());
  bool firstDestroyed = false;
  bool secondDestroyed = false;
  Backend::Install(std::make_unique<RecordingBackend>(kIdOk, &firstDestroyed));
  ASSERT_TRUE(Backend::IsInstalled());
  EXPECT_STREQ(Backend::Get().Name(), "recording");

  Backend::Install(std::make_unique<RecordingBackend>(kIdOk, &secondDestroyed));
  // Installing a second backend destroys the first; installing null destroys the current one and
  // leaves none.
  EXPECT_TRUE(firstDestroyed);
  EXPECT_FALSE(secondDestroyed);
  Backend::Install(nullptr);
  EXPECT_TRUE(secondDestroyed);
  EXPECT_FALSE(Backend::IsInstalled());
}

TEST_F(MessageBoxTest, GetWithoutABackendAborts) {
  // Get with no backend terminates with a message matching this pattern.
  EXPECT_DEATH(Backend::Get(), "no platform backend");
}

}  // namespace
}  // namespace platform

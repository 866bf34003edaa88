// The backend for tests and unattended runs: no desktop, optionally a clock
// that only moves when the game sleeps, message boxes answered at once.
#include <cstdio>
#include <memory>

#include "platform/backend.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_input.h"
#include "platform/headless/headless_window_system.h"

namespace platform {
namespace {

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(const HeadlessOptions& options) {
    if (options.virtualClock) {
      clock_ = std::make_unique<VirtualClock>();
    } else {
      clock_ = std::make_unique<RealClock>();
    }
    audio_ = std::make_unique<HeadlessAudioOutput>(*clock_);
  }

  const char* Name() const override { return "headless"; }
  Clock& GetClock() override { return *clock_; }
  WindowSystem& Windows() override { return windows_; }
  InputDevices& Input() override { return input_; }
  AudioOutput& Audio() override { return *audio_; }

  // Nobody is there to answer: the box becomes one line on stderr and gets
  // the answer that gives up or goes on.
  int ShowMessageBox(const MessageBoxRequest& request) override {
    std::fprintf(stderr, "%s: %s\n", request.captionUtf8.c_str(), request.textUtf8.c_str());
    std::fflush(stderr);
    return DefaultMessageBoxAnswer(request.style);
  }

 private:
  std::unique_ptr<Clock> clock_;
  HeadlessWindowSystem windows_;
  HeadlessInputDevices input_;
  std::unique_ptr<HeadlessAudioOutput> audio_;  // after the clock it runs on
};

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend(const HeadlessOptions& options) {
  return std::make_unique<HeadlessBackend>(options);
}

}  // namespace platform

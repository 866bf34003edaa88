// Ctrl+C and SIGTERM only raise a flag; the game thread polls it and ends
// the game in order. The handlers are one-shot, so a second Ctrl+C ends a
// program that no longer polls at once.
#include "platform/signals.h"

#include <signal.h>

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> gTerminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnTerminationSignal(int) {
  gTerminationRequested.store(true, std::memory_order_relaxed);
}

}  // namespace

void InstallTerminationHandlers() {
  struct sigaction action {};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool TerminationRequested() { return gTerminationRequested.load(std::memory_order_relaxed); }

void RequestTermination() { gTerminationRequested.store(true, std::memory_order_relaxed); }

void ClearTerminationRequest() { gTerminationRequested.store(false, std::memory_order_relaxed); }

}  // namespace platform

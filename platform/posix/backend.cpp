// The one installed backend. Install happens on the main thread before the
// game starts and after it ends; Get may be called from any thread between.
#include "platform/backend.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex gInstallMutex;
std::unique_ptr<Backend> gOwned;  // guarded by gInstallMutex
std::atomic<Backend*> gCurrent{nullptr};

}  // namespace

Backend& Backend::Get() {
  Backend* backend = gCurrent.load(std::memory_order_acquire);
  if (backend == nullptr) {
    std::fputs("halvo: no platform backend is installed\n", stderr);
    std::abort();
  }
  return *backend;
}

bool Backend::IsInstalled() { return gCurrent.load(std::memory_order_acquire) != nullptr; }

void Backend::Install(std::unique_ptr<Backend> backend) {
  std::unique_ptr<Backend> previous;
  {
    std::lock_guard<std::mutex> lock(gInstallMutex);
    gCurrent.store(backend.get(), std::memory_order_release);
    previous = std::exchange(gOwned, std::move(backend));
  }
  // Destroyed outside the lock: a backend's destructor may show a box.
  previous.reset();
}

}  // namespace platform

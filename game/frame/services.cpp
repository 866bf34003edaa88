/*
 * Game code reaches services through one pointer, which starts at an all-null table. Each guard
 * swaps its own copy in and restores the previous one in strict nesting order.
 */
#include "game/frame/services.h"

#include <cstdio>
#include <cstdlib>

namespace {

const GameServices kNoServices{};
// Written while the game thread is not yet running or has ended.
const GameServices* gInstalled = &kNoServices;

}  // namespace

const GameServices& Services() { return *gInstalled; }

ScopedGameServices::ScopedGameServices(const GameServices& services)
    : services_(services), previous_(gInstalled) {
  gInstalled = &services_;
}

ScopedGameServices::~ScopedGameServices() {
  // A guard destroyed while a later one is still installed stops the program.
  if (gInstalled != &services_) {
    std::fputs("halvo: game services uninstalled out of order\n", stderr);
    std::abort();
  }
  gInstalled = previous_;
}

void ReportMissingService(const char* name) {
  std::fprintf(stderr, "halvo: the game service %s is needed but not installed\n", name);
  std::abort();
}

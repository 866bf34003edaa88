#pragma once
// The program's entry steps once the command line is read and a backend is
// installed: library start, working directory, application and window, the
// message loop until the game thread ends, and the shutdown in order.
#include "game/app/command_line.h"
#include "game/app/user_settings.h"

// The process exit status: 0 after a normal run, 1 when initialisation or
// window creation failed or the data folder cannot be used, 3 when the run
// ended without writing every screenshot it was asked for (each missing
// one is named on stderr).
inline constexpr int kExitScreenshotMissing = 3;
int RunGameProgram(const RunOptions& options, const RunSettings& settings = RunSettings{});

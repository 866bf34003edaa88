#pragma once
#include "platform/window_system.h"

// The program's window icon (a small craft on a night sky), drawn in code
// because the program carries no resource files.
platform::IconImage MakeWindowIcon();

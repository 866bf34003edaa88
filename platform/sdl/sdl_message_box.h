#pragma once
// Real modal message boxes through SDL.
#include "platform/message_box.h"

namespace platform {

// Shows the box and returns the button chosen. When SDL cannot show one,
// or the box is closed without a button, the answer is the one that gives
// up or goes on (the line "caption: text" goes to stderr in the first case).
// Call on the window thread.
int ShowSdlMessageBox(const MessageBoxRequest& request);

}  // namespace platform

#pragma once
// Asking the player where to save a file. There is no native save dialog
// here: the desktop's own file chooser program (zenity or kdialog) is run
// when one is installed and a display is there.
#include <functional>
#include <string>

namespace platform {

struct SaveFileRequest {
  std::string titleUtf8;
  std::string filterNameUtf8;   // e.g. "error log file (*.log)"
  std::string filterPattern;    // e.g. "*.log"
  std::string defaultExtension; // added to a chosen name without one
};

enum class SaveFileResult {
  kChosen,       // *nativePath names the file; its folder exists
  kCancelled,    // the player closed the chooser
  kUnavailable,  // no chooser could be shown
};

SaveFileResult ChooseSaveFile(const SaveFileRequest& request, std::string* nativePath);

// Tests replace the chooser; an empty function restores it.
using SaveFileHook = std::function<SaveFileResult(const SaveFileRequest&, std::string*)>;
void SetSaveFileHook(SaveFileHook hook);

}  // namespace platform

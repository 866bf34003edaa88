// The save-file chooser: zenity or kdialog, whichever runs first, started
// with an argument vector (never through a shell) and read from its
// standard output. Exit status 0 is a choice, 1 a cancel, anything else
// (or no such program) means no chooser.
#include "platform/save_dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

// posix_spawnp hands the child this process's environment, so DISPLAY and WAYLAND_DISPLAY reach
// the chooser.
extern char** environ;

namespace platform {
namespace {

std::mutex gHookMutex;
SaveFileHook gHook;  // guarded by gHookMutex

enum class RunResult { kChosen, kCancelled, kFailed };

// Runs one chooser and collects everything it prints on standard output into output, then maps its
// exit: status 1 is a cancel, other nonzero statuses or death by a signal are failures, and status
// 0 counts as a choice only if something other than line ends was printed.
RunResult RunChooser(const std::vector<std::string>& arguments, std::string* output) {
  int ends[2];
  // Both ends close on exec; the child gets its own write end only through the dup2 onto
  // descriptor 1.
  if (pipe2(ends, O_CLOEXEC) != 0) return RunResult::kFailed;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null so the chooser never reads from the game's terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end before reading; otherwise read would never see end of file,
  // because the parent itself would still hold a writer.
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    return RunResult::kFailed;
  }

  char buffer[1024];
  for (;;) {
    const ssize_t got = read(ends[0], buffer, sizeof(buffer));
    // An interrupted read is retried; 0 (end of file) or any other error ends the loop.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output->append(buffer, static_cast<size_t>(got));
  }
  close(ends[0]);
  int status = 0;
  // Retried on EINTR so the child is always reaped before its status is read.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return RunResult::kFailed;
  if (WEXITSTATUS(status) == 1) return RunResult::kCancelled;
  if (WEXITSTATUS(status) != 0) return RunResult::kFailed;
  while (!output->empty() && (output->back() == '\n' || output->back() == '\r')) output->pop_back();
  // Output of only "\n" trims to empty and counts as a failure, so the next chooser is tried.
  return output->empty() ? RunResult::kFailed : RunResult::kChosen;
}

// The working folder with a trailing slash, where kdialog starts; empty if getcwd fails, for
// example on a path longer than the buffer.
std::string StartFolder() {
  char path[4096];
  return getcwd(path, sizeof(path)) != nullptr ? std::string(path) + "/" : std::string();
}

// The order here is the order tried: zenity first, then kdialog. The two programs take the filter
// as "name | pattern" and "pattern|name" respectively.
std::vector<std::vector<std::string>> Choosers(const SaveFileRequest& request) {
  return {
      {"zenity", "--file-selection", "--save", "--confirm-overwrite",
       "--title=" + request.titleUtf8,
       "--file-filter=" + request.filterNameUtf8 + " | " + request.filterPattern},
      {"kdialog", "--title", request.titleUtf8, "--getsavefilename", StartFolder(),
       request.filterPattern + "|" + request.filterNameUtf8},
  };
}

bool FolderExists(const std::string& path) {
  const size_t slash = path.rfind('/');
  // Keeps everything up to and including the last slash: "/home/a/x.sav" tests "/home/a/", "/x"
  // tests "/", and a bare name tests ".".
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void AddDefaultExtension(const std::string& extension, std::string* path) {
  if (extension.empty()) return;
  const size_t slash = path->rfind('/');
  const size_t dot = path->rfind('.');
  // An extension is added only when no dot follows the last slash: "/a.b/save" (dot 2, slash 4)
  // becomes "/a.b/save.ext", while "save.dat" stays as it is.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    path->append(".").append(extension);
  }
}

}  // namespace

SaveFileResult ChooseSaveFile(const SaveFileRequest& request, std::string* nativePath) {
  // The hook is copied under the lock and called after it is released, so a hook that calls
  // SetSaveFileHook does not deadlock.
  SaveFileHook hook;
  {
    std::lock_guard<std::mutex> lock(gHookMutex);
    hook = gHook;
  }
  if (hook) return hook(request, nativePath);

  // Without either display variable no chooser is even started.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    return SaveFileResult::kUnavailable;
  }
  // A failure moves on to the next chooser; a cancel or a choice ends the search at once.
  for (const std::vector<std::string>& chooser : Choosers(request)) {
    std::string chosen;
    switch (RunChooser(chooser, &chosen)) {
      case RunResult::kCancelled:
        return SaveFileResult::kCancelled;
      case RunResult::kChosen:
        AddDefaultExtension(request.defaultExtension, &chosen);
        // A name in a folder that does not exist is refused, as a cancel.
        if (!FolderExists(chosen)) return SaveFileResult::kCancelled;
        *nativePath = chosen;
        return SaveFileResult::kChosen;
      case RunResult::kFailed:
        break;
    }
  }
  return SaveFileResult::kUnavailable;
}

// A hook that tests false brings back the external choosers.
void SetSaveFileHook(SaveFileHook hook) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  gHook = std::move(hook);
}

}  // namespace platform

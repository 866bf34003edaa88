/*
 * Runs the halvo-pack binary through the shell with every word single-quoted, sends stdout and
 * stderr to files inside a ScratchFolder, and reads them back into a RunResult. ScratchFolder owns
 * a random temporary folder and deletes it, with everything in it, when destroyed. ExitStatusOf
 * turns the wait status from system() into an exit code.
 */
#pragma once
// Runs halvo-pack in a scratch folder and gathers what it printed.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace pack_test {

struct RunResult {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// A folder of its own for each test, removed afterwards.
class ScratchFolder {
 public:
  // Two random_device draws make up the name, so tests that run side by side get different
  // folders.
  ScratchFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("halvo-pack-test-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Single-quotes a word for a POSIX shell; an embedded quote closes the quoting, adds an escaped
// quote and reopens it, so it's becomes 'it'\''s'.
inline std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shell reports a normal exit in the second byte of the wait status.
inline int ExitStatusOf(int waitStatus) {
  // Nonzero low seven bits mean a signal ended the process, so there is no exit code.
  if (waitStatus == -1 || (waitStatus & 0x7F) != 0) return -1;
  return (waitStatus >> 8) & 0xFF;
}

// Each call overwrites stdout.txt and stderr.txt in the folder; HALVO_PACK_PATH must be defined
// when this header is compiled.
inline RunResult RunPack(const ScratchFolder& folder, const std::vector<std::string>& args) {
  std::string command = Quoted(HALVO_PACK_PATH);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  const std::string outPath = folder.File("stdout.txt");
  const std::string errPath = folder.File("stderr.txt");
  command += " >" + Quoted(outPath) + " 2>" + Quoted(errPath);
  RunResult result;
  result.exitStatus = ExitStatusOf(std::system(command.c_str()));
  result.out = ReadText(outPath);
  result.err = ReadText(errPath);
  return result;
}

}  // namespace pack_test

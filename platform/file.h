#pragma once
// Disk files opened by data paths written the Windows way ("Image\a01.qvi",
// Shift_JIS names). Paths are resolved against the current directory with
// backslashes as separators, names converted to UTF-8 and, when the exact
// path does not exist, each component matched without regard to case.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class SeekOrigin { kBegin = 0, kCurrent = 1, kEnd = 2 };

struct FileOpenMode {
  bool read = false;
  bool write = false;
  bool create = false;      // make a new file, replacing an existing one
  bool shareRead = false;   // advisory only on this platform
  bool shareWrite = false;  // advisory only on this platform
};

class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { Close(); }
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // ansiPath is a code page 932 path; false when the file cannot be opened.
  bool Open(std::string_view ansiPath, const FileOpenMode& mode);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Counts actually transferred; 0 on error or at the end.
  uint32_t Read(void* buffer, uint32_t count);
  uint32_t Write(const void* buffer, uint32_t count);
  uint32_t Length();                                   // low 32 bits
  int64_t Seek(int64_t offset, SeekOrigin origin);     // new position, -1 on error
  int64_t Position();
  bool Truncate();                                     // at the current position
  // A second handle on the same open file; the position is shared.
  FileHandle DuplicateHandle() const;

 private:
  int fd_ = -1;
};

// The native (UTF-8, slash-separated) path a data path names. Components
// that do not exist as written are matched case-insensitively against the
// directory listing; "." and ".." are never matched that way, and nothing
// after a ".." that climbs above the starting directory is. From the first
// component that matches nothing (a file about to be created), the rest is
// kept as written.
std::string ResolvePath(std::string_view ansiPath);
// The full code page 932 path of a data path: the current directory and the
// path as ResolvePath finds it, with slashes as separators whatever the data
// path used. It opens the same file through FileHandle::Open.
std::string FullAnsiPath(std::string_view ansiPath);

bool FileExists(std::string_view ansiPath);
bool RemoveFile(std::string_view ansiPath);
bool CreateDirectory(std::string_view ansiPath);

// The folder of the running program (UTF-8, with a trailing slash).
std::string ProgramDirectory();
// Changes the current directory (UTF-8 native path); false on failure.
bool SetCurrentDirectory(const std::string& nativePath);
std::string CurrentDirectory();

// Forgets the cached directory listings (after files were created elsewhere).
void FlushPathCache();

}  // namespace platform

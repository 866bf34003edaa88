// Disk files behind data paths written the Windows way. The path is turned
// into UTF-8 first (a Shift_JIS trail byte may be 0x5C, so separators are
// only replaced afterwards), then resolved one component at a time with
// case-insensitive matching where the exact name does not exist.
#include "platform/file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/codepage.h"

namespace platform {
namespace {

// ---------------------------------------------------------------------------
// Path conversion and resolution

std::string ToNativeSeparators(std::string_view ansiPath) {
  std::string native = AnsiToUtf8(ansiPath);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

bool Exists(const std::string& nativePath) {
  struct stat info;
  return ::lstat(nativePath.c_str(), &info) == 0;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::string CurrentDirectoryOrEmpty() {
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

// Directory listings by absolute path. A listing may be stale: a match is
// checked against the disk before it is used and a miss reads the listing
// again, so the cache only saves the reads of directories that are visited
// often.
class ListingCache {
 public:
  // The entry of the directory whose name equals name ignoring ASCII case;
  // empty when there is none.
  std::string Match(const std::string& absoluteDirectory, std::string_view name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = listings_.find(absoluteDirectory);
    if (found != listings_.end()) {
      std::string match = FindIn(found->second, name);
      if (!match.empty() && Exists(JoinPath(absoluteDirectory, match))) return match;
    }
    std::vector<std::string>& listing = listings_[absoluteDirectory];
    listing = ReadListing(absoluteDirectory);
    return FindIn(listing, name);
  }

  void Flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapped out rather than cleared, so the memory goes back at once.
    std::unordered_map<std::string, std::vector<std::string>>().swap(listings_);
  }

  static std::string JoinPath(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
  }

 private:
  static std::vector<std::string> ReadListing(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
      std::string_view name(entry->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    // Sorted, so that of several names differing only in case the same one
    // is always chosen.
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string FindIn(const std::vector<std::string>& listing, std::string_view name) {
    for (const std::string& entry : listing) {
      if (EqualsIgnoringAsciiCase(entry, name)) return entry;
    }
    return std::string();
  }

  std::mutex mutex_;
  std::unordered_map<std::string, std::vector<std::string>> listings_;
};

ListingCache& PathCache() {
  static ListingCache cache;
  return cache;
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> components;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

std::string ResolveNative(const std::string& native) {
  if (native.empty() || Exists(native)) return native;

  const bool absolute = native.front() == '/';
  // Listings are cached by absolute directory, so a relative path is looked
  // up under the current directory as it is now.
  const std::string base = absolute ? std::string("/") : CurrentDirectoryOrEmpty();
  if (base.empty()) return native;

  const std::vector<std::string_view> components = SplitComponents(native);
  std::string resolved = absolute ? "/" : "";  // what the caller gets back
  std::string directory = base;                // where the next component lives
  // How deep below the starting directory the path is. "." and ".." are
  // taken literally, and once ".." has climbed above the start (out of the
  // data folder) nothing more is matched: the rest must exist as written.
  int depth = 0;
  bool matching = true;
  for (size_t i = 0; i < components.size(); ++i) {
    std::string_view component = components[i];
    std::string name(component);
    if (component == "..") {
      if (--depth < 0) matching = false;
    } else if (component != ".") {
      ++depth;
    }
    if (matching && component != "." && component != ".." &&
        !Exists(ListingCache::JoinPath(directory, component))) {
      // Only the entries of the directory the component is in are tried.
      name = PathCache().Match(directory, component);
      if (name.empty()) {
        // Nothing by that name: keep the rest as written (a file about to
        // be created, or a path that simply does not exist).
        for (size_t rest = i; rest < components.size(); ++rest) {
          if (!resolved.empty() && resolved.back() != '/') resolved.push_back('/');
          resolved.append(components[rest]);
        }
        if (native.back() == '/') resolved.push_back('/');
        return resolved;
      }
    }
    if (!resolved.empty() && resolved.back() != '/') resolved.push_back('/');
    resolved.append(name);
    directory = ListingCache::JoinPath(directory, name);
  }
  if (native.back() == '/' && !resolved.empty() && resolved.back() != '/') {
    resolved.push_back('/');
  }
  return resolved;
}

int OpenFlags(const FileOpenMode& mode) {
  int flags = O_CLOEXEC;
  if (mode.read && mode.write) {
    flags |= O_RDWR;
  } else if (mode.write) {
    flags |= O_WRONLY;
  } else if (mode.create) {
    // Truncating needs write access even when none was asked for.
    flags |= mode.read ? O_RDWR : O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  if (mode.create) flags |= O_CREAT | O_TRUNC;
  return flags;
}

}  // namespace

// ---------------------------------------------------------------------------
// FileHandle

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool FileHandle::Open(std::string_view ansiPath, const FileOpenMode& mode) {
  Close();
  const std::string path = ResolvePath(ansiPath);
  // The sharing flags have no counterpart here: POSIX files are never
  // locked against other openers, so they are accepted and ignored.
  int fd;
  do {
    fd = ::open(path.c_str(), OpenFlags(mode), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  // A new name in a cached directory listing.
  if (mode.create) FlushPathCache();
  fd_ = fd;
  return true;
}

void FileHandle::Close() {
  if (fd_ >= 0) {
    ::close(fd_);  // never retried: Linux releases the descriptor even on EINTR
    fd_ = -1;
  }
}

uint32_t FileHandle::Read(void* buffer, uint32_t count) {
  if (fd_ < 0) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

uint32_t FileHandle::Write(const void* buffer, uint32_t count) {
  if (fd_ < 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

uint32_t FileHandle::Length() {
  struct stat info;
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(info.st_size) & 0xFFFFFFFFu);
}

int64_t FileHandle::Seek(int64_t offset, SeekOrigin origin) {
  if (fd_ < 0) return -1;
  int whence = SEEK_SET;
  if (origin == SeekOrigin::kCurrent) whence = SEEK_CUR;
  if (origin == SeekOrigin::kEnd) whence = SEEK_END;
  const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return position < 0 ? -1 : static_cast<int64_t>(position);
}

int64_t FileHandle::Position() { return Seek(0, SeekOrigin::kCurrent); }

bool FileHandle::Truncate() {
  const int64_t position = Position();
  if (position < 0) return false;
  int result;
  do {
    result = ::ftruncate(fd_, static_cast<off_t>(position));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

FileHandle FileHandle::DuplicateHandle() const {
  FileHandle copy;
  if (fd_ >= 0) copy.fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  return copy;
}

// ---------------------------------------------------------------------------
// Paths

std::string ResolvePath(std::string_view ansiPath) {
  return ResolveNative(ToNativeSeparators(ansiPath));
}

std::string FullAnsiPath(std::string_view ansiPath) {
  // The resolved names, so that opening the result again needs no matching.
  const std::string native = ResolvePath(ansiPath);
  if (!native.empty() && native.front() == '/') return Utf8ToAnsi(native);
  std::string full = CurrentDirectoryOrEmpty();
  if (native.empty()) return Utf8ToAnsi(full);
  if (full.empty() || full.back() != '/') full.push_back('/');
  full += native;
  return Utf8ToAnsi(full);
}

bool FileExists(std::string_view ansiPath) {
  const std::string path = ResolvePath(ansiPath);
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool RemoveFile(std::string_view ansiPath) {
  const std::string path = ResolvePath(ansiPath);
  const bool removed = ::unlink(path.c_str()) == 0;
  if (removed) FlushPathCache();
  return removed;
}

bool CreateDirectory(std::string_view ansiPath) {
  const std::string path = ResolvePath(ansiPath);
  const bool created = ::mkdir(path.c_str(), 0777) == 0;
  if (created) FlushPathCache();
  return created;
}

std::string ProgramDirectory() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<size_t>(n));
      return path.substr(0, path.rfind('/') + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool SetCurrentDirectory(const std::string& nativePath) { return ::chdir(nativePath.c_str()) == 0; }

std::string CurrentDirectory() { return CurrentDirectoryOrEmpty(); }

void FlushPathCache() { PathCache().Flush(); }

}  // namespace platform

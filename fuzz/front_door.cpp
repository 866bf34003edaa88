/*
 * Sets up process-wide engine state once and gives each fuzz input a fresh working folder, or a
 * memory file over its bytes. StartWithDataFolder ties these together: it runs StartEngine, builds
 * one static DataFolder on the first call and empties it before every return, so each input starts
 * with no files. Writes turn Windows-style data paths into real folders and flush the platform
 * path cache so loaders see the new files. The folder is removed when that static is destroyed at
 * process exit.
 */
#include "fuzz/front_door.h"

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "engine/core/library.h"
#include "engine/media/quvra_tables.h"
#include "platform/backend.h"
#include "platform/file.h"
#include "platform/message_box.h"

namespace fuzz {

void StartEngine() {
  // The static local's initializer runs only on the first call, so later calls do nothing; the
  // returned bool exists only to drive that.
  static const bool started = [] {
    nuvInitializeLibrary();
    InitializeQUVRADecoderTables();
    platform::HeadlessOptions options;
    options.virtualClock = true;
    platform::Backend::Install(platform::CreateHeadlessBackend(options));
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest& box) {
      return platform::DefaultMessageBoxAnswer(box.style);
    });
    return true;
  }();
  (void)started;
}

DataFolder::DataFolder() {
  std::random_device random;
  root_ = std::filesystem::temp_directory_path() /
          ("halvo_fuzz_" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(root_);
  std::filesystem::current_path(root_);
}

DataFolder::~DataFolder() {
  std::error_code ignored;
  // Steps out to the parent before removing the folder, so the current directory is not the one
  // deleted; errors are ignored because this runs at exit.
  std::filesystem::current_path(root_.parent_path(), ignored);
  std::filesystem::remove_all(root_, ignored);
}

void DataFolder::Clear() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(root_, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
  platform::FlushPathCache();
}

void DataFolder::Write(const char* dataPath, const uint8_t* data, size_t size) {
  std::string relative(dataPath);
  // On POSIX a backslash is an ordinary filename character, so "Sprite\\Ship.txt" must become
  // "Sprite/Ship.txt" to get a real Sprite folder.
  for (char& c : relative)
    if (c == '\\') c = '/';
  const std::filesystem::path path = root_ / relative;
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  platform::FlushPathCache();
}

void DataFolder::Write(const char* dataPath, std::string_view text) {
  Write(dataPath, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void DataFolder::WriteSeed(const char* dataPath, const char* seed) {
  // Read once per process: the corpus does not change while it runs.
  static std::map<std::string, std::string> seeds;
  // If the corpus file cannot be opened, the read yields an empty string, which is cached and
  // written like any other seed.
  auto found = seeds.find(seed);
  if (found == seeds.end()) {
    std::ifstream in(std::filesystem::path(HALVO_FUZZ_CORPUS) / seed, std::ios::binary);
    found = seeds.emplace(seed, std::string(std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>())).first;
  }
  Write(dataPath, found->second);
}

DataFolder& StartWithDataFolder() {
  StartEngine();
  static DataFolder folder;
  folder.Clear();
  return folder;
}

MemoryInput::MemoryInput(const uint8_t* data, size_t size) {
  // The memory file only reads: it was opened on a block it does not own.
  file_.Open(const_cast<uint8_t*>(data), static_cast<uint32_t>(size));
}

}  // namespace fuzz

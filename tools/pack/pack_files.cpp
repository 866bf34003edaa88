/*
 * Reads and writes whole host files as byte vectors for the commands. ReadFileBytes first asks
 * InputFileProblem whether the path is a readable regular file, then checks the size and reads the
 * file with one fread. ReadWholeFile and ReadInputFile wrap it as a bool, and ReadInputFile also
 * prints the reason. WriteWholeFile truncates the output and writes it in one call, deleting it
 * when any stream step failed.
 */
#include "pack_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "pack_args.h"

namespace pack {

std::string InputFileProblem(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // Checked before the error code, so a missing path is reported as "no such file" rather than as
  // a system message. status follows links, so a link to a regular file passes.
  if (status.type() == std::filesystem::file_type::not_found) return "no such file";
  if (error) return error.message();
  if (status.type() == std::filesystem::file_type::directory) return "is a directory, not a file";
  if (status.type() != std::filesystem::file_type::regular) return "is not a regular file";
  return "";
}

std::string ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (std::string problem = InputFileProblem(path); !problem.empty()) return problem;
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return error.message();
  // The engine's memory files count bytes in 32 bits.
  if (size >= 0xFFFFFFFFu) return "the file is 4 GiB or larger";
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::strerror(errno);
  bytes->resize(static_cast<size_t>(size));
  // A file that grew after file_size is read only up to the earlier size.
  const size_t got = std::fread(bytes->data(), 1, bytes->size(), file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return "read error";
  // A file that shrank while it was read keeps what was there.
  bytes->resize(got);
  return "";
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  return ReadFileBytes(path, bytes).empty();
}

bool ReadInputFile(const std::string& path, std::vector<uint8_t>* bytes) {
  const std::string problem = ReadFileBytes(path, bytes);
  if (problem.empty()) return true;
  PrintError("cannot read " + path + ": " + problem);
  return false;
}

bool WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
  out.close();
  // close flushes the stream, so a failed flush also counts; the partly written output is removed
  // rather than left truncated.
  if (!out) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace pack

#include "pack_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "pack_args.h"

namespace pack {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad() && bytes->size() < 0xFFFFFFFFu;
}

bool ReadInputFile(const std::string& path, std::vector<uint8_t>* bytes) {
  if (ReadWholeFile(path, bytes)) return true;
  PrintError("cannot read " + path);
  return false;
}

bool WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
  out.close();
  if (!out) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace pack

/*
 * Loads a replay file into memory in one go and hands out its decoded records one per call of
 * NextFrame, in file order; Load resets the read position, so a reload starts again from the first
 * record.
 */
#include "game/app/input_replay.h"

#include <fstream>

std::vector<InputRecord> DecodeInputRecords(const uint8_t* bytes, size_t size) {
  std::vector<InputRecord> records;
  records.reserve(size / 8);
  // The condition stops before a record that would run past size, so, for example, 20 bytes give
  // two records and the last 4 bytes are dropped.
  for (size_t offset = 0; offset + kInputRecordBytes <= size; offset += kInputRecordBytes)
    records.push_back(DecodeInputRecord(bytes + offset));
  return records;
}

bool ReplayInputSource::Load(const std::string& nativePath, std::string* error) {
  std::ifstream in(nativePath, std::ios::binary);
  if (!in) {
    *error = "cannot open input file " + nativePath;
    return false;
  }
  // Read through istream::read, which turns a failing read (a directory,
  // an I/O error) into a state instead of an exception.
  std::vector<uint8_t> bytes;
  char chunk[4096];
  while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0)
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
  if (in.bad()) {
    *error = "cannot read input file " + nativePath;
    return false;
  }
  if (bytes.size() % 8 != 0) {
    *error = "input file " + nativePath + " is not a whole number of 8-byte records";
    return false;
  }
  records_ = DecodeInputRecords(bytes.data(), bytes.size());
  next_ = 0;
  return true;
}

InputRecord ReplayInputSource::NextFrame() {
  if (next_ >= records_.size()) return {};
  return records_[next_++];
}

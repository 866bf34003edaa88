#pragma once
// Where a logical frame's input record comes from when the devices are
// replaced: a file of 8-byte records (held, changed, pressed, released,
// 16-bit little-endian each), one per logical frame; after its end, no input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/input_record.h"

class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual InputRecord NextFrame() = 0;
};

class ReplayInputSource final : public InputSource {
 public:
  // Reads the whole file; false with a reason when it cannot be read or
  // its size is not a multiple of 8.
  bool Load(const std::string& nativePath, std::string* error);
  void SetRecords(std::vector<InputRecord> records) { records_ = std::move(records); }
  InputRecord NextFrame() override;
  size_t FrameCount() const { return records_.size(); }

 private:
  std::vector<InputRecord> records_;
  size_t next_ = 0;
};

// Decodes 8-byte records; a trailing partial record is ignored.
std::vector<InputRecord> DecodeInputRecords(const uint8_t* bytes, size_t size);

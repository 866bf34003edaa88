// The motion list and a motion source, both the input: the list names
// "Motion\Motion.txt" (or any other file) and the motion table compiles it.
#include <cstddef>
#include <cstdint>

#include "fuzz/front_door.h"
#include "game/objects/motion_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::StartWithDataFolder();
  folder.Write(kMotionListPath, data, size);
  folder.Write("Motion\\Motion.txt", data, size);
  CMotionTable table;
  table.Define(kMotionListPath);
  return 0;
}

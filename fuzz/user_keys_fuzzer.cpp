// The user key file, read and applied as the game does at start-up, and
// written back.
#include <cstddef>
#include <cstdint>

#include "fuzz/front_door.h"
#include "game/resources/user_key_assignment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::StartWithDataFolder();
  folder.Write("DataE\\UserKey.dat", data, size);
  CUserKeyAssignment keys;
  keys.Load("DataE\\UserKey.dat");
  keys.Apply();
  keys.Save("DataE\\UserKey.dat");
  return 0;
}

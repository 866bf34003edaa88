// An object type file, read by an object pool as a stage reads its
// families' files.
#include <cstddef>
#include <cstdint>

#include "fuzz/front_door.h"
#include "game/objects/object_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::StartWithDataFolder();
  folder.Write("Object\\Obj_EC.txt", data, size);
  CObjectManager pool;
  pool.LoadTypes("Object\\Obj_EC.txt");
  return 0;
}

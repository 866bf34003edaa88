// The save data file, read as the game reads it at start-up and written
// back.
#include <cstddef>
#include <cstdint>

#include "fuzz/front_door.h"
#include "game/resources/game_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::StartWithDataFolder();
  folder.Write("DataE\\SaveData.dat", data, size);
  CGameParameters parameters;
  parameters.SetDefaults();
  parameters.Load("DataE\\SaveData.dat");
  parameters.Save("DataE\\SaveData.dat");
  return 0;
}

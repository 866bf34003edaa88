// The sound definition file and a load list, both read from the input by
// the sound table, then the sounds of the list loaded (decoded completely,
// or opened as music) and played for one frame step.
#include <cstddef>
#include <cstdint>

#include "fuzz/front_door.h"
#include "game/resources/sound_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::StartWithDataFolder();
  folder.Write(kSoundDefinitionPath, data, size);
  CSoundTable table;
  table.Define(kSoundDefinitionPath);
  table.LoadList(kSoundDefinitionPath);
  for (int32_t id = 0; id < table.GetCount(); ++id) table.Play(id, 0);
  table.FrameStep();
  table.StopAll();
  return 0;
}

// The sound definition file and a load list, both read from the input by
// the sound table, then the sounds of the list loaded (decoded completely,
// or opened as music) and played for one frame step. Besides the input
// itself, the folder holds two real sounds (Sound\Lossless.tuv and
// Sound\Transform.tuv).
#include <cstddef>
#include <cstdint>

#include "fuzz/front_door.h"
#include "game/resources/sound_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::StartWithDataFolder();
  folder.Write(kSoundDefinitionPath, data, size);
  folder.WriteSeed("Sound\\Lossless.tuv", "music_file/lossless_chunks");
  folder.WriteSeed("Sound\\Transform.tuv", "music_file/transform_rewind");
  CSoundTable table;
  table.Define(kSoundDefinitionPath);
  table.LoadList(kSoundDefinitionPath);
  for (int32_t id = 0; id < table.GetCount(); ++id) table.Play(id, 0);
  table.FrameStep();
  table.StopAll();
  return 0;
}

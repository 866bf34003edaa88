// The sprite list and a pattern file, both the input: the list names
// "Sprite\Pattern.txt" (or any other file) and the sprite table reads it.
#include <cstddef>
#include <cstdint>

#include "fuzz/front_door.h"
#include "game/objects/sprite_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::StartWithDataFolder();
  folder.Write(kSpriteListPath, data, size);
  folder.Write("Sprite\\Pattern.txt", data, size);
  CSpriteTable table;
  table.Define(kSpriteListPath);
  // Every pattern's first cells as the objects ask for them.
  for (int32_t id = 0; id < table.GetCount() && id < 64; ++id) {
    for (uint32_t counter = 0; counter < 8; ++counter) {
      table.GetBounds(id, static_cast<int32_t>(counter) - 2, counter * 7);
      table.Draw(id, nullptr, static_cast<int32_t>(counter), counter, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 1, 1, 1);
    }
  }
  return 0;
}

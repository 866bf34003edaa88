// Reads arbitrary bytes as a story scene's setting file through the
// scene's own loader and steps the scene past its event and ending frames.
#include <cstddef>
#include <cstdint>

#include "fuzz/front_door.h"
#include "game/menus/story_scene.h"

namespace {
constexpr int kFrames = 200;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::StartWithDataFolder();
  folder.Write("DataC\\90_Scene.txt", data, size);
  for (const bool finale : {false, true}) {
    CStoryScene* scene = finale ? new CFinaleScene("DataC\\90_Scene.txt")
                                : new CStoryScene("DataC\\90_Scene.txt");
    scene->Initialize();
    for (int frame = 0; frame < kFrames; ++frame) {
      scene->Update(true, InputRecord{});
      scene->Draw();
    }
    delete scene;
  }
  return 0;
}

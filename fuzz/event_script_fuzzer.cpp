// Reads arbitrary bytes as an event script and plays it as an event scene
// does for a few hundred frames, with presses and a held second button, so
// that waits, messages, slots, tweens and the clear commands all run.
#include <cstddef>
#include <cstdint>

#include "fuzz/front_door.h"
#include "game/events/event_scene.h"
#include "game/frame/services.h"
#include "game/objects/motion_table.h"
#include "game/objects/sprite_table.h"
#include "game/resources/game_parameters.h"

namespace {
constexpr int kFrames = 400;
constexpr const char* kEffectTypes =
    "#setobjectmax:8;\r\n#setpatternmax:4;\r\n"
    "#setbase:0,-1,-1,10,0,0,0,0,0,0,0,0,4;\r\n#setparam:0,0,1,1;\r\n"
    "#setbase:3,-1,-1,10,0,0,0,0,0,0,0,0,4;\r\n#setparam:3,20,1,1;\r\n";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::StartWithDataFolder();
  folder.Write("DataC\\01_Script.txt", data, size);
  folder.Write("Object\\Obj_EF.txt", kEffectTypes);
  CGameParameters parameters;
  parameters.SetDefaults();
  parameters.firstClearFlag = 1;
  // Tables never defined: objects run no motion and draw no sprite.
  CMotionTable motions;
  CSpriteTable sprites;
  ScopedGameServices services(
      {.spriteTable = &sprites, .motionTable = &motions, .gameParameters = &parameters});
  CEventScene event("DataC\\01_Script.txt");
  event.Initialize();
  for (int frame = 0; frame < kFrames; ++frame) {
    InputRecord input;
    if (frame % 7 == 6) input.changed = input.released = 1u << 4;
    if (frame > kFrames / 2) input.held = 1u << 5;
    event.Update(true, input);
    event.Draw();
  }
  return 0;
}

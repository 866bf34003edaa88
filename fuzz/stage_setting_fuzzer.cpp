// Reads arbitrary bytes as a stage setting file and sets the stage up from
// it, the way a stage scene does when it starts: the type files, map and
// replay it names are read as well (a named replay is never written). The
// same bytes then set up a boss stage and the last battle, which run a few
// frames with their gauges read, so that any boss records the bytes make
// (types that do not exist, lives of any size) go through the fight.
#include "fuzz/stage_fuzz_support.h"
#include "game/stages/boss_stage_scene.h"

namespace {

// A few frames of a boss fight with its gauges read after each.
void Fight(CBossStageScene& stage) {
  stage.Initialize();
  for (int frame = 0; frame < 4; ++frame) {
    stage.Update(true, InputRecord{});
    stage.DrawBossPanel();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stage_fuzz::WriteInput("setting.txt", data, size);
  {
    stage_fuzz::QuietStage stage;
    stage.Initialize();
  }
  {
    CBossStageScene boss("setting.txt", 0);
    Fight(boss);
  }
  {
    CLastBattleScene last("setting.txt");
    Fight(last);
  }
  return 0;
}

// Reads arbitrary bytes as a stage setting file and sets the stage up from
// it, the way a stage scene does when it starts: the type files, map and
// replay it names are read as well (a named replay is never written).
#include "fuzz/stage_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stage_fuzz::WriteInput("setting.txt", data, size);
  stage_fuzz::QuietStage stage;
  stage.Initialize();
  return 0;
}

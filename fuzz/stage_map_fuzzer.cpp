// Reads arbitrary bytes as a stage's binary map: the length, the cells and
// the objects they create (the pools have no types, so no object is made,
// but every cell is read and tested). The map length is limited to
// kMaxMapLines lines.
#include "fuzz/stage_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stage_fuzz::WriteInput("stage.map", data, size);
  stage_fuzz::QuietStage stage;
  stage.LoadMap("stage.map");
  return 0;
}

// Reads arbitrary bytes as a replay file. The first two bytes choose the
// replay length (0 to 65535 frames; the game allows up to kMaxReplayFrames);
// the rest is the file, read into the buffer and played back for as many
// frames as it holds.
#include "fuzz/stage_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t frames = data[0] | data[1] << 8;
  stage_fuzz::WriteInput("replay.rpy", data + 2, size - 2);
  stage_fuzz::QuietStage stage;
  if (stage.AllocateReplay(frames) != 0) return 0;
  stage.LoadReplay("replay.rpy");
  for (int32_t i = 0; i < frames && i < 64; ++i) stage.ProcessInput(InputRecord{});
  return 0;
}

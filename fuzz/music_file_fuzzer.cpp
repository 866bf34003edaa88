// A sound file through the streamed music player's decoder path: open, a
// run of chunks decoded in order (wrapping at the end), then a seek into
// the middle of the stream, as a looping piece of music is played.
#include <cstddef>
#include <cstdint>

#include "engine/sound/tuv_dynamic_player.h"
#include "fuzz/front_door.h"

namespace {
// Enough chunks to pass the end of a short stream and wrap around.
constexpr int kChunks = 24;
// A few coded bytes may stand for a long silence, which is legal and only
// more of the same to decode: the run stops after this much PCM.
constexpr uint64_t kPcmBudget = 8u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartEngine();
  fuzz::MemoryInput input(data, size);
  TUVDynamicPlayer player;
  if (player.Open(&input.File()) != nullptr) return 0;
  uint64_t decoded = 0;
  for (int i = 0; i < kChunks && decoded < kPcmBudget; ++i) {
    uint32_t bytes = 0;
    uint8_t* pcm = player.GetNextWaveBuffer(&bytes);
    if (pcm == nullptr) break;
    player.FreeWaveBuffer(pcm);
    decoded += bytes;
  }
  uint32_t bytes = 0, offset = 0;
  if (uint8_t* pcm = player.SeekAndGet(player.GetTotalFrames() / 2, &bytes, &offset))
    player.FreeWaveBuffer(pcm);
  player.Close();
  return 0;
}

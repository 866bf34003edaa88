/*
 * Keeps the optional logs of a run: Open creates the digest and scene files, FrameDone and
 * SceneEvent append lines to them as the game goes, and Finish writes the input records gathered
 * in memory to the record file, which is created only then.
 */
#include "game/app/run_logs.h"

#include <cinttypes>

#include "engine/core/state_hash.h"
#include "game/frame/services.h"
#include "game/scene/scene.h"
#include "game/play/random_generator.h"
#include "game/stages/stage_state_hash.h"

RunLogs::~RunLogs() {
  if (stateHash_ != nullptr) std::fclose(stateHash_);
  if (sceneLog_ != nullptr) std::fclose(sceneLog_);
}

bool RunLogs::Open(const RunLogPaths& paths, std::string* error) {
  recordPath_ = paths.record;
  // An empty path means the log was not asked for and counts as success; the && below stops at the
  // first file that fails, so error names that one and the second file is not created.
  auto create = [error](const std::string& path, std::FILE** file) {
    if (path.empty()) return true;
    *file = std::fopen(path.c_str(), "w");
    if (*file == nullptr) *error = "cannot create " + path;
    return *file != nullptr;
  };
  return create(paths.stateHash, &stateHash_) && create(paths.sceneLog, &sceneLog_);
}

// The order of the parts is part of the digest: reordering them changes every value, so digest
// files written before and after such a change no longer compare.
uint64_t RunLogs::StateDigest(const CSceneManager& scenes) {
  StateHash hash;
  hash.Add(scenes.GetCurrentNumber());
  for (CScene* scene : scenes.GetScenes()) scene->HashState(hash);
  if (Services().playerStatus != nullptr) HashPlayerStatus(hash, *Services().playerStatus);
  GameRandom().HashState(hash);
  return hash.Value();
}

void RunLogs::FrameDone(uint64_t frame, const InputRecord& input, const CSceneManager& scenes) {
  if (IsRecording()) records_.push_back(input);
  if (stateHash_ == nullptr) return;
  std::fprintf(stateHash_, "%" PRIu64 " %" PRId32 " %016" PRIx64 "\n", frame,
               scenes.GetCurrentNumber(), StateDigest(scenes));
  std::fflush(stateHash_);
}

void RunLogs::SceneEvent(uint64_t frame, ::SceneEvent event, int32_t number) {
  if (sceneLog_ == nullptr) return;
  // Any event other than created or ended is written as missing.
  const char* name = event == SceneEvent::kCreated ? "created"
                     : event == SceneEvent::kEnded ? "ended"
                                                   : "missing";
  std::fprintf(sceneLog_, "%" PRIu64 " %s %" PRId32 "\n", frame, name, number);
  std::fflush(sceneLog_);
}

bool RunLogs::Finish(std::string* error) {
  if (!IsRecording()) return true;
  std::FILE* file = std::fopen(recordPath_.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot create " + recordPath_;
    return false;
  }
  bool written = true;
  for (const InputRecord& record : records_) {
    uint8_t bytes[kInputRecordBytes];
    EncodeInputRecord(record, bytes);
    written = written && std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
  }
  written = std::fclose(file) == 0 && written;
  if (!written) *error = "cannot write " + recordPath_;
  return written;
}

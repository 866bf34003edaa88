#pragma once
// The files a run can write for players and tests: the input records of the
// whole run (--record), one state digest per logical frame (--state-hash)
// and one line per scene created or ended (--scene-log).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/input/input_record.h"
#include "game/scene/scene_manager.h"

struct RunLogPaths {
  std::string record;
  std::string stateHash;
  std::string sceneLog;
};

class RunLogs {
 public:
  RunLogs() = default;
  ~RunLogs();
  RunLogs(const RunLogs&) = delete;
  RunLogs& operator=(const RunLogs&) = delete;

  // Creates the digest and scene files now (the record file is written at
  // the end); false with a reason when one cannot be created.
  bool Open(const RunLogPaths& paths, std::string* error);
  bool IsRecording() const { return !recordPath_.empty(); }

  // One logical frame has run with this input: its record is kept and its
  // digest line written (and flushed, so a crash leaves the lines before it).
  void FrameDone(uint64_t frame, const InputRecord& input, const CSceneManager& scenes);
  void SceneEvent(uint64_t frame, ::SceneEvent event, int32_t number);
  // Writes the record file; false with a reason when it cannot be written.
  bool Finish(std::string* error);

  // The digest of everything a frame leaves behind: every scene not yet
  // deleted with its pools, the player status record and the random
  // generator.
  static uint64_t StateDigest(const CSceneManager& scenes);

 private:
  std::string recordPath_;
  std::vector<InputRecord> records_;
  std::FILE* stateHash_ = nullptr;
  std::FILE* sceneLog_ = nullptr;
};

#pragma once
// The mixing server's record of one playing client: the client's buffers
// (the one being read, those queued behind it, those read completely but
// not yet reported), frames converted ahead into a staging queue, and a
// private copy of what the source contributed to each output buffer, so
// that a volume change or a stop can be taken out of sound already mixed.
#include <cstdint>

#include "engine/core/ptr_array.h"
#include "engine/core/stream_buffer.h"
#include "engine/core/yam_object.h"
#include "engine/sound/wave_format.h"

class EWaveOutDevice;
class EWaveStreamBuffer;
struct EWaveBuffer;

class EWaveMixingSource : public YAMObject {
  YAM_RUNTIME_CLASS(EWaveMixingSource, YAMObject)

 public:
  EWaveMixingSource(EWaveOutDevice* server, EWaveStreamBuffer* client,
                    const EWaveFormat& clientFormat, const EWaveFormat& output,
                    uint32_t bufferFrames);
  EWaveMixingSource(const EWaveMixingSource&) = delete;
  EWaveMixingSource& operator=(const EWaveMixingSource&) = delete;
  // Frees the private copies. Buffer records belong to the device.
  ~EWaveMixingSource() override;

  // False when the private copies could not be allocated.
  bool IsReady() const { return privateCopy[0] != nullptr && privateCopy[1] != nullptr; }

  // Starts with this buffer, or queues it behind the one being read.
  void AddBuffer(EWaveBuffer* buffer);
  // Converts up to maxFrames output frames ahead into the staging queue.
  void Prefill(uint32_t maxFrames);
  // Writes the next `frames` output frames into private copy k at offset:
  // staged frames first, then converted client frames, silence once the
  // source has run dry.
  void Pull(int k, uint32_t offset, uint32_t frames);
  // Reports the finished buffers marked done and marks those whose end
  // (in client frames) has been heard at `position`.
  void ReportFinished(uint32_t position);
  // Reports every buffer the source holds: finished, current, queued.
  void ReportAll();
  // Nothing left to read, to play or to report.
  bool IsSpent() const;

  EWaveOutDevice* const server;
  EWaveStreamBuffer* const client;
  const EWaveFormat format;    // the client's
  uint64_t startPosition = 0;  // output frame at which the first frame is heard
  uint8_t* privateCopy[2] = {nullptr, nullptr};
  uint32_t sourceFill[2] = {0, 0};
  EStreamBuffer staging;
  uint32_t consumed = 0;  // bytes of the current buffer already taken
  EWaveBuffer* current = nullptr;
  uint64_t framesTaken = 0;  // output frames converted so far
  EPtrArray queued;
  EPtrArray finished;

 private:
  // Converts up to `frames` output frames from the client's buffers into
  // destination, or into the staging queue when it is null.
  uint32_t ConvertFromClient(uint8_t* destination, uint32_t frames);
  // The current buffer has been read: it waits to be reported and the
  // next one (queued, else from the client) takes its place.
  void FinishCurrent();
  void Report(EWaveBuffer* buffer);

  const EWaveFormat output_;
  const uint32_t outputBlock_;
  const uint32_t clientBlock_;
};

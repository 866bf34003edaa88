/*
 * Keeps one client's place in the mixer. AddBuffer starts or queues buffers, and ConvertFromClient
 * reads the current one into the output format. FinishCurrent parks each fully read buffer in
 * finished and takes the next from the queue or the client. Prefill converts ahead into staging,
 * and Pull fills a private copy from staging before converting more. ReportFinished hands buffers
 * back in two steps, marking on one call and reporting on a later one. framesTaken, in output
 * frames, turns each buffer's end into a position in client frames.
 */
#include "engine/sound/wave_mixing_source.h"

#include <algorithm>

#include "engine/core/heap.h"
#include "engine/sound/wave_kernels.h"
#include "engine/sound/wave_out_device.h"
#include "engine/sound/wave_stream_buffer.h"

using wave_kernel::FrameBytes;

EWaveMixingSource::EWaveMixingSource(EWaveOutDevice* serverDevice, EWaveStreamBuffer* owner,
                                     const EWaveFormat& clientFormat, const EWaveFormat& output,
                                     uint32_t bufferFrames)
    : server(serverDevice),
      client(owner),
      format(clientFormat),
      output_(output),
      outputBlock_(FrameBytes(output)),
      clientBlock_(FrameBytes(clientFormat)) {
  // Both copies hold bufferFrames output frames and start silent; a failed allocation leaves a
  // null entry that IsReady reports.
  for (uint8_t*& copy : privateCopy) {
    copy = static_cast<uint8_t*>(yamHeapAllocate(nullptr, size_t{bufferFrames} * outputBlock_, 0));
    if (copy) wave_kernel::Silence(output_, copy, bufferFrames);
  }
}

EWaveMixingSource::~EWaveMixingSource() {
  for (uint8_t* copy : privateCopy) {
    if (copy) yamHeapFree(nullptr, copy, 0);
  }
}

void EWaveMixingSource::AddBuffer(EWaveBuffer* buffer) {
  if (current) {
    queued.Add(buffer);
  } else {
    current = buffer;
    consumed = 0;
  }
}

void EWaveMixingSource::FinishCurrent() {
  // Converts the output frames taken so far back to client frames: 44100 taken with a 22050 client
  // and 44100 output gives an end of 22050.
  current->endPosition = framesTaken * format.samplesPerSec / output_.samplesPerSec;
  current->done = 0;
  finished.Add(current);
  consumed = 0;
  if (queued.GetCount() > 0) {
    current = static_cast<EWaveBuffer*>(queued.GetAt(0));
    queued.RemoveAt(0);
  } else {
    current = client->GetNextBuffer(server);
  }
}

uint32_t EWaveMixingSource::ConvertFromClient(uint8_t* destination, uint32_t frames) {
  uint32_t produced = 0;
  int emptyInARow = 0;  // a client handing out empty buffers ends the round
  while (produced < frames && current && emptyInARow < 2) {
    // The integer division leaves out any trailing bytes short of a whole client frame.
    const uint32_t available = (current->length - consumed) / clientBlock_;
    const uint32_t wanted = frames - produced;
    const uint32_t needed =
        wave_kernel::SourceFramesFor(wanted, format.samplesPerSec, output_.samplesPerSec);
    uint32_t outFrames = wanted;
    uint32_t sourceFrames = needed;
    // The buffer runs out before the request is met, so only what it holds is converted and
    // outFrames shrinks to match.
    if (available < needed) {
      outFrames =
          wave_kernel::OutputFramesFrom(available, format.samplesPerSec, output_.samplesPerSec);
      sourceFrames = available;
      // A remainder too short for one output frame is dropped.
      if (wave_kernel::SourceFramesFor(outFrames, format.samplesPerSec, output_.samplesPerSec) >
          available) {
        outFrames = 0;
      }
    }
    if (outFrames > 0) {
      uint8_t* target = destination ? destination + size_t{produced} * outputBlock_
                                    : staging.GetWriteBuffer(outFrames * outputBlock_);
      if (!target) break;
      wave_kernel::Convert(output_, target, format, current->data + consumed, outFrames);
      if (!destination) staging.Commit(outFrames * outputBlock_);
      consumed += sourceFrames * clientBlock_;
      framesTaken += outFrames;
      produced += outFrames;
      emptyInARow = 0;
    }
    // A remainder shorter than one client frame, or a pass that yielded nothing, finishes the
    // buffer; two zero-yield buffers in a row end the loop.
    if (current->length - consumed < clientBlock_ || outFrames == 0) {
      if (outFrames == 0) ++emptyInARow;
      FinishCurrent();
    }
  }
  return produced;
}

void EWaveMixingSource::Prefill(uint32_t maxFrames) {
  const uint32_t staged = staging.GetLength() / outputBlock_;
  // Tops staging up to maxFrames: with 100 frames staged and 256 asked for, 156 more are
  // converted.
  if (staged < maxFrames) ConvertFromClient(nullptr, maxFrames - staged);
}

void EWaveMixingSource::Pull(int k, uint32_t offset, uint32_t frames) {
  uint8_t* destination = privateCopy[k] + size_t{offset} * outputBlock_;
  uint32_t produced = std::min(frames, staging.GetLength() / outputBlock_);
  staging.Read(destination, produced * outputBlock_);
  produced += ConvertFromClient(destination + size_t{produced} * outputBlock_, frames - produced);
  if (produced < frames) {
    wave_kernel::Silence(output_, destination + size_t{produced} * outputBlock_, frames - produced);
  }
  sourceFill[k] = offset + frames;
}

void EWaveMixingSource::Report(EWaveBuffer* buffer) {
  client->OnBufferDone(buffer, buffer->data, buffer->length);
  // The client may have freed the record itself; then this finds nothing.
  server->FreeBuffer(buffer);
}

void EWaveMixingSource::ReportFinished(uint32_t position) {
  for (int32_t i = 0; i < finished.GetCount();) {
    auto* buffer = static_cast<EWaveBuffer*>(finished.GetAt(i));
    if (buffer->done) {
      finished.RemoveAt(i);
      Report(buffer);
      continue;
    }
    // A buffer is reported one call after the position first reaches its end: this call only marks
    // it, and the next removes and reports it.
    if ((buffer->endPosition >> 32) == 0 &&
        static_cast<uint32_t>(buffer->endPosition) <= position) {
      buffer->done = 1;
    }
    ++i;
  }
}

void EWaveMixingSource::ReportAll() {
  EPtrArray all;
  all.InsertArray(0, finished, 0);
  if (current) all.Add(current);
  all.InsertArray(all.GetCount(), queued, 0);
  // The source is emptied before any report, so a client callback that reaches it finds nothing
  // left.
  finished.RemoveAll();
  queued.RemoveAll();
  current = nullptr;
  consumed = 0;
  staging.Clear();
  for (int32_t i = 0; i < all.GetCount(); ++i) Report(static_cast<EWaveBuffer*>(all.GetAt(i)));
}

bool EWaveMixingSource::IsSpent() const {
  // queued needs no check: buffers are queued only while current is set, and FinishCurrent draws
  // from the queue before asking the client.
  return current == nullptr && finished.GetCount() == 0 && staging.GetLength() == 0;
}

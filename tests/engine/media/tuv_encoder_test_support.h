/*
 * Helpers shared by the sound encoder tests. Pcm holds interleaved 16-bit samples and hands the
 * encoder a TUVSoundSource that points into its vector, so the Pcm must outlive that source.
 * DecodeAll feeds each encoded record's 8-byte header and coded bytes, in order, to one TUVDecoder
 * through one QUVRADecodeContext, and appends the decoded samples. Decode16 reads those bytes as
 * 16-bit samples, and SignalToNoise scores them against the original.
 */
#pragma once
// Sounds for the sound encoder tests, and decoding them back through
// TUVDecoder record by record, as the music player does.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/core/file_object.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_tables.h"
#include "engine/media/tuv_decoder.h"
#include "engine/media/tuv_encoder.h"

namespace tuv_test {

// Interleaved 16-bit PCM.
struct Pcm {
  uint32_t channels = 1;
  uint32_t rate = 44100;
  std::vector<int16_t> samples;

  // Integer division drops any incomplete last frame, so 5 samples over 2 channels give 2 frames.
  uint32_t Frames() const { return static_cast<uint32_t>(samples.size() / channels); }
  TUVSoundSource Source() const {
    TUVSoundSource source;
    source.channels = channels;
    source.samplesPerSecond = rate;
    source.bitsPerSample = 16;
    source.frames = Frames();
    source.samples16 = samples.data();
    return source;
  }
};

inline int16_t Clamp16(double v) {
  // The value is clamped before rounding, so anything past the 16-bit range saturates: 40000.0
  // becomes 32767 and -40000.0 becomes -32768.
  return static_cast<int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, v))));
}

// Decodes every record into interleaved samples of the sound's width
// (bytes); false when a record is refused.
inline bool DecodeAll(const TUVEncodedSound& sound, std::vector<uint8_t>* output) {
  // The tables are set up before the decoder is initialised or any record is decoded.
  InitializeQUVRADecoderTables();
  TUVDecoder decoder;
  if (decoder.Initialize(sound.info) != 0) return false;
  // One context serves every record, so whatever it keeps between records is carried from one
  // record to the next.
  QUVRADecodeContext context(0x10000);
  // Bytes per interleaved frame. For stereo 16-bit this is 2 × 16 / 8 = 4.
  const uint32_t bytesPerFrame = sound.info.channels * sound.info.bitsPerSample / 8;
  output->clear();
  for (const TUVRecord& record : sound.records) {
    EMemoryFile coded;
    coded.Open(const_cast<uint8_t*>(record.coded.data()),
               static_cast<uint32_t>(record.coded.size()));
    context.AttachInputFile(&coded);
    TUVRecordHeader header{};
    for (int i = 0; i < 8; i++) header.bytes[i] = record.header[i];
    const size_t at = output->size();
    // The output grows by exactly this record's frames, and the decoder writes straight into the
    // new tail. A 904-frame stereo 16-bit record adds 3616 bytes.
    output->resize(at + static_cast<size_t>(record.Frames()) * bytesPerFrame);
    if (decoder.DecodeSound(&context, header, output->data() + at) != 0) return false;
    // The file is detached before the EMemoryFile over this record goes out of scope at the end of
    // the iteration.
    context.AttachInputFile(nullptr);
  }
  return true;
}

inline bool Decode16(const TUVEncodedSound& sound, std::vector<int16_t>* samples) {
  std::vector<uint8_t> bytes;
  if (!DecodeAll(sound, &bytes)) return false;
  // The byte count is halved into a sample count, and memcpy keeps the host byte order without any
  // alignment concern.
  samples->resize(bytes.size() / 2);
  std::memcpy(samples->data(), bytes.data(), samples->size() * 2);
  return true;
}

// Signal-to-noise ratio in dB of decoded against original.
inline double SignalToNoise(const std::vector<int16_t>& original,
                            const std::vector<int16_t>& decoded) {
  double signal = 0.0;
  double noise = 0.0;
  for (size_t i = 0; i < original.size(); i++) {
    const double d = static_cast<double>(original[i]) - decoded[i];
    signal += static_cast<double>(original[i]) * original[i];
    noise += d * d;
  }
  // An exact match would make log10 divide by zero, so it returns the fixed 200 dB instead.
  if (noise == 0.0) return 200.0;
  return 10.0 * std::log10(signal / noise);
}

}  // namespace tuv_test

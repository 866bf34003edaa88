#pragma once
// The sound encoders: PCM into the "SoundStm" records that TUVDecoder
// decodes, and whole music files around them.
//
// Two codecs: lossless (8- or 16-bit samples as adaptive Huffman coded
// differences) and the transform codec (quantised coefficients of the
// lapped cosine transform, 16-bit, optional joint stereo). A sound is cut
// into chunks of a fixed number of frames, one record each; key records
// restart the symbol models so that playing can start there.
#include <cstdint>
#include <vector>

#include "engine/core/file_object.h"
#include "engine/core/strings.h"
#include "engine/media/qvi_file.h"

enum class TUVCodec { kLossless, kTransform };

inline constexpr uint32_t kTUVTransformSeparate = 5;
inline constexpr uint32_t kTUVTransformJoint = 0x105;
inline constexpr int kTUVDefaultQuality = 60;
inline constexpr uint32_t kTUVDefaultSubbandDegree = 10;
inline constexpr uint32_t kTUVDefaultChunkFrames = 16384;
inline constexpr uint32_t kTUVDefaultKeyInterval = 4;

// Interleaved PCM: unsigned 8-bit (silence 128) or signed 16-bit samples.
struct TUVSoundSource {
  uint32_t channels = 0;          // 1 or 2
  uint32_t samplesPerSecond = 0;
  uint32_t bitsPerSample = 16;    // 8 or 16; the transform codec takes 16 only
  uint32_t frames = 0;
  const uint8_t* samples8 = nullptr;
  const int16_t* samples16 = nullptr;
};

struct TUVEncodeOptions {
  TUVCodec codec = TUVCodec::kTransform;
  int quality = kTUVDefaultQuality;          // transform codec: 1 (smallest) .. 100
  bool jointStereo = false;                  // transform codec, two channels
  int32_t architecture = kQVIArchHuffman;    // transform codec: -1, -4 or -16
  uint32_t subbandDegree = kTUVDefaultSubbandDegree;  // 8..12
  uint32_t chunkFrames = kTUVDefaultChunkFrames;      // frames per record
  uint32_t keyInterval = kTUVDefaultKeyInterval;      // every Nth record is a key record
  // A frame whose record must be a key record (the loop's rewind point),
  // or -1.
  int64_t forcedKeyFrame = -1;
};

// One "SoundStm" record: the 8-byte header and the coded bytes.
struct TUVRecord {
  uint8_t header[8] = {};
  std::vector<uint8_t> coded;

  bool IsKey() const { return (header[1] & 1) != 0; }
  uint32_t Frames() const;
};

struct TUVEncodedSound {
  QVISoundInfo info{};
  std::vector<TUVRecord> records;
};

// 0 on success; 1 for a source or options the decoder would not accept
// (also for a sound without frames).
int EncodeTUVSound(const TUVSoundSource& source, const TUVEncodeOptions& options,
                   TUVEncodedSound* sound);

// A whole music file on a created file object (kFileCreate): file header,
// "Header  " with "FileHdr ", "SoundInf" and the optional description and
// copyright texts (UTF-16), then "Stream  " with the records. 0 or 1.
int WriteTUVSoundFile(YAMFileObject* file, const TUVEncodedSound& sound,
                      const EWideString* description, const EWideString* copyright);

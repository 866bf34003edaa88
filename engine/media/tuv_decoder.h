#pragma once
// The audio decoder: turns the coded audio of one "SoundStm" record into
// interleaved PCM. Set up once from the file's sound information, then
// called once per record by the streamed music player, which keeps the
// decoding context fed with the record's coded bytes.
//
// Two codecs: lossless (8- or 16-bit sample differences, adaptive Huffman
// coded) and the transform codec (quantised coefficients of a lapped cosine
// transform with switchable block sizes, 16-bit output, optional joint
// stereo).
#include <cstdint>

#include "engine/core/yam_object.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/qvi_file.h"

// The 8-byte header that begins every "SoundStm" record.
struct TUVRecordHeader {
  uint8_t bytes[8];
  bool IsKey() const { return (bytes[1] & 1) != 0; }
  uint32_t SampleCount() const {
    return static_cast<uint32_t>(bytes[4]) | (static_cast<uint32_t>(bytes[5]) << 8) |
           (static_cast<uint32_t>(bytes[6]) << 16) | (static_cast<uint32_t>(bytes[7]) << 24);
  }
};

class TUVDecoder : public YAMObject {
  YAM_RUNTIME_CLASS(TUVDecoder, YAMObject)

 public:
  TUVDecoder();
  ~TUVDecoder() override;
  TUVDecoder(const TUVDecoder&) = delete;
  TUVDecoder& operator=(const TUVDecoder&) = delete;

  // 0 when the sound information describes a supported codec, 1 otherwise.
  virtual int Initialize(const QVISoundInfo& info);
  // Frees the work buffers and tables.
  virtual void Delete();
  // Decodes one record: sample count x channels interleaved samples of 8
  // bits (lossless 8-bit) or 16 bits into output. 0 on success, 1 on a bad
  // record (the output then holds what was written so far).
  virtual int DecodeSound(QUVRADecodeContext* context, const TUVRecordHeader& header,
                          void* output);

  const QVISoundInfo& GetInfo() const { return info_; }

 private:
  QVISoundInfo info_{};
  // Implementation state follows.
};

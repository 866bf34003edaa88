#pragma once
// Coded audio files for the music player tests, written with the engine's
// container writers, and a decoder that needs no real coding: each record
// carries the frame it starts at and a "fails" word, and the decoder writes
// a known pattern for those frames (16-bit stereo: left = Pattern(frame),
// right = -Pattern(frame)).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/file_object.h"
#include "engine/media/kvb_writer.h"
#include "engine/media/qvi_writer.h"
#include "engine/media/tuv_decoder.h"
#include "engine/sound/tuv_dynamic_player.h"
#include "engine/sound/tuv_sound_stream.h"

namespace tuv_test {

// Never 0, so that silence is told apart from sound.
inline int16_t Pattern(uint32_t frame) { return static_cast<int16_t>(frame % 30000 + 1); }

struct Record {
  uint32_t frames;
  bool key = true;
  bool fails = false;  // the decoder refuses this record
};

struct MusicFile {
  std::vector<Record> records;
  uint32_t totalFrames = 0;  // 0: the sum of the records
  uint32_t channels = 2;
  uint32_t rate = 44100;
  uint32_t bits = 16;
  bool soundInfo = true;      // otherwise only an image information record
  const char16_t* description = nullptr;
};

inline void PutBigEndian(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// Writes the file into memory, positioned at 0.
inline void WriteMusicFile(const MusicFile& music, EMemoryFile* memory) {
  ASSERT_EQ(memory->Create(256), 0);
  KVBFile container;
  ASSERT_EQ(CreateKVBFile(&container, memory, kKVBUndefinedFile), 0);
  ASSERT_EQ(container.DescendRecord(kQVITagHeader), 0);
  ASSERT_EQ(WriteQVIFileHeaderRecord(&container, QVIFileHeader{kQVIMaxFileVersion, {0, 0, 0, 0}}),
            0);
  uint32_t total = music.totalFrames;
  if (total == 0)
    for (const Record& record : music.records) total += record.frames;
  if (music.soundInfo) {
    QVISoundInfo info{};
    info.transformation = kQVILosslessTransform;
    info.architecture = kQVIArchHuffman;
    info.channels = music.channels;
    info.samplesPerSecond = music.rate;
    info.totalSamples = total;
    info.bitsPerSample = music.bits;
    ASSERT_EQ(WriteQVISoundInfoRecord(&container, info), 0);
  } else {
    ASSERT_EQ(WriteQVIImageInfoRecord(&container, kQVITagImageInfo, QVIImageInfo{}), 0);
  }
  if (music.description) {
    ASSERT_EQ(WriteQVITextRecord(&container, kQVITagDescription, EWideString(music.description),
                                 QVITextEncoding::kUtf16),
              0);
  }
  ASSERT_EQ(container.AscendRecord(), 0);
  ASSERT_EQ(container.DescendRecord(kQVITagStream), 0);
  uint32_t start = 0;
  for (const Record& record : music.records) {
    std::vector<uint8_t> body = {0, static_cast<uint8_t>(record.key ? 1 : 0), 0, 0};
    for (int shift = 0; shift < 32; shift += 8)
      body.push_back(static_cast<uint8_t>(record.frames >> shift));
    PutBigEndian(body, start);
    PutBigEndian(body, record.fails ? 1 : 0);
    ASSERT_EQ(WriteKVBRecord(&container, kQVITagSoundStream, body.data(),
                             static_cast<uint32_t>(body.size())),
              0);
    start += record.frames;
  }
  ASSERT_EQ(container.AscendRecord(), 0);
  container.Close();
  memory->Seek(0, kSeekBegin);
}

// n key records of the given length.
inline std::vector<Record> Records(int n, uint32_t frames) {
  return std::vector<Record>(static_cast<size_t>(n), Record{frames});
}

// Writes the pattern for the record's frames; logs each record's start.
class PatternDecoder final : public TUVDecoder {
 public:
  PatternDecoder(std::vector<uint32_t>* log, bool refuse) : log_(log), refuse_(refuse) {}
  int Initialize(const QVISoundInfo& info) override {
    channels_ = info.channels;
    return refuse_ ? 1 : 0;
  }
  int DecodeSound(QUVRADecodeContext* context, const TUVRecordHeader& header,
                  void* output) override {
    context->FlushBuffer();
    const uint32_t start = context->GetNBits(32);
    const uint32_t fails = context->GetNBits(32);
    log_->push_back(start);
    if (fails) return 1;
    auto* samples = static_cast<int16_t*>(output);
    for (uint32_t j = 0; j < header.SampleCount(); ++j) {
      samples[j * channels_] = Pattern(start + j);
      if (channels_ == 2) samples[j * 2 + 1] = static_cast<int16_t>(-Pattern(start + j));
    }
    return 0;
  }

 private:
  std::vector<uint32_t>* log_;
  bool refuse_;
  uint32_t channels_ = 2;
};

class PatternPlayer final : public TUVDynamicPlayer {
 public:
  PatternPlayer(std::vector<uint32_t>* log, bool refuse) : log_(log), refuse_(refuse) {}
  TUVDecoder* CreateDecoder() override { return new PatternDecoder(log_, refuse_); }

 private:
  std::vector<uint32_t>* log_;
  bool refuse_;
};

class PatternStream final : public TUVSoundStream {
 public:
  PatternStream(EWaveOutDevice* device, std::vector<uint32_t>* log)
      : TUVSoundStream(device), log_(log) {}

 protected:
  TUVDynamicPlayer* CreatePlayer() override { return new PatternPlayer(log_, false); }

 private:
  std::vector<uint32_t>* log_;
};

}  // namespace tuv_test

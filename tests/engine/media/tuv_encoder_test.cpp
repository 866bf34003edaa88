// The lossless sound encoder and the music file writer: what they write is
// what TUVDecoder and QVIFile read back.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/media/qvi_tag_info.h"
#include "tuv_encoder_test_support.h"

namespace {

using namespace tuv_test;

// Steps, slopes, full-scale swings and noise: the second differences wrap
// around 16 bits, the bytes run through zero runs and escapes.
std::vector<int16_t> Awkward16(uint32_t frames, uint32_t channels, uint32_t seed) {
  // The seed is the only source of randomness, so the same arguments always give the same samples.
  std::mt19937 random(seed);
  std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
  for (uint32_t t = 0; t < frames; t++) {
    for (uint32_t c = 0; c < channels; c++) {
      int32_t v = 0;
      // Each 97-frame stretch picks one pattern, shifted by one per channel. At frame 200 (200 /
      // 97 = 2), channel 0 takes the full-scale swing and channel 1 takes noise.
      switch ((t / 97 + c) % 4) {
        case 0: v = 0; break;
        // This ramp climbs 37 per frame and falls back to -32768 when t × 37 passes a multiple of
        // 65536, giving a steep slope with sudden wraps.
        case 1: v = static_cast<int32_t>(t * 37 % 65536) - 32768; break;
        // Consecutive frames alternate between the two extremes, the largest step 16 bits allow.
        case 2: v = (t & 1) ? 32767 : -32768; break;
        default: v = static_cast<int32_t>(random() % 65536) - 32768; break;
      }
      // Samples are interleaved: frame t, channel c sits at t × channels + c.
      samples[static_cast<size_t>(t) * channels + c] = static_cast<int16_t>(v);
    }
  }
  return samples;
}

TEST(TUVLosslessEncoderTest, SixteenBitRoundTripIsExact) {
  struct Case {
    uint32_t channels, frames, chunk, keyInterval;
  };
  // The edge cases are one frame; one-frame chunks (three records); a chunk as long as the sound
  // (one record); and 5000 frames over 4096-frame chunks, which leaves a 904-frame tail.
  const Case cases[] = {
      {1, 1, 4096, 1},     {1, 5000, 4096, 1}, {2, 5000, 1000, 3},
      {2, 3, 1, 2},        {1, 9000, 8192, 1}, {2, 20000, 20000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.frames << " frames, chunk "
                                    << c.chunk << ", key every " << c.keyInterval);
    // The frame count doubles as the seed, so each case gets its own noise.
    Pcm pcm{c.channels, 22050, Awkward16(c.frames, c.channels, c.frames)};
    TUVEncodeOptions options;
    options.codec = TUVCodec::kLossless;
    options.chunkFrames = c.chunk;
    options.keyInterval = c.keyInterval;
    TUVEncodedSound sound;
    ASSERT_EQ(EncodeTUVSound(pcm.Source(), options, &sound), 0);
    EXPECT_EQ(sound.info.transformation, kQVILosslessTransform);
    EXPECT_EQ(sound.info.architecture, kQVIArchHuffman);
    EXPECT_EQ(sound.info.totalSamples, c.frames);
    // The record count is the ceiling of frames over chunk. 5000 frames in chunks of 1000 give 5
    // records, and 9000 in chunks of 8192 give 2.
    ASSERT_EQ(sound.records.size(), (c.frames + c.chunk - 1) / c.chunk);
    for (size_t r = 0; r < sound.records.size(); r++) {
      // A record is a key record exactly when its index is a multiple of keyInterval. With
      // interval 3, records 0 and 3 are key records.
      EXPECT_EQ(sound.records[r].IsKey(), r % c.keyInterval == 0) << "record " << r;
    }
    std::vector<int16_t> decoded;
    ASSERT_TRUE(Decode16(sound, &decoded));
    EXPECT_EQ(decoded, pcm.samples);
  }
}

TEST(TUVLosslessEncoderTest, EightBitRoundTripIsExact) {
  for (uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(channels);
    std::mt19937 random(channels);
    // 7001 frames in chunks of 2000 give four records, the last holding 1001 frames.
    std::vector<uint8_t> samples(7001 * channels);
    for (size_t i = 0; i < samples.size(); i++) {
      // This alternates 300-sample stretches of random bytes with stretches cycling through 128 to
      // 136, near the 8-bit midpoint.
      samples[i] = (i / 300) % 2 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(128 + i % 9);
    }
    TUVSoundSource source;
    source.channels = channels;
    source.samplesPerSecond = 11025;
    source.bitsPerSample = 8;
    source.frames = 7001;
    source.samples8 = samples.data();
    TUVEncodeOptions options;
    options.codec = TUVCodec::kLossless;
    options.chunkFrames = 2000;
    options.keyInterval = 2;
    TUVEncodedSound sound;
    ASSERT_EQ(EncodeTUVSound(source, options, &sound), 0);
    EXPECT_EQ(sound.info.bitsPerSample, 8u);
    std::vector<uint8_t> decoded;
    // With 8-bit samples, DecodeAll's bytes are the samples themselves, one byte each.
    ASSERT_TRUE(DecodeAll(sound, &decoded));
    EXPECT_EQ(decoded, samples);
  }
}

// Each case starts from a valid stereo 16-bit source with default options and changes one thing;
// the encoder must answer 1 for each.
TEST(TUVEncoderTest, RefusesWhatTheDecoderWouldNot) {
  Pcm pcm{2, 44100, std::vector<int16_t>(200, 5)};
  std::vector<uint8_t> eight(100, 128);
  struct Case {
    const char* name;
    TUVSoundSource source;
    TUVEncodeOptions options;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, auto change) {
    Case c{name, pcm.Source(), TUVEncodeOptions{}};
    change(c.source, c.options);
    cases.push_back(c);
  };
  add("three channels", [](TUVSoundSource& s, TUVEncodeOptions&) { s.channels = 3; });
  add("no frames", [](TUVSoundSource& s, TUVEncodeOptions&) { s.frames = 0; });
  add("no rate", [](TUVSoundSource& s, TUVEncodeOptions&) { s.samplesPerSecond = 0; });
  add("24 bits", [](TUVSoundSource& s, TUVEncodeOptions&) { s.bitsPerSample = 24; });
  // Only the sample width changes here. The same kind of 8-bit source is encoded in
  // EightBitRoundTripIsExact with the codec set to kLossless, so the refusal here comes under the
  // default options.
  add("transform of 8 bits", [&](TUVSoundSource& s, TUVEncodeOptions&) {
    s.bitsPerSample = 8;
    s.samples8 = eight.data();
  });
  // The round-trip tests encode with degrees 8 to 12; 7 and 13 lie just outside that span.
  add("subband degree 7", [](TUVSoundSource&, TUVEncodeOptions& o) { o.subbandDegree = 7; });
  add("subband degree 13", [](TUVSoundSource&, TUVEncodeOptions& o) { o.subbandDegree = 13; });
  add("architecture -2", [](TUVSoundSource&, TUVEncodeOptions& o) { o.architecture = -2; });
  // Quality 100 is accepted elsewhere, while 0 and 101 bound the range from outside.
  add("quality 0", [](TUVSoundSource&, TUVEncodeOptions& o) { o.quality = 0; });
  add("quality 101", [](TUVSoundSource&, TUVEncodeOptions& o) { o.quality = 101; });
  add("empty chunks", [](TUVSoundSource&, TUVEncodeOptions& o) { o.chunkFrames = 0; });
  add("no key records", [](TUVSoundSource&, TUVEncodeOptions& o) { o.keyInterval = 0; });
  for (const Case& c : cases) {
    TUVEncodedSound sound;
    EXPECT_EQ(EncodeTUVSound(c.source, c.options, &sound), 1) << c.name;
  }
}

TEST(TUVEncoderTest, RewindPointRecordIsAKeyRecord) {
  Pcm pcm{1, 44100, std::vector<int16_t>(10000, 0)};
  TUVEncodeOptions options;
  options.chunkFrames = 1000;
  options.keyInterval = 4;
  // Frame 6500 falls in record 6 (frames 6000 to 6999). That record becomes a key record, and the
  // regular schedule still keys records 0, 4 and 8.
  options.forcedKeyFrame = 6500;
  TUVEncodedSound sound;
  ASSERT_EQ(EncodeTUVSound(pcm.Source(), options, &sound), 0);
  std::string keys;
  for (const TUVRecord& record : sound.records) keys += record.IsKey() ? 'K' : '-';
  EXPECT_EQ(keys, "K---K-K-K-");
}

TEST(TUVSoundFileTest, FileHoldsInfoTagsAndRecordsInOrder) {
  // 3000 frames in 1024-frame chunks give three records: 1024, 1024 and 952 frames.
  Pcm pcm{2, 32000, Awkward16(3000, 2, 7)};
  TUVEncodeOptions options;
  options.codec = TUVCodec::kLossless;
  options.chunkFrames = 1024;
  TUVEncodedSound sound;
  ASSERT_EQ(EncodeTUVSound(pcm.Source(), options, &sound), 0);

  QVITag rewind;
  rewind.name = EWideString(u"rewind-point");
  rewind.value = EWideString(u"1500");
  const QVITag* tags[] = {&rewind};
  // The tag is composed into the description text, and QVITagInfo later parses it back into a
  // rewind point of 1500.
  const EWideString description = ComposeQVIDescription(tags, 1);
  const EWideString copyright(u"(c) halvo");
  EMemoryFile file;
  ASSERT_EQ(file.Create(4096), 0);
  ASSERT_EQ(WriteTUVSoundFile(&file, sound, &description, &copyright), 0);

  EMemoryFile reading;
  reading.Open(const_cast<uint8_t*>(file.GetData()), file.GetLength());
  QVIFile qvi;
  ASSERT_EQ(qvi.Open(&reading, kQVIOpenStream), QVIFile::kOpenSucceeded);
  EXPECT_EQ(qvi.GetContents() & kQVIHasSoundInfo, kQVIHasSoundInfo);
  EXPECT_EQ(qvi.GetSoundInfo().channels, 2u);
  EXPECT_EQ(qvi.GetSoundInfo().samplesPerSecond, 32000u);
  EXPECT_EQ(qvi.GetSoundInfo().totalSamples, 3000u);
  EXPECT_EQ(qvi.GetCopyright(), copyright);
  QVITagInfo tagInfo;
  tagInfo.CreateTagInfo(qvi.GetDescription());
  EXPECT_EQ(tagInfo.GetRewindPoint(), 1500);

  // The stream's records, as the player walks them.
  for (const TUVRecord& record : sound.records) {
    // Each record is its own sound-stream record in the file, with a body of the 8-byte record
    // header followed by the coded bytes.
    ASSERT_EQ(qvi.DescendRecord(kQVITagSoundStream), 0);
    ASSERT_EQ(qvi.GetLength(), 8 + record.coded.size());
    std::vector<uint8_t> body(qvi.GetLength());
    ASSERT_EQ(qvi.Read(body.data(), qvi.GetLength()), body.size());
    EXPECT_TRUE(std::equal(record.header, record.header + 8, body.begin()));
    EXPECT_TRUE(std::equal(record.coded.begin(), record.coded.end(), body.begin() + 8));
    // The reader must ascend back out of each record before it can descend into the next one.
    qvi.AscendRecord();
  }
  // Once every record has been walked, a further descent fails with a non-zero result.
  EXPECT_NE(qvi.DescendRecord(nullptr), 0);
}

}  // namespace

/*
 * Checks TUVDecoder's Initialize and DecodeSound: which sound infos it accepts, how lossless
 * records become 8- and 16-bit samples through running sums, how record lengths and short data are
 * refused, and how Huffman models persist between key records. Records come from RecordWriter and
 * most are decoded by DecodeRecord, which leaves a 0x5A5A sentinel after the samples to catch
 * overruns.
 */
#include "engine/media/tuv_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "tuv_decoder_test_support.h"

namespace {

using namespace tuv_decoder_test;

TEST(TUVDecoderTest, InitializeAcceptsOnlySupportedInfos) {
  struct Case {
    const char* what;
    QVISoundInfo info;
    int expected;
  };
  // Copies the info and changes one field of the copy, so each refused case differs from an
  // accepted base in exactly one way.
  auto with = [](QVISoundInfo info, auto change) {
    change(info);
    return info;
  };
  const QVISoundInfo lossless = LosslessInfo(2, 16);
  const QVISoundInfo transform = TransformInfo(2, 10);
  // 0 means accepted, 1 refused. Lossless is taken with Huffman coding at 8 or 16 bits. The
  // transform path takes subband degrees 8, 10 and 12 but refuses 7 and 13, needs lapped degree 1
  // and 16 bits, and takes transformation 0x105 with arithmetic and gamma architectures.
  const Case cases[] = {
      {"lossless 16", lossless, 0},
      {"lossless 8 mono", LosslessInfo(1, 8), 0},
      {"lossless gamma", with(lossless, [](auto& i) { i.architecture = kQVIArchGamma; }), 1},
      {"lossless arithmetic",
       with(lossless, [](auto& i) { i.architecture = kQVIArchArithmetic; }), 1},
      {"lossless 12 bits", with(lossless, [](auto& i) { i.bitsPerSample = 12; }), 1},
      {"lossless 3 channels", with(lossless, [](auto& i) { i.channels = 3; }), 1},
      {"transform", transform, 0},
      {"joint", TransformInfo(2, 12, kQVIArchArithmetic, 0x105), 0},
      {"joint mono", TransformInfo(1, 8, kQVIArchGamma, 0x105), 0},
      {"transformation 1", with(transform, [](auto& i) { i.transformation = 1; }), 1},
      {"architecture -2", with(transform, [](auto& i) { i.architecture = -2; }), 1},
      {"no channels", with(transform, [](auto& i) { i.channels = 0; }), 1},
      {"8 bits", with(transform, [](auto& i) { i.bitsPerSample = 8; }), 1},
      {"subband 7", with(transform, [](auto& i) { i.subbandDegree = 7; }), 1},
      {"subband 13", with(transform, [](auto& i) { i.subbandDegree = 13; }), 1},
      {"lapped 0", with(transform, [](auto& i) { i.lappedDegree = 0; }), 1},
      {"lapped 2", with(transform, [](auto& i) { i.lappedDegree = 2; }), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TUVDecoder decoder;
    EXPECT_EQ(decoder.Initialize(c.info), c.expected);
  }
}

TEST(TUVDecoderTest, RefusedInitializeLeavesNothingToDecodeWith) {
  TUVDecoder decoder;
  ASSERT_EQ(decoder.Initialize(LosslessInfo(1, 16)), 0);
  // Subband degree 14 is refused, and the earlier lossless setup must not survive it, so the
  // decode below fails even though the data would suit a mono lossless decoder.
  EXPECT_EQ(decoder.Initialize(TransformInfo(1, 14)), 1);
  std::vector<int16_t> out;
  RecordWriter writer;
  writer.HuffmanBytes({0, 1});
  EXPECT_EQ(DecodeRecord(decoder, writer.GetBytes(), 1, true, &out), 1);
  EXPECT_STREQ(decoder.GetClassName(), "TUVDecoder");
}

TEST(TUVDecoderTest, Lossless8IsTheRunningByteSumPerChannel) {
  // Channel 0's bytes, then channel 1's; the output interleaves the sums.
  TUVDecoder decoder;
  ASSERT_EQ(decoder.Initialize(LosslessInfo(2, 8)), 0);
  RecordWriter writer;
  // Channel 0's sums -128, -127, -128, -1 read as unsigned 128, 129, 128, 255; channel 1's are 5,
  // 10, 15, 15.
  writer.HuffmanBytes({-128, 1, -1, 127, 5, 5, 5, 0});
  std::vector<uint8_t> out;
  ASSERT_EQ(DecodeRecord(decoder, writer.GetBytes(), 4, true, &out), 0);
  // The final 0x5A is the sentinel's low byte and must stay untouched.
  const std::vector<uint8_t> expected = {128, 5, 129, 10, 128, 15, 255, 15, 0x5A};
  EXPECT_EQ(out, expected);
}

TEST(TUVDecoderTest, Lossless16WordsAndTheirSecondRunningSum) {
  struct Case {
    const char* what;
    uint32_t channels;
    std::vector<int8_t> bytes;  // per channel: high halves, then low halves
    std::vector<int16_t> expected;
  };
  // Words are summed twice: 1, 1, 1 gives 1, 2, 3 and then 1, 3, 6. In the wrap case each high
  // byte 0x80 under a low byte 0xFF flips to 0x7F, giving words 0x7FFF. The first sums are 0x7FFF
  // and 0xFFFE, and the second sums are 0x7FFF and 0x17FFD, cut to 0x7FFD.
  const Case cases[] = {
      {"words 1, 1, 1", 1, {0, 0, 0, 1, 1, 1}, {1, 3, 6}},
      // A low byte with bit 7 set flips the coded high byte.
      {"high 0 under a negative low byte is -1", 1, {0, 0, -1, -1}, {-1, -3}},
      {"high 0xFF under a negative low byte is 0x00", 1, {-1, -1}, {255}},
      {"high 0x7F under 0x80", 1, {0x7F, -128}, {-32640}},
      {"sums wrap at 16 bits", 1, {-128, -128, -1, -1}, {0x7FFF, 0x7FFD}},
      {"stereo interleaves", 2, {0, 0, 1, 1, 1, 0, 0, 0}, {1, 256, 3, 512}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TUVDecoder decoder;
    ASSERT_EQ(decoder.Initialize(LosslessInfo(c.channels, 16)), 0);
    RecordWriter writer;
    writer.HuffmanBytes(c.bytes);
    std::vector<int16_t> out;
    const uint32_t samples = static_cast<uint32_t>(c.expected.size()) / c.channels;
    ASSERT_EQ(DecodeRecord(decoder, writer.GetBytes(), samples, true, &out), 0);
    std::vector<int16_t> expected = c.expected;
    // The sentinel must follow the samples unchanged.
    expected.push_back(0x5A5A);
    EXPECT_EQ(out, expected);
  }
}

TEST(TUVDecoderTest, LosslessLongRecordsDecodeAcrossChunks) {
  // More samples than one internal chunk, with a zero run across its end.
  TUVDecoder decoder;
  ASSERT_EQ(decoder.Initialize(LosslessInfo(1, 8)), 0);
  // Only the first and last bytes are nonzero, so the sum is 3 from the start and reaches 4 only
  // at the last sample.
  std::vector<int8_t> bytes(10000, 0);
  bytes[0] = 3;
  bytes[9999] = 1;
  RecordWriter writer;
  writer.HuffmanBytes(bytes);
  std::vector<uint8_t> out;
  // The trailing 1000 is DecodeRecord's chunkSize, handed on to MemoryContext.
  ASSERT_EQ(DecodeRecord(decoder, writer.GetBytes(), 10000, true, &out, 1000), 0);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[9998], 3);
  EXPECT_EQ(out[9999], 4);
}

TEST(TUVDecoderTest, RecordsLongerThanTheFrameLimitAreRefused) {
  // A few bytes of zero run stand for any length; a record may claim at
  // most kTUVMaxRecordFrames of it.
  TUVDecoder decoder;
  ASSERT_EQ(decoder.Initialize(LosslessInfo(1, 8)), 0);
  RecordWriter writer;
  writer.HuffmanBytes(std::vector<int8_t>(kTUVMaxRecordFrames + 1, 0));
  std::vector<uint8_t> out;
  EXPECT_EQ(DecodeRecord(decoder, writer.GetBytes(), kTUVMaxRecordFrames, true, &out), 0);
  EXPECT_EQ(writer.GetBytes().size() < 64, true) << "the fixture is meant to be a short run";
  // One frame more is refused with 1, although the stream holds enough bytes.
  EXPECT_EQ(DecodeRecord(decoder, writer.GetBytes(), kTUVMaxRecordFrames + 1, true, &out), 1);
}

TEST(TUVDecoderTest, ShortLosslessDataFails) {
  for (uint32_t bits : {8u, 16u}) {
    SCOPED_TRACE(bits);
    TUVDecoder decoder;
    ASSERT_EQ(decoder.Initialize(LosslessInfo(1, bits)), 0);
    RecordWriter writer;
    writer.HuffmanBytes({1, 2, 3});  // far too few for 100 samples at either width
    std::vector<int16_t> out16;
    std::vector<uint8_t> out8;
    // DecodeRecord is templated on the sample type, so each width needs its own vector.
    const int result = bits == 8 ? DecodeRecord(decoder, writer.GetBytes(), 100, true, &out8)
                                 : DecodeRecord(decoder, writer.GetBytes(), 100, true, &out16);
    EXPECT_EQ(result, 1);
  }
}

TEST(TUVDecoderTest, SymbolModelsCarryOverUntilTheNextKeyRecord) {
  // Needed here because DecodeSound is called directly, not through DecodeRecord.
  InitializeQUVRADecoderTables();
  TUVDecoder decoder;
  ASSERT_EQ(decoder.Initialize(LosslessInfo(1, 8)), 0);
  RecordContext context;
  std::vector<uint8_t> out(4);

  // A record that is not a key record cannot start a stream.
  RecordWriter lone;
  lone.HuffmanBytes({1, 1, 1, 1});
  context.SetRecord(lone.GetBytes());
  // Byte 1 of the header is 0, so this is not a key record, and with no key record before it the
  // decoder returns 1.
  EXPECT_EQ(decoder.DecodeSound(&context, RecordHeader(4, false), out.data()), 1);

  HuffmanSymbolEncoder encoder;
  // One encoder codes both records, so the second is coded with the models the first left behind.
  encoder.Reset(1);
  RecordWriter first;
  first.HuffmanBytes(encoder, {7, 7, 7, 7});
  RecordWriter second;  // the trees go on from the first record
  second.HuffmanBytes(encoder, {7, 1, 7, 1});
  context.SetRecord(first.GetBytes());
  ASSERT_EQ(decoder.DecodeSound(&context, RecordHeader(4, true), out.data()), 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{7, 14, 21, 28}));
  context.SetRecord(second.GetBytes());
  ASSERT_EQ(decoder.DecodeSound(&context, RecordHeader(4, false), out.data()), 0);
  // The running sum restarts per record (7, 1, 7, 1 gives 7, 8, 15, 16) while the symbol models
  // carry over.
  EXPECT_EQ(out, (std::vector<uint8_t>{7, 8, 15, 16}));
}

}  // namespace

/*
 * Drives QUVRADecoder directly. One group of tests covers which combinations of codec version,
 * transformation, architecture, format and blocking degree Initialize accepts, and the channel
 * count and block grid it derives from the info. Another covers how DecodeImage handles hand-built
 * gamma frames, the operation table, invalid headers, reserved bits and cut-off data. Frames come
 * from BitWriter or EncodeLosslessImage and are decoded through DecodeLikeTheLoader, or by calling
 * Initialize and then DecodeImage on a buffer from CreateImageBuffer. The remaining tests check
 * that edge blocks and one-pixel pictures write only inside the picture, that a stopping callback
 * ends decoding with its value, and the add and reduced flags.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/media/bit_writer.h"
#include "lossless_test_support.h"

namespace {

using namespace lossless_test;
using entropy_test::MemoryContext;

// Defaults to version 1 gamma, so callers pass the architecture and version only to vary them.
QVIImageInfo Info(uint32_t formatType, int32_t width, int32_t height, int32_t bits, int32_t degree,
                  int32_t architecture = kQVIArchGamma, uint32_t version = kQVICodecVersion1) {
  QVIImageInfo info{};
  info.codecVersion = version;
  info.transformation = kQVILosslessTransform;
  info.architecture = architecture;
  info.formatType = formatType;
  info.width = width;
  info.height = height;
  info.bitsPerPixel = bits;
  info.blockingDegree = degree;
  return info;
}

// Frame header bytes, then the reserved bit unless a table comes first.
void PutHeader(BitWriter& out, uint32_t h0, uint32_t h1, uint32_t h2, uint32_t h3) {
  // Writes the four header bytes, 8 bits each; the caller writes whatever follows.
  for (uint32_t h : {h0, h1, h2, h3}) out.PutBits(h, 8);
}

TEST(LosslessDecoderTest, AcceptedCombinationsOfCodes) {
  struct Case {
    uint32_t version;
    uint32_t transformation;
    int32_t architecture;
    uint32_t formatType;
    int32_t degree;
    // 0 when Initialize accepts the combination, 1 when it refuses it.
    int expected;
  };
  const uint32_t lossless = kQVILosslessTransform;
  // Version 1 takes only gamma, while version 2 takes gamma, Huffman and arithmetic. Unknown
  // architecture, version, transformation or format values are refused, and so are degree 0 and
  // degree 11.
  const Case cases[] = {
      {kQVICodecVersion1, lossless, kQVIArchGamma, kPXLFormatColor, 3, 0},
      {kQVICodecVersion1, lossless, kQVIArchHuffman, kPXLFormatColor, 3, 1},
      {kQVICodecVersion1, lossless, kQVIArchArithmetic, kPXLFormatColor, 3, 1},
      {kQVICodecVersion2, lossless, kQVIArchGamma, kPXLFormatColor, 3, 0},
      {kQVICodecVersion2, lossless, kQVIArchHuffman, kPXLFormatGrey, 4, 0},
      {kQVICodecVersion2, lossless, kQVIArchArithmetic, kPXLFormatRGBA, 6, 0},
      {kQVICodecVersion2, lossless, -2, kPXLFormatColor, 3, 1},
      {0x00020300, lossless, kQVIArchGamma, kPXLFormatColor, 3, 1},
      {kQVICodecVersion2, 0x03020001, kQVIArchGamma, kPXLFormatColor, 3, 1},
      {kQVICodecVersion2, lossless, kQVIArchGamma, 3, 3, 1},
      {kQVICodecVersion2, lossless, kQVIArchGamma, kPXLFormatColor, 0, 1},
      // The largest block the decoder builds tables for, and one above.
      {kQVICodecVersion2, lossless, kQVIArchGamma, kPXLFormatColor, 10, 0},
      {kQVICodecVersion2, lossless, kQVIArchGamma, kPXLFormatColor, 11, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.version << " " << c.transformation << " "
                                    << std::dec << c.architecture << " " << c.formatType << " "
                                    << c.degree);
    // Only the five case fields vary; 10 × 10 at 32 bits stays fixed.
    QVIImageInfo info = Info(c.formatType, 10, 10, 32, c.degree, c.architecture, c.version);
    info.transformation = c.transformation;
    QUVRADecoder decoder;
    EXPECT_EQ(decoder.Initialize(info), c.expected);
  }
}

TEST(LosslessDecoderTest, ChannelsAndBlockGeometryFollowTheInfo) {
  struct Case {
    uint32_t formatType;
    int32_t width, height, bits, degree;
    uint32_t channels, across, down;
  };
  // Grey and palette pictures have one channel, colour has three whether 24 or 32 bits, and RGBA
  // has four. Block counts round up: 17 × 16 at degree 3 is 3 × 2, and 100 × 60 at degree 4 (side
  // 16) is 7 × 4, the same for height -60.
  const Case cases[] = {
      {kPXLFormatGrey, 1, 1, 8, 3, 1, 1, 1},
      {kPXLFormatColor | kPXLFormatWithPalette, 17, 16, 8, 3, 1, 3, 2},
      {kPXLFormatColor, 100, 60, 24, 4, 3, 7, 4},
      {kPXLFormatColor, 100, -60, 32, 4, 3, 7, 4},
      {kPXLFormatRGBA, 640, 480, 32, 6, 4, 10, 8},
  };
  for (const Case& c : cases) {
    QUVRADecoder decoder;
    ASSERT_EQ(decoder.Initialize(Info(c.formatType, c.width, c.height, c.bits, c.degree)), 0);
    EXPECT_EQ(decoder.GetChannels(), c.channels);
    EXPECT_EQ(decoder.GetBlocksAcross(), c.across);
    EXPECT_EQ(decoder.GetBlocksDown(), c.down);
    EXPECT_EQ(decoder.GetBlockSide(), 1u << c.degree);
  }
}

TEST(LosslessDecoderTest, GreyBlockOfOnesBecomesARampInBothDirections) {
  // Grey pictures always use 0xC0: both differences, no table needed.
  BitWriter bits;
  PutHeader(bits, 8, 0, 0, 8);
  bits.PutBit(0);       // reserved
  bits.PutBit(1);       // a run of values first
  bits.PutGammaCode(64);
  for (int i = 0; i < 64; i++) bits.PutBits(0, 2);  // +1: sign 0, gamma "0"
  // Height -8 makes coded row y screen row y, so the ramp appears without a flip.
  QVIImageInfo info = Info(kPXLFormatGrey, 8, -8, 8, 3);
  ImagePtr image = DecodeLikeTheLoader(info, bits.GetBytes());
  ASSERT_NE(image, nullptr);
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) {
      // Ones summed along both directions give (x + 1)(y + 1): 1 at the corner and 64 at (7, 7).
      ASSERT_EQ(image->lineTable[y][x], static_cast<uint8_t>((x + 1) * (y + 1))) << x << "," << y;
    }
  }
}

// One 8×8 RGB block: header 8 0 1 8 (table flag), the table entry 5
// (0xC5: green += blue), then the reserved bit, then one gamma stream: the
// symbol +1 and 191 zeros.
std::vector<uint8_t> TableFrame(uint32_t reservedBit) {
  BitWriter bits;
  PutHeader(bits, 8, 0, 1, 8);
  bits.PutBits(5, 4);
  // This bit is the only difference between the frame that decodes and the one that fails.
  bits.PutBit(reservedBit);
  bits.PutBit(1);
  bits.PutGammaCode(1);
  bits.PutBits(0, 2);
  // 1 + 191 = 192 symbols fill the 3 channels of one 8 × 8 block.
  bits.PutGammaCode(191);
  return bits.GetBytes();
}

TEST(LosslessDecoderTest, TheOperationTableIsReadBeforeTheReservedBit) {
  QVIImageInfo info = Info(kPXLFormatColor, 8, 8, 24, 3);
  ImagePtr image = DecodeLikeTheLoader(info, TableFrame(0));
  ASSERT_NE(image, nullptr);
  // Blue is 1 everywhere after both integrations; green got blue added.
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) {
      const uint8_t* px = image->lineTable[y] + 4 * x;
      ASSERT_EQ(px[0], 1);
      ASSERT_EQ(px[1], 1);
      // Red is 0 because only the first symbol of the stream is nonzero.
      ASSERT_EQ(px[2], 0);
    }
  }
  int result = 0;
  // A set reserved bit after the table makes decoding return 1 and give no image.
  EXPECT_EQ(DecodeLikeTheLoader(info, TableFrame(1), &result), nullptr);
  EXPECT_EQ(result, 1);
}

TEST(LosslessDecoderTest, InvalidFramesFail) {
  struct Case {
    uint32_t h0, h1, h2, h3;
    int expected;
  };
  // Each header is followed by reserved bit 0 and one zero run of 64. Headers 1 0 0 0, 8 0 0 8, 16
  // 0 0 8 and 8 0 1 8 decode. Decoding fails for a table flag with 16 first, 1 or 4 first with 8
  // last, a nonzero second byte, 2 as the third byte, and 0 last with 8 first.
  const Case cases[] = {
      {1, 0, 0, 0, 0},  {8, 0, 0, 8, 0},  {16, 0, 0, 8, 0}, {8, 0, 1, 8, 0},
      {16, 0, 1, 8, 1}, {1, 0, 0, 8, 1},  {8, 1, 0, 8, 1},  {8, 0, 2, 8, 1},
      {4, 0, 0, 8, 1},  {8, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h0 << " " << c.h1 << " " << c.h2 << " " << c.h3);
    BitWriter bits;
    PutHeader(bits, c.h0, c.h1, c.h2, c.h3);
    bits.PutBit(0);
    bits.PutBit(0);  // a zero run of 64
    bits.PutGammaCode(64);
    // -1 is not one of the checked results, so a result that is never set fails the check.
    int result = -1;
    DecodeLikeTheLoader(Info(kPXLFormatGrey, 8, 8, 8, 3), bits.GetBytes(), &result);
    EXPECT_EQ(result, c.expected);
  }
}

TEST(LosslessDecoderTest, ReservedBitShortDataAndMissingWriterFail) {
  Picture picture = MakePicture(kPXLFormatColor, 24, 30, 20, 5);
  for (int32_t arch : {kQVIArchGamma, kQVIArchHuffman, kQVIArchArithmetic}) {
    SCOPED_TRACE(arch);
    LosslessEncodeOptions options;
    options.architecture = arch;
    options.blockingDegree = 3;
    QVIImageInfo info;
    std::vector<uint8_t> frame;
    ASSERT_EQ(EncodeLosslessImage(picture.Source(), options, &info, &frame), 0);
    // The untouched frame must decode before each damaged copy is tried.
    ASSERT_NE(DecodeLikeTheLoader(info, frame), nullptr);

    std::vector<uint8_t> reserved = frame;
    // The top bit of byte 4 is the first bit after the four header bytes; setting it must make
    // every architecture fail with 1.
    reserved[4] |= 0x80;
    int result = 0;
    EXPECT_EQ(DecodeLikeTheLoader(info, reserved, &result), nullptr);
    EXPECT_EQ(result, 1);

    // Cuts inside the header, at half length and 5 bytes short of the end all fail with 1.
    for (size_t cut : {size_t{3}, frame.size() / 2, frame.size() - 5}) {
      std::vector<uint8_t> shortFrame(frame.begin(), frame.begin() + static_cast<long>(cut));
      result = 0;
      EXPECT_EQ(DecodeLikeTheLoader(info, shortFrame, &result), nullptr) << cut;
      EXPECT_EQ(result, 1);
    }
  }
  // 12 bits per pixel have no writer.
  QVIImageInfo info = Info(kPXLFormatColor, 8, 8, 24, 3);
  QUVRADecoder decoder;
  ASSERT_EQ(decoder.Initialize(info), 0);
  ImagePtr image(CreateImageBuffer(kPXLFormatColor, 8, 8, 32, 0));
  // The buffer is made at 32 bits and then relabelled to 12, so only the pixel size changes; the
  // same frame decodes at 24 bits elsewhere, yet here DecodeImage returns 1.
  image->bitsPerPixel = 12;
  MemoryContext context(TableFrame(0));
  EXPECT_EQ(decoder.DecodeImage(image.get(), &context, 0), 1);
}

TEST(LosslessDecoderTest, OnePixelPictureWritesOnlyThatPixel) {
  Picture picture{kPXLFormatRGBA, 1, 1, 32, {10, 20, 30, 40}};
  LosslessEncodeOptions options;
  options.blockingDegree = 3;
  QVIImageInfo info;
  std::vector<uint8_t> frame;
  ASSERT_EQ(EncodeLosslessImage(picture.Source(), options, &info, &frame), 0);
  ImagePtr image(CreateImageBuffer(kPXLFormatRGBA, 1, 1, 32, 0));
  // Filling with 0xEE reveals every byte the decoder writes.
  std::memset(image->pixels, 0xEE, static_cast<size_t>(image->imageSize));
  CountingDecoder decoder;
  ASSERT_EQ(decoder.Initialize(info), 0);
  MemoryContext context(frame);
  ASSERT_EQ(decoder.DecodeImage(image.get(), &context, 0), 0);
  // 1 × 1 at degree 3 decodes one block but writes just its first pixel, all four bytes.
  EXPECT_EQ(decoder.blocks, 1u);
  EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + 4), picture.pixels);
  for (int32_t i = 4; i < image->imageSize; i++) ASSERT_EQ(image->pixels[i], 0xEE) << i;
}

TEST(LosslessDecoderTest, EdgeBlocksWriteOnlyThePartInsideThePicture) {
  // 100×60 at degree 4: 7 × 4 blocks, the last column 4 pixels wide and the
  // last row 12 rows high. Decoded into a larger buffer, nothing outside
  // 100×60 changes.
  Picture picture = MakePicture(kPXLFormatColor, 32, 100, 60, 17);
  LosslessEncodeOptions options;
  options.blockingDegree = 4;
  options.bottomUp = false;
  QVIImageInfo info;
  std::vector<uint8_t> frame;
  ASSERT_EQ(EncodeLosslessImage(picture.Source(), options, &info, &frame), 0);
  // 112 × 64 covers the full 7 × 4 grid of 16-pixel blocks, so any edge-block bytes written
  // outside 100 × 60 would show.
  ImagePtr image(CreateImageBuffer(kPXLFormatColor, 112, 64, 32, 0));
  std::memset(image->pixels, 0xEE, static_cast<size_t>(image->imageSize));
  CountingDecoder decoder;
  ASSERT_EQ(decoder.Initialize(info), 0);
  MemoryContext context(frame);
  // With flag 1 a top-down picture lands top row first in memory.
  ASSERT_EQ(decoder.DecodeImage(image.get(), &context, kDecodeBottomUp), 0);
  // 28 = 7 × 4 blocks, and the last progress report counts them all.
  EXPECT_EQ(decoder.blocks, 28u);
  EXPECT_EQ(decoder.lastProgress.blocksDone, 28u);
  EXPECT_EQ(decoder.lastProgress.blocksTotal, 28u);
  for (int32_t y = 0; y < 64; y++) {
    for (int32_t x = 0; x < 112; x++) {
      const uint8_t* px = image->lineTable[y] + 4 * x;
      if (x < 100 && y < 60) {
        ASSERT_EQ(std::memcmp(px, picture.At(x, y), 3), 0) << x << "," << y;
        ASSERT_EQ(px[3], 0xEE);  // the fourth byte is not touched
      } else {
        // Outside the picture only the first byte of each pixel is checked.
        ASSERT_EQ(px[0], 0xEE) << x << "," << y;
      }
    }
  }
}

TEST(LosslessDecoderTest, ACallbackThatStopsEndsDecodingWithItsValue) {
  Picture picture = MakePicture(kPXLFormatColor, 24, 40, 40, 3);
  LosslessEncodeOptions options;
  options.blockingDegree = 3;
  QVIImageInfo info;
  std::vector<uint8_t> frame;
  ASSERT_EQ(EncodeLosslessImage(picture.Source(), options, &info, &frame), 0);
  // 40 × 40 at degree 3 has 25 blocks; stopping after the first makes DecodeImage return
  // stopResult, 7.
  ImagePtr image(CreateImageBuffer(info.formatType, 40, 40, 32, 0));
  CountingDecoder decoder;
  decoder.stopAfter = 1;
  decoder.stopResult = 7;
  ASSERT_EQ(decoder.Initialize(info), 0);
  MemoryContext context(frame);
  EXPECT_EQ(decoder.DecodeImage(image.get(), &context, 0), 7);
  EXPECT_EQ(decoder.blocks, 1u);
}

TEST(LosslessDecoderTest, AddingAndReducedPictures) {
  Picture picture = MakePicture(kPXLFormatRGBA, 32, 24, 16, 8);
  LosslessEncodeOptions options;
  options.blockingDegree = 3;
  options.bottomUp = false;
  QVIImageInfo info;
  std::vector<uint8_t> frame;
  ASSERT_EQ(EncodeLosslessImage(picture.Source(), options, &info, &frame), 0);
  QUVRADecoder decoder;
  // One Initialize serves both DecodeImage calls, each with its own context over the same frame.
  ASSERT_EQ(decoder.Initialize(info), 0);

  // Flag 2 adds the decoded bytes to those already there.
  ImagePtr image(CreateImageBuffer(info.formatType, 24, 16, 32, 0));
  std::memset(image->pixels, 3, static_cast<size_t>(image->imageSize));
  MemoryContext context(frame);
  // Each byte ends as the source byte plus 3, wrapping past 255.
  ASSERT_EQ(decoder.DecodeImage(image.get(), &context, kDecodeAddToImage | kDecodeBottomUp), 0);
  for (int32_t y = 0; y < 16; y++) {
    for (int32_t x = 0; x < 24; x++) {
      for (int c = 0; c < 4; c++) {
        ASSERT_EQ(image->lineTable[y][4 * x + c], static_cast<uint8_t>(picture.At(x, y)[c] + 3));
      }
    }
  }

  // Flag 0x1000 writes the first pixel of each block: a 3×2 picture.
  ImagePtr reduced(CreateImageBuffer(info.formatType, 3, 2, 32, 0));
  MemoryContext again(frame);
  ASSERT_EQ(decoder.DecodeImage(reduced.get(), &again, kDecodeReducedImage | kDecodeBottomUp), 0);
  for (int32_t y = 0; y < 2; y++) {
    for (int32_t x = 0; x < 3; x++) {
      // 24 × 16 at degree 3 is 3 × 2 blocks, so reduced pixel (x, y) is source pixel (8x, 8y).
      ASSERT_EQ(std::memcmp(reduced->lineTable[y] + 4 * x, picture.At(8 * x, 8 * y), 4), 0);
    }
  }
}

}  // namespace

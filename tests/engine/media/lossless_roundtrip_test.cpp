/*
 * Round-trips pictures through EncodeLosslessImage and the decoder and checks that the pixels come
 * back unchanged. The kFormats, kCodes and kSizes tables are crossed with blocking degrees, row
 * orders and the operation table option, under both the default and the fast effort. Other tests
 * compare the fast effort's frame size with the maximal one and check that both row orders load
 * the same rows. They also check that a flat picture codes small, and that files written by
 * WriteQVIImageFile load through PXLImage with the expected progress calls and palette.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/file_object.h"
#include "engine/media/pxl_image.h"
#include "engine/media/quvra_tables.h"
#include "engine/media/qvi_writer.h"
#include "lossless_test_support.h"

namespace {

using namespace lossless_test;

struct Format {
  const char* name;
  uint32_t formatType;
  int32_t bits;
};
// Palette pictures are 8 bits like grey; colour is tried at both 24 and 32 bits.
const Format kFormats[] = {
    {"grey", kPXLFormatGrey, 8},
    {"palette", kPXLFormatColor | kPXLFormatWithPalette, 8},
    {"rgb24", kPXLFormatColor, 24},
    {"rgb32", kPXLFormatColor, 32},
    {"rgba", kPXLFormatRGBA, 32},
};

struct Code {
  const char* name;
  int32_t architecture;
  uint32_t version;
};
// Gamma is tried under both versions, Huffman and arithmetic only under version 2.
const Code kCodes[] = {
    {"gamma1", kQVIArchGamma, kQVICodecVersion1},
    {"gamma2", kQVIArchGamma, kQVICodecVersion2},
    {"huffman", kQVIArchHuffman, kQVICodecVersion2},
    {"arith", kQVIArchArithmetic, kQVICodecVersion2},
};

struct Size {
  int32_t width, height;
};
// 1 × 1 is a single partial block; the other sizes leave partial blocks on both edges at every
// degree tried, since none is a multiple of 8 either way.
const Size kSizes[] = {{1, 1}, {13, 7}, {37, 29}, {70, 9}};

TEST(LosslessRoundTripTest, EveryFormatCodeDegreeSizeAndRowOrder) {
  InitializeQUVRADecoderTables();  // as at library start
  uint32_t seed = 0;
  for (const Format& format : kFormats) {
    for (const Code& code : kCodes) {
      // 5 formats × 4 codes × 4 degrees × 4 sizes × 2 row orders × 2 table settings: 1280 cases.
      for (int32_t degree = 3; degree <= 6; degree++) {
        for (const Size& size : kSizes) {
          for (bool bottomUp : {true, false}) {
            for (bool table : {false, true}) {
              SCOPED_TRACE(testing::Message() << format.name << " " << code.name << " degree "
                                              << degree << " " << size.width << "x" << size.height
                                              << (bottomUp ? " bottom-up" : " top-down")
                                              << (table ? " table" : ""));
              Picture picture = MakePicture(format.formatType, format.bits, size.width,
                                            size.height, ++seed);
              LosslessEncodeOptions options;
              options.architecture = code.architecture;
              options.codecVersion = code.version;
              options.blockingDegree = degree;
              options.bottomUp = bottomUp;
              options.operationTable = table;
              QVIImageInfo info;
              std::vector<uint8_t> frame;
              // The encoder refuses an operation table under the arithmetic code for pictures over
              // 8 bits and returns 1; every other case must encode.
              const bool refused = table && code.architecture == kQVIArchArithmetic &&
                                   format.bits > 8;
              ASSERT_EQ(EncodeLosslessImage(picture.Source(), options, &info, &frame),
                        refused ? 1 : 0);
              if (refused) continue;
              // The row order travels in the sign of the height: positive for bottom-up, negative
              // for top-down.
              EXPECT_EQ(info.height, bottomUp ? size.height : -size.height);
              int result = -1;
              ImagePtr image = DecodeLikeTheLoader(info, frame, &result);
              ASSERT_NE(image, nullptr) << "result " << result;
              std::string where;
              ASSERT_TRUE(SamePixels(picture, image.get(), &where)) << where;
            }
          }
        }
      }
    }
  }
}

// The fast effort makes its own choices (and a single coding pass), so it
// gets the same round trip over formats, codes, sizes and row orders.
TEST(LosslessRoundTripTest, FastEffortRoundTripsEveryFormatCodeAndRowOrder) {
  InitializeQUVRADecoderTables();
  uint32_t seed = 500;
  for (const Format& format : kFormats) {
    for (const Code& code : kCodes) {
      for (int32_t degree : {3, 4, 6}) {
        for (const Size& size : kSizes) {
          for (bool bottomUp : {true, false}) {
            for (bool table : {false, true}) {
              // Here the refused combination is skipped instead of checked.
              if (table && code.architecture == kQVIArchArithmetic && format.bits > 8) continue;
              SCOPED_TRACE(testing::Message() << format.name << " " << code.name << " degree "
                                              << degree << " " << size.width << "x" << size.height
                                              << (bottomUp ? " bottom-up" : " top-down")
                                              << (table ? " table" : ""));
              Picture picture = MakePicture(format.formatType, format.bits, size.width,
                                            size.height, ++seed);
              LosslessEncodeOptions options;
              options.effort = EncodeEffort::kFast;
              options.architecture = code.architecture;
              options.codecVersion = code.version;
              options.blockingDegree = degree;
              options.bottomUp = bottomUp;
              options.operationTable = table;
              QVIImageInfo info;
              std::vector<uint8_t> frame;
              ASSERT_EQ(EncodeLosslessImage(picture.Source(), options, &info, &frame), 0);
              int result = -1;
              ImagePtr image = DecodeLikeTheLoader(info, frame, &result);
              ASSERT_NE(image, nullptr) << "result " << result;
              std::string where;
              ASSERT_TRUE(SamePixels(picture, image.get(), &where)) << where;
            }
          }
        }
      }
    }
  }
}

// The quick choice must still find the differences and the inter-channel
// operation that a picture needs: on ramps whose channels move together it
// codes within a fifth of the full search, and far below no choice at all.
TEST(LosslessRoundTripTest, FastEffortStaysCloseToTheFullSearch) {
  Picture picture{kPXLFormatColor, 96, 64, 24, {}};
  picture.pixels.resize(96 * 64 * 3);
  for (int32_t y = 0; y < 64; y++) {
    for (int32_t x = 0; x < 96; x++) {
      // All three channels follow one base, so they move together: channel 0 is base + 30, channel
      // 1 is base, and channel 2 is three quarters of base + 10, each cut to a byte.
      const int32_t base = (x * x / 7 + 5 * y + ((x * 7 + y * 13) % 11)) & 0xFF;
      uint8_t* px = picture.At(x, y);
      px[0] = static_cast<uint8_t>(base + 30);
      px[1] = static_cast<uint8_t>(base);
      px[2] = static_cast<uint8_t>(base * 3 / 4 + 10);
    }
  }
  for (const Code& code : kCodes) {
    SCOPED_TRACE(code.name);
    size_t sizes[2] = {};
    for (EncodeEffort effort : {EncodeEffort::kFast, EncodeEffort::kMax}) {
      LosslessEncodeOptions options;
      options.effort = effort;
      options.architecture = code.architecture;
      options.codecVersion = code.version;
      QVIImageInfo info;
      std::vector<uint8_t> frame;
      ASSERT_EQ(EncodeLosslessImage(picture.Source(), options, &info, &frame), 0);
      ImagePtr image = DecodeLikeTheLoader(info, frame);
      ASSERT_NE(image, nullptr);
      std::string where;
      ASSERT_TRUE(SamePixels(picture, image.get(), &where)) << where;
      // sizes[0] gets the fast frame and sizes[1] the maximal one.
      sizes[effort == EncodeEffort::kMax] = frame.size();
    }
    // The fast frame may be at most a fifth larger: against a 1000-byte maximal frame it may take
    // 1200 bytes.
    EXPECT_LE(sizes[0], sizes[1] * 6 / 5) << "fast " << sizes[0] << ", max " << sizes[1];
  }
}

TEST(LosslessRoundTripTest, BothRowOrdersLoadTheSamePicture) {
  Picture picture = MakePicture(kPXLFormatRGBA, 32, 45, 33, 99);
  std::vector<uint8_t> rows[2];
  for (bool bottomUp : {true, false}) {
    LosslessEncodeOptions options;
    options.bottomUp = bottomUp;
    QVIImageInfo info;
    std::vector<uint8_t> frame;
    ASSERT_EQ(EncodeLosslessImage(picture.Source(), options, &info, &frame), 0);
    ImagePtr image = DecodeLikeTheLoader(info, frame);
    ASSERT_NE(image, nullptr);
    for (int32_t y = 0; y < 33; y++) {
      // Rows are gathered top row first as they sit in the buffer, 45 × 4 bytes each, so any
      // effect of the row order would show in the comparison.
      rows[bottomUp].insert(rows[bottomUp].end(), image->lineTable[y], image->lineTable[y] + 45 * 4);
    }
  }
  EXPECT_EQ(rows[0], rows[1]);
}

TEST(LosslessRoundTripTest, FlatPicturesCodeSmall) {
  // A single colour costs little more than the block headers.
  Picture picture{kPXLFormatColor, 64, 64, 24, std::vector<uint8_t>(64 * 64 * 3, 0x40)};
  for (const Code& code : kCodes) {
    SCOPED_TRACE(code.name);
    LosslessEncodeOptions options;
    options.architecture = code.architecture;
    options.codecVersion = code.version;
    QVIImageInfo info;
    std::vector<uint8_t> frame;
    ASSERT_EQ(EncodeLosslessImage(picture.Source(), options, &info, &frame), 0);
    // 4096 pixels of one value must code in under 120 bytes under every code.
    EXPECT_LT(frame.size(), 120u);
    ImagePtr image = DecodeLikeTheLoader(info, frame);
    ASSERT_NE(image, nullptr);
    std::string where;
    EXPECT_TRUE(SamePixels(picture, image.get(), &where)) << where;
  }
}

TEST(LosslessRoundTripTest, ImageFilesLoadThroughPXLImage) {
  struct Case {
    uint32_t formatType;
    int32_t bits;
    int32_t architecture;
    bool bottomUp;
  };
  const Case cases[] = {
      {kPXLFormatColor | kPXLFormatWithPalette, 8, kQVIArchHuffman, true},
      {kPXLFormatRGBA, 32, kQVIArchArithmetic, false},
      {kPXLFormatColor, 24, kQVIArchGamma, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formatType);
    // The format value doubles as the seed.
    Picture picture = MakePicture(c.formatType, c.bits, 50, 31, c.formatType);
    LosslessEncodeOptions options;
    options.architecture = c.architecture;
    options.bottomUp = c.bottomUp;
    QVIImageFileParts parts;
    std::vector<uint8_t> frame;
    ASSERT_EQ(EncodeLosslessImage(picture.Source(), options, &parts.imageInfo, &frame), 0);
    std::vector<uint32_t> palette(256);
    // Entry i is i × 0x010203, so entry 7 is 0x070E15.
    for (uint32_t i = 0; i < 256; i++) palette[i] = i * 0x010203u;
    if (c.formatType & kPXLFormatWithPalette) {
      parts.palette = palette.data();
      parts.paletteCount = 256;
    }
    parts.frame = frame.data();
    parts.frameLength = static_cast<uint32_t>(frame.size());
    EMemoryFile file;
    ASSERT_EQ(file.Create(1024), 0);
    ASSERT_EQ(WriteQVIImageFile(&file, parts), 0);
    // Writing leaves the position at the end, so the file is rewound before loading.
    file.Seek(0, kSeekBegin);

    PXLImage image;
    uint32_t calls = 0;
    auto progress = [](PXLImage*, void* parameter, uint32_t, uint32_t) {
      ++*static_cast<uint32_t*>(parameter);
      return 0;
    };
    // The callback counts its calls through the parameter and always returns 0, so decoding runs
    // to the end.
    ASSERT_EQ(image.LoadImage(&file, progress, &calls), nullptr);
    EXPECT_EQ(calls, 1 + 4u * 2u);  // (0, 0), then 4 × 2 blocks of 16
    std::string where;
    EXPECT_TRUE(SamePixels(picture, image.GetImageInfo(), &where)) << where;
    if (c.formatType & kPXLFormatWithPalette) {
      EXPECT_EQ(image.GetImageInfo()->palette[7], palette[7]);
    }
  }
}

}  // namespace

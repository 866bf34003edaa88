/*
 * Round-trip tests of the block-transform encoder. Each test builds a synthetic picture with the
 * support header, encodes it through EncodeAndDecode and decodes the frame with the test decoder.
 * It then compares the result with the source by per-channel PSNR, by mean byte bias or by exact
 * rows. The options varied are transformation, chroma sampling, quality, effort, row order and
 * filter. One test also writes the frame into an image file and loads it back through PXLImage,
 * and the last checks that unsupported options and formats return 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "block_transform_test_support.h"
#include "engine/core/file_object.h"
#include "engine/media/block_transform_encoder.h"
#include "engine/media/pxl_image.h"
#include "engine/media/qvi_writer.h"

namespace {

using block_test::ChannelPsnr;
using block_test::Picture;

// The source points into the picture's pixel vector, so the picture must outlive it. The row
// stride is width times bytes per pixel because rows are packed without padding: a 100-wide 24-bit
// picture gives 300.
BlockTransformSource SourceOf(const Picture& p) {
  return {p.formatType, p.width, p.height, p.bits, p.pixels.data(), p.width * p.BytesPerPixel()};
}

// Keeps the header, the frame bytes and the decoded pixels of one encoding together, so a test can
// check all three.
struct Coded {
  QVIImageInfo info{};
  std::vector<uint8_t> frame;
  block_test::Decoded decoded;
};

// Lapped pictures keep their lapped frames here, so that both transforms
// are tried on every case (the choice has its own tests).
Coded EncodeAndDecode(const Picture& picture, BlockTransformOptions options) {
  options.cosineFrameAllowed = false;
  Coded out;
  // EXPECT rather than ASSERT, because this helper returns a value; a failed encode is recorded
  // and the caller's ASSERT on the decoded image stops the test.
  EXPECT_EQ(EncodeBlockTransformImage(SourceOf(picture), options, &out.info, &out.frame), 0);
  if (options.transformation == kBlockTransformLapped) {
    EXPECT_NE(out.frame[2], 1);
  }
  out.decoded = block_test::Decode(out.info, out.frame);
  EXPECT_EQ(out.decoded.result, 0);
  return out;
}

// Label used in traces and printed lines. For example, lapped, half sampling, quality 90 and fast
// effort give "lapped 4:2:0 quality 90 fast". Any transformation other than kBlockTransformDct
// reads as lapped, and any sampling other than kChromaHalf reads as 4:4:4.
std::string Describe(const BlockTransformOptions& o) {
  return std::string(o.transformation == kBlockTransformDct ? "cosine" : "lapped") +
         (o.sampling == kChromaHalf ? " 4:2:0" : " 4:4:4") + " quality " + std::to_string(o.quality) +
         (o.effort == EncodeEffort::kFast ? " fast" : "");
}

// All four pairings of the two transformations with maximum and fast effort, iterated by the
// grey-bias and row-order tests.
const std::pair<uint32_t, EncodeEffort> kTransformationsAndEfforts[] = {
    {kBlockTransformDct, EncodeEffort::kMax},
    {kBlockTransformLapped, EncodeEffort::kMax},
    {kBlockTransformDct, EncodeEffort::kFast},
    {kBlockTransformLapped, EncodeEffort::kFast},
};

struct QualityCase {
  const char* name;
  Picture picture;
  // At quality 90, for blue, green and red at 4:4:4 and at 4:2:0, and for
  // alpha. Halved colour differences cost most where colours change fast.
  double minimumFull, minimumHalf, minimumAlpha;
};

// Each case runs under both transformations and both samplings, so there are 3 × 2 × 2 = 12
// encodings at quality 90. A minimumAlpha of 0 is never read, because only sprite art is RGBA.
TEST(BlockTransformRoundTrip, PicturesReachTheirQualityWithEveryCodeAndSampling) {
  const QualityCase cases[] = {
      {"gradients", block_test::Gradients(100, 70), 38.0, 35.5, 0},
      {"smooth noise", block_test::SmoothNoise(96, 80, 4), 33.5, 28.5, 0},
      {"sprite art", block_test::SpriteArt(90, 72, 9), 32.5, 24.0, 37.0},
  };
  for (const QualityCase& c : cases) {
    for (uint32_t transformation : {kBlockTransformDct, kBlockTransformLapped}) {
      for (uint32_t sampling : {kChromaFull, kChromaHalf}) {
        BlockTransformOptions options;
        options.transformation = transformation;
        options.sampling = sampling;
        options.quality = 90;
        SCOPED_TRACE(std::string(c.name) + " " + Describe(options));
        Coded coded = EncodeAndDecode(c.picture, options);
        ASSERT_TRUE(coded.decoded.image);
        // RGBA pictures add channel 3, alpha, which is checked against minimumAlpha.
        const int channels = c.picture.formatType == kPXLFormatRGBA ? 4 : 3;
        for (int channel = 0; channel < channels; channel++) {
          const double psnr = ChannelPsnr(c.picture, coded.decoded.image.get(), channel);
          // The printed PSNR and frame size are for reading only; nothing checks them.
          std::printf("%-12s %-22s channel %d: %.2f dB, %zu bytes\n", c.name,
                      Describe(options).c_str(), channel, psnr, coded.frame.size());
          // For example, sprite art at 4:2:0 needs 24.0 dB in channels 0 to 2, while its channel 3
          // needs 37.0 at either sampling.
          const double minimum = channel == 3                ? c.minimumAlpha
                                 : sampling == kChromaFull ? c.minimumFull
                                                           : c.minimumHalf;
          EXPECT_GE(psnr, minimum) << "channel " << channel;
        }
      }
    }
  }
}

// The fast effort's own path (a macroblock at a time for the cosine
// transform, plain 2×2 means for halved colour differences, no rate pass)
// at quality 90: it spends more bytes than the full search, and must come
// at least this close to the picture.
TEST(BlockTransformRoundTrip, FastEffortReachesItsQuality) {
  // The fast path's own limits: higher than the full search at 4:4:4 for gradients and smooth
  // noise, and lower at 4:2:0 for smooth noise and sprite art.
  const QualityCase cases[] = {
      {"gradients", block_test::Gradients(100, 70), 40.0, 35.0, 0},
      {"smooth noise", block_test::SmoothNoise(96, 80, 4), 36.0, 28.0, 0},
      {"sprite art", block_test::SpriteArt(90, 72, 9), 33.0, 22.0, 40.0},
  };
  for (const QualityCase& c : cases) {
    for (uint32_t transformation : {kBlockTransformDct, kBlockTransformLapped}) {
      for (uint32_t sampling : {kChromaFull, kChromaHalf}) {
        BlockTransformOptions options;
        options.transformation = transformation;
        options.sampling = sampling;
        options.quality = 90;
        options.effort = EncodeEffort::kFast;
        SCOPED_TRACE(std::string(c.name) + " " + Describe(options));
        Coded coded = EncodeAndDecode(c.picture, options);
        ASSERT_TRUE(coded.decoded.image);
        const int channels = c.picture.formatType == kPXLFormatRGBA ? 4 : 3;
        for (int channel = 0; channel < channels; channel++) {
          const double psnr = ChannelPsnr(c.picture, coded.decoded.image.get(), channel);
          // The column is five wider than in the full-search test, leaving room for the " fast"
          // that Describe appends.
          std::printf("%-12s %-27s channel %d: %.2f dB, %zu bytes\n", c.name,
                      Describe(options).c_str(), channel, psnr, coded.frame.size());
          const double minimum = channel == 3                ? c.minimumAlpha
                                 : sampling == kChromaFull ? c.minimumFull
                                                           : c.minimumHalf;
          EXPECT_GE(psnr, minimum) << "channel " << channel;
        }
      }
    }
  }
}

// Qualities rise in six steps, and each step must strictly raise both green PSNR and frame size.
// lastPsnr and lastSize restart at 0 for each transformation, so quality 10 only has to give
// positive values.
TEST(BlockTransformRoundTrip, HigherQualityCostsBytesAndGainsPsnr) {
  const Picture picture = block_test::SmoothNoise(96, 96, 11);
  for (uint32_t transformation : {kBlockTransformDct, kBlockTransformLapped}) {
    double lastPsnr = 0;
    size_t lastSize = 0;
    for (int32_t quality : {10, 30, 50, 75, 90, 100}) {
      BlockTransformOptions options;
      options.transformation = transformation;
      options.quality = quality;
      SCOPED_TRACE(Describe(options));
      Coded coded = EncodeAndDecode(picture, options);
      ASSERT_TRUE(coded.decoded.image);
      // Only green, channel 1, is tracked.
      const double psnr = ChannelPsnr(picture, coded.decoded.image.get(), 1);
      std::printf("%-22s green %.2f dB, %zu bytes\n", Describe(options).c_str(), psnr,
                  coded.frame.size());
      EXPECT_GT(psnr, lastPsnr);
      EXPECT_GT(coded.frame.size(), lastSize);
      lastPsnr = psnr;
      lastSize = coded.frame.size();
    }
  }
}

TEST(BlockTransformRoundTrip, GreyColoursComeBackWithoutABias) {
  // Grey has no colour difference, where the decoder's shifts lose
  // nothing: an encoder that corrects for their average loss pushes every
  // grey pixel to blue and red one up, green one down.
  Picture grey{kPXLFormatColor, 64, 48, 24, {}};
  const Picture noise = block_test::SmoothNoise(64, 48, 3);
  for (int32_t y = 0; y < grey.height; y++) {
    for (int32_t x = 0; x < grey.width; x++) {
      // The green byte of the noise is copied into all three bytes, so blue, green and red are
      // equal in every pixel.
      for (int c = 0; c < 3; c++) grey.pixels.push_back(noise.At(x, y)[1]);
    }
  }
  for (const auto& [transformation, effort] : kTransformationsAndEfforts) {
    BlockTransformOptions options;
    options.transformation = transformation;
    options.effort = effort;
    options.sampling = kChromaFull;
    options.quality = 90;
    SCOPED_TRACE(Describe(options));
    const Coded coded = EncodeAndDecode(grey, options);
    ASSERT_TRUE(coded.decoded.image);
    for (int channel = 0; channel < 3; channel++) {
      double bias = 0;
      for (int32_t y = 0; y < grey.height; y++) {
        for (int32_t x = 0; x < grey.width; x++) {
          bias += block_test::Pixel(coded.decoded.image.get(), x, y)[channel] - grey.At(x, y)[channel];
        }
      }
      // Mean signed error over 64 × 48 = 3072 pixels. Under 0.3 means the total drift stays below
      // about 921 levels, so shifting every pixel by one level fails.
      bias /= grey.width * grey.height;
      EXPECT_LT(std::abs(bias), 0.3) << "channel " << channel;
    }
  }
}

TEST(BlockTransformRoundTrip, GreyPicturesAndBothRowOrders) {
  // Height 23 is not a multiple of 16, so the last macroblock row is only partly inside the
  // picture.
  Picture grey{kPXLFormatGrey, 40, 23, 8, {}};
  Picture colour = block_test::Gradients(40, 23);
  for (int32_t y = 0; y < grey.height; y++) {
    for (int32_t x = 0; x < grey.width; x++) grey.pixels.push_back(colour.At(x, y)[1]);
  }
  for (const Picture* picture : {&grey, &colour}) {
    for (const auto& [transformation, effort] : kTransformationsAndEfforts) {
      for (bool bottomUp : {false, true}) {
        BlockTransformOptions options;
        options.transformation = transformation;
        options.effort = effort;
        options.bottomUp = bottomUp;
        options.sampling = kChromaFull;
        options.quality = 95;
        SCOPED_TRACE(Describe(options) + (bottomUp ? " bottom up" : " top down") +
                     std::to_string(picture->bits));
        Coded coded = EncodeAndDecode(*picture, options);
        ASSERT_TRUE(coded.decoded.image);
        // The info's height is positive for bottom-up frames and negative for top-down ones;
        // Decode flips either so that row 0 is the top.
        EXPECT_EQ(coded.info.height, bottomUp ? 23 : -23);
        // 8-bit grey decodes to 8 bits, and 24-bit colour to Decode's default of 32.
        EXPECT_EQ(coded.decoded.image->bitsPerPixel, picture->bits == 8 ? 8 : 32);
        // Channel 0 is the only byte of a grey pixel.
        EXPECT_GE(ChannelPsnr(*picture, coded.decoded.image.get(), 0), 36.0);
      }
    }
  }
}

TEST(BlockTransformRoundTrip, FilterIsUsedWhereItHelps) {
  // Coarse quantisation of smooth ramps leaves block edges that the
  // smoothing softens.
  const Picture picture = block_test::Gradients(128, 96);
  for (uint32_t transformation : {kBlockTransformDct, kBlockTransformLapped}) {
    BlockTransformOptions options;
    options.transformation = transformation;
    // Quality 15 quantises coarsely enough that plain and filtered encodings of the same ramps
    // differ.
    options.quality = 15;
    SCOPED_TRACE(Describe(options));
    const Coded plain = EncodeAndDecode(picture, options);
    options.filter = true;
    const Coded filtered = EncodeAndDecode(picture, options);
    ASSERT_TRUE(plain.decoded.image && filtered.decoded.image);
    // Frame byte 1 must hold exactly these two flags and nothing else.
    EXPECT_EQ(filtered.frame[1], kFrameHasTables | kFrameSmoothing);
    for (int channel = 0; channel < 3; channel++) {
      // The filtered frame must strictly beat the plain one in every colour channel.
      EXPECT_GT(ChannelPsnr(picture, filtered.decoded.image.get(), channel),
                ChannelPsnr(picture, plain.decoded.image.get(), channel))
          << "channel " << channel;
    }
  }
}

TEST(BlockTransformRoundTrip, ImageFileLoadsLikeTheGameDoes) {
  const Picture picture = block_test::SpriteArt(50, 34, 2);
  BlockTransformOptions options;
  options.transformation = kBlockTransformLapped;
  // Encodes a lapped frame, writes it as an image file in memory, loads it as the game does and
  // compares rows with the test decoder's output.
  Coded coded = EncodeAndDecode(picture, options);
  ASSERT_TRUE(coded.decoded.image);

  QVIImageFileParts parts;
  parts.imageInfo = coded.info;
  parts.frame = coded.frame.data();
  parts.frameLength = static_cast<uint32_t>(coded.frame.size());
  EMemoryFile file;
  // The buffer leaves room beyond the frame for the rest of the file.
  ASSERT_EQ(file.Create(static_cast<uint32_t>(coded.frame.size()) + 4096), 0);
  ASSERT_EQ(WriteQVIImageFile(&file, parts), 0);
  // The bytes are copied out of the writer, so the reader works on its own buffer.
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(file.GetData()),
                             static_cast<const uint8_t*>(file.GetData()) + file.GetLength());
  EMemoryFile reader;
  reader.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  PXLImage image;
  // LoadImage signals success with nullptr.
  ASSERT_EQ(image.LoadImage(&reader, nullptr, nullptr), nullptr);
  const PXLImageInfo* loaded = image.GetImageInfo();
  ASSERT_EQ(loaded->bitsPerPixel, 32);
  for (int32_t y = 0; y < picture.height; y++) {
    // 4 × 50 = 200 bytes is one full row of the 50-wide picture at 32 bits per pixel.
    ASSERT_EQ(0, std::memcmp(loaded->lineTable[y], coded.decoded.image->lineTable[y], 4 * 50))
        << "row " << y;
  }
}

// Each call must return 1. Transformation 2 is neither of the two named ones, the sampling value
// is neither kChromaFull nor kChromaHalf, and the format carries a palette. Options are reset
// between calls so that only one thing is wrong each time.
TEST(BlockTransformRoundTrip, RefusesWhatItCannotCode) {
  const Picture colour = block_test::Gradients(16, 16);
  QVIImageInfo info;
  std::vector<uint8_t> frame;
  BlockTransformSource source = SourceOf(colour);
  BlockTransformOptions options;
  options.transformation = 2;
  EXPECT_EQ(EncodeBlockTransformImage(source, options, &info, &frame), 1);
  options = {};
  options.sampling = 0x00040202;
  EXPECT_EQ(EncodeBlockTransformImage(source, options, &info, &frame), 1);
  source.formatType = kPXLFormatColor | kPXLFormatWithPalette;
  // The source still has its palette format here, while the options are defaults.
  EXPECT_EQ(EncodeBlockTransformImage(source, {}, &info, &frame), 1);
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "block_transform_test_support.h"
#include "engine/media/block_transform_encoder.h"
#include "engine/media/block_transform_encoder_choice.h"

namespace {

using block_test::Picture;

BlockTransformSource SourceOf(const Picture& p) {
  return {p.formatType, p.width, p.height, p.bits, p.pixels.data(), p.width * p.BytesPerPixel()};
}

// Blue, green and red, and alpha when the picture has it.
double SquaredError(const Picture& picture, const PXLImageInfo* image) {
  const int channels = picture.formatType == kPXLFormatRGBA ? 4 : 3;
  double sum = 0;
  for (int32_t y = 0; y < picture.height; y++) {
    for (int32_t x = 0; x < picture.width; x++) {
      for (int c = 0; c < channels; c++) {
        const double d = block_test::Pixel(image, x, y)[c] - picture.At(x, y)[c];
        sum += d * d;
      }
    }
  }
  return sum;
}

TEST(BlockTransformEncoderChoice, DecodedErrorIsTheDecodersInBothRowOrders) {
  // Sprite art comes with alpha.
  const Picture picture = block_test::SpriteArt(40, 27, 4);
  ASSERT_EQ(picture.formatType, kPXLFormatRGBA);
  for (bool bottomUp : {false, true}) {
    SCOPED_TRACE(bottomUp ? "bottom up" : "top down");
    BlockTransformOptions options;
    options.quality = 40;
    options.bottomUp = bottomUp;
    QVIImageInfo info{};
    std::vector<uint8_t> frame;
    ASSERT_EQ(EncodeBlockTransformImage(SourceOf(picture), options, &info, &frame), 0);
    const block_test::Decoded decoded = block_test::Decode(info, frame);
    ASSERT_EQ(decoded.result, 0);
    // Decode turns the rows to the picture's order, as the measure must.
    EXPECT_DOUBLE_EQ(DecodedSquaredError(SourceOf(picture), info, frame),
                     SquaredError(picture, decoded.image.get()));
    frame[0] = 39;  // not a frame any more
    EXPECT_LT(DecodedSquaredError(SourceOf(picture), info, frame), 0.0);
  }
}

TEST(BlockTransformEncoderChoice, LappedPicturesTakeTheCosineFrameOnlyWhenItIsBetter) {
  struct Case {
    const char* name;
    Picture picture;
  };
  const Case cases[] = {
      {"gradients", block_test::Gradients(96, 64)},
      {"smooth noise", block_test::SmoothNoise(96, 64, 5)},
      {"sprite art", block_test::SpriteArt(96, 64, 6)},
  };
  bool sawCosine = false;
  for (const Case& c : cases) {
    for (int32_t quality : {30, 90}) {
      SCOPED_TRACE(std::string(c.name) + " quality " + std::to_string(quality));
      BlockTransformOptions options;
      options.transformation = kBlockTransformLapped;
      options.quality = quality;
      // Without the automatic choice a lapped picture is always a lapped frame.
      QVIImageInfo plainInfo{};
      std::vector<uint8_t> plain;
      ASSERT_EQ(EncodeBlockTransformImage(SourceOf(c.picture), options, &plainInfo, &plain), 0);
      EXPECT_NE(plain[2], 1);
      options.cosineFrameAllowed = true;
      QVIImageInfo info{};
      std::vector<uint8_t> chosen;
      ASSERT_EQ(EncodeBlockTransformImage(SourceOf(c.picture), options, &info, &chosen), 0);
      EXPECT_EQ(info.transformation, kBlockTransformLapped);
      const block_test::Decoded decoded = block_test::Decode(info, chosen);
      ASSERT_EQ(decoded.result, 0);

      // The lapped frame alone, as it would have been written.
      QVIImageInfo lappedInfo{};
      BlockTransformFrame lappedFrame;
      ASSERT_EQ(EncodeBlockTransformFrame(SourceOf(c.picture), options, &lappedInfo, &lappedFrame), 0);
      const std::vector<uint8_t> lapped = WriteBlockTransformFrame(lappedFrame);
      const double chosenError = DecodedSquaredError(SourceOf(c.picture), info, chosen);
      const double lappedError = DecodedSquaredError(SourceOf(c.picture), info, lapped);
      if (chosen[2] == 1) {
        sawCosine = true;
        // Never worse on both counts than what it replaced.
        EXPECT_TRUE(chosen.size() < lapped.size() || chosenError < lappedError)
            << chosen.size() << " bytes, error " << chosenError << " against " << lapped.size()
            << " bytes, error " << lappedError;
      } else {
        EXPECT_EQ(chosen, lapped);
      }
    }
  }
  // Ramps cost a lapped frame its block means without prediction.
  EXPECT_TRUE(sawCosine);
}

}  // namespace

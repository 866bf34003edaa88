/*
 * Tests WritePngBgrx, which writes 4-byte blue, green, red, unused pixels into a PNG file. Each
 * file is read back through libpng's simplified API as RGB and compared with the expected bytes. A
 * positive stride walks rows downward in memory and a negative one walks upward from the pointer.
 * Success returns an empty string and failure returns a non-empty reason. Each test works in its
 * own temporary folder, created in SetUp and removed in TearDown.
 */
#include "platform/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

class PngWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // A random suffix keeps concurrent test runs from sharing a folder.
    folder_ = fs::temp_directory_path() / ("halvo_png_test_" + std::to_string(random()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload makes cleanup failure silent instead of throwing out of TearDown.
    fs::remove_all(folder_, ignored);
  }

  // Reads the file back as RGB rows; empty when libpng cannot read it.
  static std::vector<uint8_t> ReadRgb(const std::string& path, int* width, int* height,
                                      bool* storedWithoutAlpha) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    *storedWithoutAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) == 0;
    image.format = PNG_FORMAT_RGB;
    // Sized for the requested RGB format: 3 bytes x 3 x 2 = 18 bytes for the test picture.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks libpng for tightly packed rows.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
  }

  fs::path folder_;
};

// A 3×2 picture: every pixel has its own blue, green and red, and an x byte
// that must not leak into the file.
constexpr uint8_t kBgrx[2][3][4] = {
    {{0x01, 0x02, 0x03, 0xFF}, {0x10, 0x20, 0x30, 0x00}, {0xFF, 0x00, 0x80, 0x7F}},
    {{0xA0, 0xB0, 0xC0, 0x11}, {0x00, 0x00, 0x00, 0x22}, {0xFE, 0xFD, 0xFC, 0x33}},
};
// The same pixels with blue and red swapped and the fourth byte dropped; for example 01 02 03
// becomes 03 02 01.
const std::vector<uint8_t> kExpectedRgb = {
    0x03, 0x02, 0x01, 0x30, 0x20, 0x10, 0x80, 0x00, 0xFF,
    0xC0, 0xB0, 0xA0, 0x00, 0x00, 0x00, 0xFC, 0xFD, 0xFE,
};

TEST_F(PngWriterTest, WritesTopDownRowsWithPadding) {
  const int stride = 16;  // 12 bytes of pixels and 4 of padding per row
  // The padding bytes are filled with 0xEE, so any leak of padding into the file would show in the
  // comparison.
  std::vector<uint8_t> memory(2 * stride, 0xEE);
  for (int y = 0; y < 2; ++y) std::memcpy(&memory[y * stride], kBgrx[y], 12);

  const std::string path = (folder_ / "shot.png").string();
  EXPECT_EQ(WritePngBgrx(path, memory.data(), 3, 2, stride), "");
  int width = 0, height = 0;
  bool withoutAlpha = false;
  EXPECT_EQ(ReadRgb(path, &width, &height, &withoutAlpha), kExpectedRgb);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_TRUE(withoutAlpha);
}

TEST_F(PngWriterTest, WritesBottomUpRows) {
  // The top row sits last in memory; pixels points at it.
  std::vector<uint8_t> memory(24);
  std::memcpy(&memory[12], kBgrx[0], 12);
  std::memcpy(&memory[0], kBgrx[1], 12);

  const std::string path = (folder_ / "bottom_up.png").string();
  // Starting at offset 12, a stride of -12 reaches the second row at offset 0.
  EXPECT_EQ(WritePngBgrx(path, memory.data() + 12, 3, 2, -12), "");
  int width = 0, height = 0;
  bool withoutAlpha = false;
  EXPECT_EQ(ReadRgb(path, &width, &height, &withoutAlpha), kExpectedRgb);
}

TEST_F(PngWriterTest, ReportsWhyItCannotWrite) {
  const uint8_t pixel[4] = {};
  // Four refusals: a folder that does not exist, zero width, null pixels, and a 4-byte stride too
  // short for two 4-byte pixels.
  EXPECT_NE(WritePngBgrx((folder_ / "missing" / "a.png").string(), pixel, 1, 1, 4), "");
  EXPECT_NE(WritePngBgrx((folder_ / "empty.png").string(), pixel, 0, 1, 4), "");
  EXPECT_NE(WritePngBgrx((folder_ / "null.png").string(), nullptr, 1, 1, 4), "");
  EXPECT_NE(WritePngBgrx((folder_ / "short.png").string(), pixel, 2, 1, 4), "");
  // The refused short-stride write leaves no file behind.
  EXPECT_FALSE(fs::exists(folder_ / "short.png"));
}

}  // namespace
}  // namespace platform

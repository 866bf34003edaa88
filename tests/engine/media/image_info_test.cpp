/*
 * Tests for the image record functions: creating buffers, flipping them, cutting views or copies
 * out of them, counting references to them, and the ownership states of PXLImage. Each record is
 * held in a unique_ptr whose deleter drops one reference through ReleaseImage, so every created
 * record is released once. Pixels are read through PixelAt, so flipped and unflipped records are
 * addressed the same way. Several tests change a record and then restore it before release,
 * because a short record is refused by ReleaseImage.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/media/image_info.h"
#include "engine/media/pxl_image.h"

namespace {

// True when the low four bits of the address are zero.
bool Aligned16(const void* address) { return (reinterpret_cast<uintptr_t>(address) & 15) == 0; }

// Deleter that releases one reference instead of calling delete, matching how CreateImageBuffer
// hands records out.
struct ReleaseRecord {
  void operator()(PXLImageInfo* image) const { ReleaseImage(image); }
};
using ImagePtr = std::unique_ptr<PXLImageInfo, ReleaseRecord>;

// Pixel (x, y) of an 8-bit or 32-bit picture through its line table.
uint8_t* PixelAt(const PXLImageInfo* image, int x, int y) {
  // Goes through lineTable, so after a flip y still counts from the logical top; bitsPerPixel / 8
  // gives 1 or 4 bytes per pixel here, e.g. x = 3 at 32 bits is 12 bytes in.
  return image->lineTable[y] + x * image->bitsPerPixel / 8;
}

// bytesPerLine is the row size rounded up to a multiple of 16 with 16 as the least; each mask is
// the largest value of the form 2^k - 1 not above the size.
struct LayoutCase {
  int32_t width, height, bits;
  int32_t bytesPerLine;
  int32_t paletteCount;
  uint32_t widthMask, heightMask;
};

TEST(ImageBufferTest, LayoutOfNewBuffers) {
  // Worked rows: 3 pixels at 24 bits are 9 bytes, padded to 16; 6 at 24 bits are 18, padded to 32;
  // 100 at 16 bits are 200, padded to 208; heights 7 and 60 give masks 7 and 31.
  const LayoutCase cases[] = {
      {1, 1, 32, 16, 0, 1, 1},          {640, 480, 32, 2560, 0, 511, 255},
      {3, 4, 24, 16, 0, 3, 3},          {6, 7, 24, 32, 0, 3, 7},
      {100, 60, 16, 208, 0, 63, 31},    {17, 2, 8, 32, 256, 15, 1},
      {0, -5, 32, 16, 0, 1, 1},  // sizes below 1 become 1
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    ImagePtr image(CreateImageBuffer(kPXLFormatColor, c.width, c.height, c.bits, 0));
    ASSERT_NE(image, nullptr);
    // The expected height is clamped the same way, so the {0, -5} case expects a 1 x 1 buffer.
    const int32_t height = c.height < 1 ? 1 : c.height;
    EXPECT_EQ(image->recordSize, kPXLImageInfoFullSize);
    EXPECT_EQ(image->bytesPerLine, c.bytesPerLine);
    // One spare row beyond the height is allocated, e.g. 480 rows take 481 * 2560 bytes.
    EXPECT_EQ(image->imageSize, (height + 1) * c.bytesPerLine);
    EXPECT_EQ(image->paletteCount, c.paletteCount);
    EXPECT_EQ(image->widthMask, c.widthMask);
    EXPECT_EQ(image->heightMask, c.heightMask);
    EXPECT_EQ(image->reserved, 0u);
    EXPECT_EQ(image->creationFlags, 0u);
    EXPECT_TRUE(Aligned16(image.get()));
    EXPECT_TRUE(Aligned16(image->pixels));
    EXPECT_TRUE(Aligned16(image->lineTable));
    for (int32_t row = 0; row < height; ++row) {
      ASSERT_EQ(image->lineTable[row], image->pixels + row * c.bytesPerLine);
    }
    // The pixel area, spare row included, starts zeroed and is writable.
    for (int32_t i = 0; i < image->imageSize; ++i) ASSERT_EQ(image->pixels[i], 0) << i;
    // Writing all imageSize bytes, spare row included, checks that the allocation covers them.
    std::memset(image->pixels, 0xAB, static_cast<size_t>(image->imageSize));
  }
}

TEST(ImageBufferTest, SmallDepthsGetGreyRampPalette) {
  ImagePtr image(CreateImageBuffer(kPXLFormatGrey, 4, 4, 8, 0));
  ASSERT_NE(image->palette, nullptr);
  EXPECT_TRUE(Aligned16(image->palette));
  EXPECT_EQ(image->palette[0], 0u);
  // Each grey entry repeats its index in all three colour bytes.
  EXPECT_EQ(image->palette[1], 0x010101u);
  EXPECT_EQ(image->palette[255], 0xFFFFFFu);
  // The palette and the line table lie outside the pixel area.
  EXPECT_LE(reinterpret_cast<uint8_t*>(image->palette + 256), image->pixels);
  EXPECT_LE(reinterpret_cast<uint8_t*>(image->lineTable + 4),
            reinterpret_cast<uint8_t*>(image->palette));

  ImagePtr colour(CreateImageBuffer(kPXLFormatColor, 4, 4, 32, 0));
  EXPECT_EQ(colour->palette, nullptr);
}

TEST(ImageBufferTest, RefusesRowsTooLong) {
  // The first width times 4 bytes already exceeds 32 bits; the second does not, so the refusal
  // limit lies below plain 32-bit overflow.
  EXPECT_EQ(CreateImageBuffer(kPXLFormatColor, 0x7FFFFFFF, 1, 32, 0), nullptr);
  EXPECT_EQ(CreateImageBuffer(kPXLFormatColor, 0x07FFFFFD, 1, 32, 0), nullptr);
}

TEST(ImageBufferTest, DeviceBitmapRequestFallsBackToMemory) {
  // The device bitmap flag is dropped from creationFlags and the record gets ordinary memory with
  // no device context or bitmap.
  ImagePtr image(CreateImageBuffer(kPXLFormatColor, 8, 8, 32, kPXLCreateDibSection));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->creationFlags & kPXLCreateDibSection, 0u);
  EXPECT_EQ(image->deviceContext, nullptr);
  EXPECT_EQ(image->bitmap, nullptr);
}

TEST(ImageBufferTest, FlipTurnsAddressingAndTwiceRestores) {
  ImagePtr image(CreateImageBuffer(kPXLFormatGrey, 5, 3, 8, 0));
  for (int y = 0; y < 3; ++y) *PixelAt(image.get(), 0, y) = static_cast<uint8_t>(10 + y);
  const PXLImageInfo before = *image;
  // 5 pixels at 8 bits make 16-byte lines; a flip negates bytesPerLine and imageSize, moves pixels
  // to the last stored row and reverses the line table.
  FlipImage(image.get());
  EXPECT_EQ(image->bytesPerLine, -16);
  EXPECT_EQ(image->imageSize, -before.imageSize);
  EXPECT_EQ(*PixelAt(image.get(), 0, 0), 12);
  EXPECT_EQ(*PixelAt(image.get(), 0, 2), 10);
  EXPECT_EQ(image->pixels, before.pixels + 2 * 16);
  FlipImage(image.get());
  // The whole record compares equal after two flips, so every field is restored.
  EXPECT_EQ(std::memcmp(image.get(), &before, sizeof(before)), 0);
  EXPECT_EQ(*PixelAt(image.get(), 0, 0), 10);
}

TEST(ImageBufferTest, FlipOfShortRecordLeavesLineTable) {
  ImagePtr image(CreateImageBuffer(kPXLFormatGrey, 5, 3, 8, 0));
  // With the short size the flip moves pixels to the last row (row0 + 2 * 16) but leaves lineTable
  // alone; the full size is restored afterwards so the deleter's release is not refused.
  image->recordSize = kPXLImageInfoShortSize;
  uint8_t* row0 = image->lineTable[0];
  FlipImage(image.get());
  EXPECT_EQ(image->lineTable[0], row0);
  EXPECT_EQ(image->pixels, row0 + 32);
  image->recordSize = kPXLImageInfoFullSize;
}

TEST(SubImageTest, ViewSharesClippedPixels) {
  ImagePtr source(CreateImageBuffer(kPXLFormatRGBA, 10, 8, 32, 0));
  source->reserved = 7;
  source->reserved2 = 9;
  // Rectangles are inclusive: columns -3..20 clip to 0..9 and rows 2..4 give height 3, so the view
  // starts at source row 2.
  PXLImageRect rect{-3, 2, 20, 4};
  ImagePtr view(CreateSubImage(source.get(), &rect, kPXLSubImageView));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->width, 10);
  EXPECT_EQ(view->height, 3);
  EXPECT_EQ(view->pixels, PixelAt(source.get(), 0, 2));
  EXPECT_EQ(view->bytesPerLine, source->bytesPerLine);
  // A view's imageSize covers only its own rows, with no spare row, and its width mask follows the
  // clipped width of 10.
  EXPECT_EQ(view->imageSize, 3 * source->bytesPerLine);
  EXPECT_EQ(view->formatType, kPXLFormatRGBA);
  EXPECT_EQ(view->reserved, 7u);
  EXPECT_EQ(view->reserved2, 9u);
  EXPECT_EQ(view->lineTable[2], PixelAt(source.get(), 0, 4));
  EXPECT_EQ(view->widthMask, 7u);

  PXLImageRect inner{3, 1, 4, 1};
  ImagePtr small(CreateSubImage(source.get(), &inner, kPXLSubImageView));
  // Inner covers columns 3..4 of row 1, so writes through the view land in the source.
  EXPECT_EQ(small->pixels, PixelAt(source.get(), 3, 1));
  *PixelAt(small.get(), 1, 0) = 0x5A;
  EXPECT_EQ(*PixelAt(source.get(), 4, 1), 0x5A);
}

TEST(SubImageTest, EmptyRectangleGivesNull) {
  ImagePtr source(CreateImageBuffer(kPXLFormatColor, 10, 8, 32, 0));
  // Each is empty after clipping: right before left, top past the last row, right before column 0,
  // and left past the last column.
  const PXLImageRect empties[] = {{5, 0, 4, 7}, {0, 8, 9, 9}, {-5, -5, -1, 3}, {10, 0, 12, 1}};
  for (const PXLImageRect& rect : empties) {
    EXPECT_EQ(CreateSubImage(source.get(), &rect, kPXLSubImageView), nullptr);
  }
}

TEST(SubImageTest, WithoutViewFlagCopiesRectangle) {
  ImagePtr source(CreateImageBuffer(kPXLFormatGrey, 6, 6, 8, 0));
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) *PixelAt(source.get(), x, y) = static_cast<uint8_t>(y * 6 + x);
  }
  PXLImageRect rect{2, 3, 4, 5};
  ImagePtr copy(CreateSubImage(source.get(), &rect, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->pixels, PixelAt(source.get(), 2, 3));
  // Without the view flag the copy has its own pixels; its (0, 0) holds source (2, 3), i.e. 3 * 6
  // + 2.
  EXPECT_EQ(*PixelAt(copy.get(), 0, 0), 3 * 6 + 2);
  EXPECT_EQ(*PixelAt(copy.get(), 2, 2), 5 * 6 + 4);
}

TEST(ImageCopyTest, CopiesPixelsAndPaletteInLogicalRowOrder) {
  ImagePtr source(CreateImageBuffer(kPXLFormatColor | kPXLFormatWithPalette, 3, 4, 8, 0));
  source->palette[5] = 0x00123456;
  for (int y = 0; y < 4; ++y) *PixelAt(source.get(), 2, y) = static_cast<uint8_t>(y + 1);
  // After the flip logical row y holds 4 - y; the copy follows the line table and is stored
  // upright with positive 16-byte lines.
  FlipImage(source.get());
  ImagePtr copy(CreateImageCopy(source.get(), 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->formatType, source->formatType);
  EXPECT_EQ(copy->bytesPerLine, 16);
  EXPECT_EQ(copy->palette[5], 0x00123456u);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(*PixelAt(copy.get(), 2, y), 4 - y);
  FlipImage(source.get());
}

TEST(ImageReferenceTest, CountsHoldersAndRefusesInvalidRecords) {
  PXLImageInfo* image = CreateImageBuffer(kPXLFormatColor, 2, 2, 32, 0);
  // AddRefImage and ReleaseImage return 0 on success; two added holders plus the creator need
  // three releases.
  EXPECT_EQ(AddRefImage(image), 0);
  EXPECT_EQ(AddRefImage(image), 0);
  EXPECT_EQ(ReleaseImage(image), 0);
  EXPECT_EQ(ReleaseImage(image), 0);
  image->pixels[0] = 1;  // still held by its creator
  EXPECT_EQ(ReleaseImage(image), 0);  // the last holder frees it

  // Null, a pointer 4 bytes off 16-byte alignment, and a record with the short size are all
  // refused with 1.
  EXPECT_EQ(AddRefImage(nullptr), 1);
  EXPECT_EQ(ReleaseImage(nullptr), 1);
  alignas(16) unsigned char storage[sizeof(PXLImageInfo) + 32] = {};
  auto* misaligned = reinterpret_cast<PXLImageInfo*>(storage + 4);
  EXPECT_EQ(AddRefImage(misaligned), 1);
  auto* shortRecord = reinterpret_cast<PXLImageInfo*>(storage + 16);
  shortRecord->recordSize = kPXLImageInfoShortSize;
  EXPECT_EQ(ReleaseImage(shortRecord), 1);
}

TEST(PXLImageTest, OwnershipFollowsHowTheRecordCame) {
  ImagePtr borrowed(CreateImageBuffer(kPXLFormatColor, 4, 4, 32, 0));
  PXLImage image;
  EXPECT_STREQ(image.GetClassName(), "PXLImage");
  // Attaching marks the record borrowed; a sub-image makes a view; creating or copying makes the
  // PXLImage own a new record.
  image.AttachImage(borrowed.get());
  EXPECT_EQ(image.GetOwnership(), PXLImage::kBorrowed);
  EXPECT_EQ(image.GetImageInfo(), borrowed.get());

  PXLImageRect rect{1, 1, 2, 2};
  PXLImageInfo* view = image.CreateSubImage(borrowed.get(), &rect);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(image.GetOwnership(), PXLImage::kView);

  ASSERT_NE(image.CreateImage(kPXLFormatGrey, 9, 9, 8, 0), nullptr);
  EXPECT_EQ(image.GetOwnership(), PXLImage::kCreated);
  EXPECT_EQ(image.GetImageInfo()->width, 9);

  ASSERT_NE(image.CreateImageCopy(borrowed.get(), 0), nullptr);
  EXPECT_EQ(image.GetOwnership(), PXLImage::kCreated);
  EXPECT_NE(image.GetImageInfo(), borrowed.get());

  // DeleteImage returns 0 and leaves no record.
  EXPECT_EQ(image.DeleteImage(), 0);
  EXPECT_EQ(image.GetImageInfo(), nullptr);
  // The borrowed record is still alive: only the leak and use checks of the
  // sanitizers catch a wrong release here.
  borrowed->pixels[0] = 3;
}

}  // namespace

#pragma once
// The image buffer record shared by the whole graphics library: a picture
// in memory with its geometry, its optional palette and a table of row
// addresses. Records come from one allocation of the graphics heap and
// carry a hidden reference count in front of them.
//
// 32-bit pixels are stored blue, green, red, alpha; palette entries are
// blue, green, red, 0 (one 32-bit little-endian word each).
#include <cstdint>

// Format type: the low 24 bits are the kind, the high bits its options.
inline constexpr uint32_t kPXLFormatKindMask = 0x00FFFFFF;
inline constexpr uint32_t kPXLFormatColor = 1;
inline constexpr uint32_t kPXLFormatGrey = 2;
inline constexpr uint32_t kPXLFormatWithPalette = 0x01000000;
inline constexpr uint32_t kPXLFormatWithAlpha = 0x04000000;
inline constexpr uint32_t kPXLFormatRGBA = kPXLFormatColor | kPXLFormatWithAlpha;

// Record sizes: a full record, and a short one that stops before the
// creation flags (no device context, bitmap, line table or masks).
inline constexpr uint32_t kPXLImageInfoFullSize = 72;
inline constexpr uint32_t kPXLImageInfoShortSize = 48;

// Creation flags.
inline constexpr uint32_t kPXLCreateDibSection = 0x01;  // pixels in a GDI DIB section
inline constexpr uint32_t kPXLSubImageView = 0x10;      // CreateSubImage shares the pixels

struct alignas(16) PXLImageInfo {
  uint32_t recordSize;     // kPXLImageInfoFullSize or kPXLImageInfoShortSize
  uint32_t formatType;     // kind, palette bit, alpha bit
  uint32_t reserved;       // 0 at creation, copied into views
  uint8_t* pixels;         // address of pixel row 0
  uint32_t* palette;       // paletteCount entries, or null
  int32_t paletteCount;
  int32_t width;
  int32_t height;
  int32_t bitsPerPixel;    // 8, 16, 24 or 32
  int32_t bytesPerLine;    // signed distance from one row to the next
  int32_t imageSize;       // signed byte size of the pixel area
  uint32_t reserved2;      // 0 at creation, copied into views
  // The fields from here on exist only in full records.
  uint32_t creationFlags;  // kPXLCreateDibSection
  void* deviceContext;     // only with kPXLCreateDibSection
  void* bitmap;            // only with kPXLCreateDibSection
  uint8_t** lineTable;     // height row addresses: row i = pixels + i * bytesPerLine
  uint32_t widthMask;      // (largest power of two not above width + 1) - 1
  uint32_t heightMask;     // the same for the height
};

// Inclusive rectangle in pixels.
struct PXLImageRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// A new zero-filled picture; width and height below 1 become 1. Rows are
// padded to multiples of 16 bytes and one spare row follows the last.
// Pictures of 8 bits or fewer get a grey-ramp palette of 2^bits entries.
// Null when the memory cannot be had or the row would be too long.
PXLImageInfo* CreateImageBuffer(uint32_t formatType, int32_t width, int32_t height,
                                int32_t bitsPerPixel, uint32_t flags);

// The rectangle (the whole picture when rect is null), clipped to the
// source. With kPXLSubImageView the result is a record that shows the
// source's pixels (the source must outlive it); without, a new picture
// holding a copy of them. Null when the clipped rectangle is empty.
PXLImageInfo* CreateSubImage(const PXLImageInfo* source, const PXLImageRect* rect,
                             uint32_t flags);

// A new picture of the same format, size and depth holding a copy of the
// source's pixels (row by row, in the source's row order) and palette.
PXLImageInfo* CreateImageCopy(const PXLImageInfo* source, uint32_t flags);

// Reference counting: AddRefImage adds a holder; ReleaseImage drops one
// and frees the record when nobody else holds it. Both return 1 for an
// invalid record (null, not 16-byte aligned or shorter than a full record).
int AddRefImage(PXLImageInfo* image);
int ReleaseImage(PXLImageInfo* image);

// Turns the row addressing upside down: row 0 becomes the last row.
// Applying it twice restores the record.
void FlipImage(PXLImageInfo* image);

// (largest power of two not above value + 1) - 1, for the masks.
uint32_t PXLImageMask(int32_t value);

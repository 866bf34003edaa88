/*
 * Builds, copies, views, flips and reference-counts picture records in the graphics heap. Each
 * record comes from one zero-filled allocation laid out as a 16-byte hidden header, the record,
 * its row-address table and, for owned pictures, the palette and pixels. HeaderOf finds the header
 * from the record address alone, so the record must sit exactly 16 bytes past it.
 * CreateImageBuffer sizes and fills a new picture, and CreateSubImage and CreateImageCopy build on
 * it or on a bare record. Every creating path ends with FillLineTable so that lineTable agrees
 * with pixels and bytesPerLine.
 */
#include "engine/media/image_info.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "engine/core/heap.h"
#include "engine/core/library.h"

namespace {

// Sits in the 16 bytes right in front of every record.
struct HiddenHeader {
  // Aligning the raw block can move the header up to 15 bytes past this address, so ReleaseImage
  // frees this address and not the header.
  void* allocation;  // what the heap gave, to be freed
  // Counts holders beyond the creator: a new record starts at 0, and ReleaseImage frees on the
  // release that finds 0. After one AddRefImage, two releases are needed.
  int32_t references;
  int32_t unused;
};
static_assert(sizeof(HiddenHeader) == 16);

YAMHeap* GraphicsHeap() { return nuvGetGraphicsHeap(); }

// Rounds up to a multiple of 16, e.g. 40 becomes 48 and 48 stays 48.
size_t AlignUp16(size_t value) { return (value + 15) & ~static_cast<size_t>(15); }

uint8_t* AlignUp16(uint8_t* address) {
  const auto value = reinterpret_cast<uintptr_t>(address);
  return address + (((value + 15) & ~static_cast<uintptr_t>(15)) - value);
}

HiddenHeader* HeaderOf(PXLImageInfo* image) {
  return reinterpret_cast<HiddenHeader*>(reinterpret_cast<uint8_t*>(image) - 16);
}

// A short record fails here, so the reference functions only touch records of full size whose
// address is 16-byte aligned.
bool IsValidRecord(const PXLImageInfo* image) {
  return image != nullptr && (reinterpret_cast<uintptr_t>(image) & 15) == 0 &&
         image->recordSize >= kPXLImageInfoFullSize;
}

// One zero-filled allocation with the hidden header, the record, the line
// table of `rows` entries and `extra` further bytes at a 16-byte boundary
// behind it. Returns the record; *extraArea receives the extra bytes.
PXLImageInfo* AllocateRecord(int32_t rows, size_t extra, uint8_t** extraArea) {
  const size_t recordArea = AlignUp16(sizeof(PXLImageInfo));
  const size_t tableArea = AlignUp16(sizeof(uint8_t*) * static_cast<size_t>(rows));
  // The 32 spare bytes absorb the up to 15 bytes lost when the raw address is rounded up to a
  // 16-byte boundary below.
  const size_t total = sizeof(HiddenHeader) + recordArea + tableArea + extra + 32;
  auto* raw = static_cast<uint8_t*>(yamHeapAllocate(GraphicsHeap(), total, kYamHeapZeroFill));
  if (raw == nullptr) return nullptr;
  // The header takes the first aligned 16 bytes, which leaves the record itself 16-byte aligned as
  // IsValidRecord requires.
  uint8_t* recordAddress = AlignUp16(raw) + sizeof(HiddenHeader);
  auto* image = new (recordAddress) PXLImageInfo{};
  HiddenHeader* hidden = HeaderOf(image);
  hidden->allocation = raw;
  hidden->references = 0;
  image->recordSize = kPXLImageInfoFullSize;
  // The row table follows the record and the extra bytes follow the table, both at 16-byte
  // boundaries.
  image->lineTable = reinterpret_cast<uint8_t**>(recordAddress + recordArea);
  if (extraArea != nullptr) *extraArea = recordAddress + recordArea + tableArea;
  return image;
}

// With a negative bytesPerLine, as after FlipImage, successive rows run backwards in memory.
void FillLineTable(PXLImageInfo* image) {
  for (int32_t row = 0; row < image->height; ++row) {
    image->lineTable[row] =
        image->pixels + static_cast<ptrdiff_t>(row) * static_cast<ptrdiff_t>(image->bytesPerLine);
  }
}

// Clips rect (or the whole picture) to the source; false when empty.
bool ClipRectangle(const PXLImageInfo* source, const PXLImageRect* rect, PXLImageRect* clipped) {
  // Example: rect {-5, 2, 100, 3} on a 10 by 10 picture becomes {0, 2, 9, 3}; a null rect means
  // the whole picture.
  PXLImageRect r = rect != nullptr ? *rect
                                   : PXLImageRect{0, 0, source->width - 1, source->height - 1};
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > source->width - 1) r.right = source->width - 1;
  if (r.bottom > source->height - 1) r.bottom = source->height - 1;
  // A rectangle lying wholly outside the source is also caught here, because its clamped edges
  // cross.
  if (r.left > r.right || r.top > r.bottom) return false;
  *clipped = r;
  return true;
}

uint8_t* SourceRow(const PXLImageInfo* source, int32_t row) {
  return source->pixels +
         static_cast<ptrdiff_t>(row) * static_cast<ptrdiff_t>(source->bytesPerLine);
}

void CopyPalette(const PXLImageInfo* source, PXLImageInfo* target) {
  if (source->palette == nullptr || target->palette == nullptr) return;
  const int32_t count =
      source->paletteCount < target->paletteCount ? source->paletteCount : target->paletteCount;
  if (count > 0) std::memcpy(target->palette, source->palette, static_cast<size_t>(count) * 4);
}

}  // namespace

// Example: value 5 gives limit 6, the loop stops at power 4 and the result is 3; value 7 gives 7;
// -1 or lower gives 0. The 64-bit arithmetic keeps value + 1 and the doubling from overflowing.
uint32_t PXLImageMask(int32_t value) {
  const int64_t limit = static_cast<int64_t>(value) + 1;
  if (limit < 1) return 0;
  uint64_t power = 1;
  while (power * 2 <= static_cast<uint64_t>(limit)) power *= 2;
  return static_cast<uint32_t>(power - 1);
}

PXLImageInfo* CreateImageBuffer(uint32_t formatType, int32_t width, int32_t height,
                                int32_t bitsPerPixel, uint32_t flags) {
  if (width <= 0) width = 1;
  if (height <= 0) height = 1;
  if (bitsPerPixel <= 0 || bitsPerPixel > 32) return nullptr;
  const uint64_t rowBits = static_cast<uint64_t>(bitsPerPixel) * static_cast<uint64_t>(width);
  // No device-independent bitmaps here: the pixels always live in the
  // allocation, so the row-length limit always applies and the DIB flag
  // never stays set.
  if (rowBits > 0xFFFFFF80u) return nullptr;
  // Rows are rounded up to 128 bits, i.e. 16 bytes: width 3 at 24 bits is 72 bits, rounded to 128,
  // so 16 bytes per line.
  const uint64_t bytesPerLine = ((rowBits + 127) & ~static_cast<uint64_t>(127)) / 8;
  // Includes one spare row after the last: height 2 with 16-byte lines gives 48 bytes.
  const uint64_t imageSize = (static_cast<uint64_t>(height) + 1) * bytesPerLine;
  if (imageSize > 0x7FFFFFFFu) return nullptr;  // the record keeps it as a signed 32-bit size

  // Depths of 1, 2, 4 and 8 bits get 2, 4, 16 and 256 entries; deeper pictures get no palette.
  const int32_t paletteCount = bitsPerPixel <= 8 ? (1 << bitsPerPixel) : 0;
  const size_t paletteArea = AlignUp16(static_cast<size_t>(paletteCount) * 4);
  uint8_t* extra = nullptr;
  PXLImageInfo* image = AllocateRecord(height, paletteArea + imageSize, &extra);
  if (image == nullptr) return nullptr;

  image->formatType = formatType;
  image->palette = paletteCount > 0 ? reinterpret_cast<uint32_t*>(extra) : nullptr;
  image->paletteCount = paletteCount;
  // Each entry repeats i in blue, green and red and leaves the top byte 0, which gives a grey
  // ramp.
  for (int32_t i = 0; i < paletteCount; ++i) image->palette[i] = static_cast<uint32_t>(i) * 0x010101u;
  image->pixels = extra + paletteArea;
  image->width = width;
  image->height = height;
  image->bitsPerPixel = bitsPerPixel;
  image->bytesPerLine = static_cast<int32_t>(bytesPerLine);
  image->imageSize = static_cast<int32_t>(imageSize);
  image->creationFlags = 0;
  FillLineTable(image);
  image->widthMask = PXLImageMask(width);
  image->heightMask = PXLImageMask(height);
  return image;
}

PXLImageInfo* CreateSubImage(const PXLImageInfo* source, const PXLImageRect* rect,
                             uint32_t flags) {
  if (source == nullptr || source->pixels == nullptr) return nullptr;
  PXLImageRect r;
  if (!ClipRectangle(source, rect, &r)) return nullptr;
  const int32_t columns = r.right - r.left + 1;
  const int32_t rows = r.bottom - r.top + 1;
  // Byte offset of the left column within a row, e.g. left 3 at 24 bits is 9 bytes.
  const size_t leftOffset = static_cast<size_t>(r.left) * static_cast<size_t>(source->bitsPerPixel) / 8;

  if ((flags & kPXLSubImageView) == 0) {
    PXLImageInfo* copy =
        CreateImageBuffer(source->formatType, columns, rows, source->bitsPerPixel, 0);
    if (copy == nullptr) return nullptr;
    // Copies only the used bytes of each row, rounded up to a whole byte, not the padding: 5
    // columns at 4 bits is 3 bytes.
    const size_t rowBytes = (static_cast<size_t>(columns) * source->bitsPerPixel + 7) / 8;
    for (int32_t row = 0; row < rows; ++row) {
      std::memcpy(copy->lineTable[row], SourceRow(source, r.top + row) + leftOffset, rowBytes);
    }
    CopyPalette(source, copy);
    return copy;
  }

  // The view's allocation holds only the record and its row table. Pixels and palette stay the
  // source's, so releasing the view leaves them in place.
  PXLImageInfo* view = AllocateRecord(rows, 0, nullptr);
  if (view == nullptr) return nullptr;
  view->formatType = source->formatType;
  view->reserved = source->reserved;
  view->pixels = SourceRow(source, r.top) + leftOffset;
  view->palette = source->palette;
  view->paletteCount = source->paletteCount;
  view->width = columns;
  view->height = rows;
  view->bitsPerPixel = source->bitsPerPixel;
  // Keeping the source's row distance makes each view row land on the matching source row.
  view->bytesPerLine = source->bytesPerLine;
  view->imageSize = rows * source->bytesPerLine;
  view->reserved2 = source->reserved2;
  FillLineTable(view);
  view->widthMask = PXLImageMask(columns);
  view->heightMask = PXLImageMask(rows);
  return view;
}

PXLImageInfo* CreateImageCopy(const PXLImageInfo* source, uint32_t flags) {
  if (source == nullptr || source->pixels == nullptr) return nullptr;
  PXLImageInfo* copy = CreateImageBuffer(source->formatType, source->width, source->height,
                                         source->bitsPerPixel, flags);
  if (copy == nullptr) return nullptr;
  const size_t rowBytes =
      (static_cast<size_t>(source->width) * static_cast<size_t>(source->bitsPerPixel) + 7) / 8;
  for (int32_t row = 0; row < source->height; ++row) {
    std::memcpy(copy->lineTable[row], SourceRow(source, row), rowBytes);
  }
  CopyPalette(source, copy);
  return copy;
}

int AddRefImage(PXLImageInfo* image) {
  if (!IsValidRecord(image)) return 1;
  std::atomic_ref<int32_t>(HeaderOf(image)->references).fetch_add(1);
  return 0;
}

int ReleaseImage(PXLImageInfo* image) {
  if (!IsValidRecord(image)) return 1;
  HiddenHeader* hidden = HeaderOf(image);
  // fetch_sub returns the count before the decrement, so the record is freed when no extra holder
  // was left.
  const int32_t before = std::atomic_ref<int32_t>(hidden->references).fetch_sub(1);
  if (before == 0) {
    void* allocation = hidden->allocation;
    // The record was built with placement new, so its destructor runs by hand before the block
    // goes back to the heap.
    image->~PXLImageInfo();
    yamHeapFree(GraphicsHeap(), allocation, 0);
  }
  return 0;
}

void FlipImage(PXLImageInfo* image) {
  if (image == nullptr) return;
  // Example: height 4 with 16-byte lines moves pixels forward 48 bytes to the last row and makes
  // the distance -16. A second call moves back 48 bytes and restores 16.
  image->pixels += static_cast<ptrdiff_t>(image->height - 1) *
                   static_cast<ptrdiff_t>(image->bytesPerLine);
  image->bytesPerLine = -image->bytesPerLine;
  image->imageSize = -image->imageSize;
  // Only full records have a line table to rebuild.
  if (image->recordSize == kPXLImageInfoFullSize && image->lineTable != nullptr) {
    FillLineTable(image);
  }
}

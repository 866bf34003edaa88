#pragma once
// PNG pictures in memory for halvo-pack: read with libpng into one of four
// kinds at 8 bits per sample, and written back the same way.
#include <cstdint>
#include <string>
#include <vector>

namespace pack {

enum class PngKind { kGrey, kPalette, kRgb, kRgba };

struct PngColor {
  uint8_t red, green, blue;
  bool operator==(const PngColor&) const = default;
};

struct PngPicture {
  int width = 0;
  int height = 0;
  PngKind kind = PngKind::kRgb;
  // Top row first; 1 byte a pixel for grey and palette, 3 for red, green,
  // blue, 4 for red, green, blue, alpha (straight alpha).
  std::vector<uint8_t> pixels;
  std::vector<PngColor> palette;  // palette pictures only
  // A palette picture whose palette carried transparency (kept only when
  // read as RGBA).
  bool paletteHadTransparency = false;

  int BytesPerPixel() const;
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width * BytesPerPixel(); }
  const uint8_t* Row(int y) const {
    return pixels.data() + static_cast<size_t>(y) * width * BytesPerPixel();
  }
};

// How ReadPng treats a palette PNG with transparency: as RGBA (the picture
// as shown) or as palette indexes (the transparency is dropped).
enum class PaletteTransparency { kToRgba, kKeepIndexes };

// The largest pictures ReadPng takes, checked from the PNG's header before
// anything is allocated: at most 16384 pixels on a side and 32 Mi pixels
// in all (128 MiB of RGBA samples).
inline constexpr uint32_t kMostPngSide = 16384;
inline constexpr uint64_t kMostPngPixels = uint64_t{1} << 25;

// Empty string on success, otherwise the reason. Grey with alpha and grey
// or RGB with a transparent colour become RGBA; 16-bit samples are cut to
// 8 bits; pixels of fewer than 8 bits are unpacked to a byte each.
std::string ReadPng(const std::string& path, PaletteTransparency transparency, PngPicture* picture);
std::string WritePng(const std::string& path, const PngPicture& picture);

}  // namespace pack

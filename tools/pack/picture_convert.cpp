/*
 * Converts between the engine's loaded image buffers and 8-bit PNG pictures, and changes a
 * picture's kind before encoding. PictureFromImage picks the PNG kind from the image's bit depth
 * and format flags. It walks the image's line table row by row, putting 5-5-5 and blue-first
 * pixels into RGB order, and copies the palette last so it can size it from the highest index
 * seen. ConvertPicture hands off to ToGrey or ToPalette. Each replaces pixels, palette and kind
 * together so the three stay consistent.
 */
#include "picture_convert.h"

#include <map>

namespace pack {

uint8_t Premultiply(uint8_t color, uint8_t alpha) {
  // Rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
  return static_cast<uint8_t>((color * alpha + 127) / 255);
}

uint8_t Unpremultiply(uint8_t color, uint8_t alpha) {
  if (alpha == 0) return color;
  // Adds alpha/2 to round, and clamps because a stored colour above its alpha would come out above
  // 255. Colour 100 at alpha 128 gives (25500 + 64) / 128 = 199.
  const int straight = (color * 255 + alpha / 2) / alpha;
  return static_cast<uint8_t>(straight > 255 ? 255 : straight);
}

namespace {

// The palette of a picture: every entry up to the highest index used or
// the last entry that is not black, whichever is further.
void CopyPalette(const PXLImageInfo& image, int highestIndex, PngPicture* picture) {
  // Starts at the highest index used, then looks back from the last entry for a non-black one past
  // it. With index 3 the highest used and entry 9 the last non-black of 16, 10 entries are kept.
  // Only the low 24 bits are tested, read as red, green, blue from high to low.
  int count = highestIndex + 1;
  for (int i = image.paletteCount - 1; i >= count; --i) {
    if ((image.palette[i] & 0xFFFFFF) != 0) {
      count = i + 1;
      break;
    }
  }
  picture->palette.clear();
  for (int i = 0; i < count; ++i) {
    const uint32_t entry = image.palette[i];
    picture->palette.push_back({static_cast<uint8_t>(entry >> 16), static_cast<uint8_t>(entry >> 8),
                                static_cast<uint8_t>(entry)});
  }
}

// Maps 0 to 0 and 31 to 255; 16 gives 16 * 255 / 31 = 131.
uint8_t FiveToEight(uint32_t value) { return static_cast<uint8_t>((value & 0x1F) * 255 / 31); }

}  // namespace

std::string PictureFromImage(const PXLImageInfo& image, bool straight, PngPicture* picture) {
  picture->width = image.width;
  picture->height = image.height;
  const uint32_t kind = image.formatType & kPXLFormatKindMask;
  // An 8-bit image is grey only when its kind says grey; any other 8-bit kind is taken as palette
  // indexes. A 32-bit image without the alpha flag becomes RGB and its fourth byte is dropped.
  if (image.bitsPerPixel == 8) {
    picture->kind = kind == kPXLFormatGrey ? PngKind::kGrey : PngKind::kPalette;
  } else if (image.bitsPerPixel == 32 && (image.formatType & kPXLFormatWithAlpha) != 0) {
    picture->kind = PngKind::kRgba;
  } else if (image.bitsPerPixel == 16 || image.bitsPerPixel == 24 || image.bitsPerPixel == 32) {
    picture->kind = PngKind::kRgb;
  } else {
    return "pictures of " + std::to_string(image.bitsPerPixel) + " bits cannot be written as PNG";
  }
  picture->pixels.assign(static_cast<size_t>(image.width) * image.height * picture->BytesPerPixel(),
                         0);
  int highestIndex = 0;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* source = image.lineTable[y];
    uint8_t* target = picture->Row(y);
    for (int x = 0; x < image.width; ++x) {
      switch (picture->kind) {
        case PngKind::kGrey:
          target[x] = source[x];
          break;
        case PngKind::kPalette:
          target[x] = source[x];
          if (source[x] > highestIndex) highestIndex = source[x];
          break;
        case PngKind::kRgb:
          if (image.bitsPerPixel == 16) {
            // Read little-endian, with red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4;
            // bit 15 is not used.
            const uint32_t word = source[x * 2] | source[x * 2 + 1] << 8;
            target[x * 3 + 0] = FiveToEight(word >> 10);
            target[x * 3 + 1] = FiveToEight(word >> 5);
            target[x * 3 + 2] = FiveToEight(word);
          } else {
            // 24- and 32-bit pixels are stored blue, green, red (then alpha or padding), so bytes
            // 2, 1 and 0 give red, green and blue.
            const int step = image.bitsPerPixel / 8;
            target[x * 3 + 0] = source[x * step + 2];
            target[x * 3 + 1] = source[x * step + 1];
            target[x * 3 + 2] = source[x * step + 0];
          }
          break;
        case PngKind::kRgba: {
          const uint8_t alpha = source[x * 4 + 3];
          for (int c = 0; c < 3; ++c) {
            const uint8_t stored = source[x * 4 + 2 - c];
            // Without straight, the stored bytes go out unchanged.
            target[x * 4 + c] = straight ? Unpremultiply(stored, alpha) : stored;
          }
          target[x * 4 + 3] = alpha;
          break;
        }
      }
    }
  }
  if (picture->kind == PngKind::kPalette) {
    // Checked after the pixel loop, which only copies indexes and never reads the palette.
    if (image.palette == nullptr) return "palette picture without a palette";
    CopyPalette(image, highestIndex, picture);
  }
  return "";
}

namespace {

void ToGrey(PngPicture* picture) {
  if (picture->kind == PngKind::kGrey) return;
  std::vector<uint8_t> grey(static_cast<size_t>(picture->width) * picture->height);
  // For RGBA the step of 4 skips alpha, which is lost in the grey result.
  const int step = picture->BytesPerPixel();
  for (size_t i = 0; i < grey.size(); ++i) {
    int red, green, blue;
    if (picture->kind == PngKind::kPalette) {
      const uint8_t index = picture->pixels[i];
      // An index past the end of the palette counts as black.
      const PngColor color = index < picture->palette.size() ? picture->palette[index] : PngColor{};
      red = color.red;
      green = color.green;
      blue = color.blue;
    } else {
      red = picture->pixels[i * step];
      green = picture->pixels[i * step + 1];
      blue = picture->pixels[i * step + 2];
    }
    // Rec. 601 luma in 16-bit fixed point, rounded.
    grey[i] = static_cast<uint8_t>((red * 19595 + green * 38470 + blue * 7471 + 32768) >> 16);
  }
  picture->pixels = std::move(grey);
  picture->palette.clear();
  picture->kind = PngKind::kGrey;
}

std::string ToPalette(PngPicture* picture) {
  if (picture->kind == PngKind::kPalette) return "";
  std::vector<uint8_t> indexes(static_cast<size_t>(picture->width) * picture->height);
  std::vector<PngColor> palette;
  if (picture->kind == PngKind::kGrey) {
    // Grey levels index a grey ramp.
    for (int i = 0; i < 256; ++i) {
      palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
    }
    // Grey levels 0 to 255 are their own indexes into the ramp, so the pixels are copied
    // unchanged.
    indexes = picture->pixels;
  } else {
    std::map<uint32_t, uint8_t> known;
    const int step = picture->BytesPerPixel();
    for (size_t i = 0; i < indexes.size(); ++i) {
      const uint8_t* p = picture->pixels.data() + i * step;
      // Alpha is not part of the key, so pixels differing only in alpha share one entry. Indexes
      // are handed out in the order colours first appear.
      const uint32_t key = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
      auto found = known.find(key);
      if (found == known.end()) {
        // Checked before a new colour is added, so exactly 256 distinct colours still fit. The
        // 257th returns the error and leaves the picture as it was.
        if (palette.size() == 256) return "the picture has more than 256 colours";
        found = known.emplace(key, static_cast<uint8_t>(palette.size())).first;
        palette.push_back({p[0], p[1], p[2]});
      }
      indexes[i] = found->second;
    }
  }
  picture->pixels = std::move(indexes);
  picture->palette = std::move(palette);
  picture->kind = PngKind::kPalette;
  return "";
}

}  // namespace

std::string ConvertPicture(KindRequest request, PngPicture* picture) {
  switch (request) {
    case KindRequest::kKeep:
      return "";
    case KindRequest::kGrey:
      ToGrey(picture);
      return "";
    case KindRequest::kPalette:
      return ToPalette(picture);
  }
  // Reached only for a value outside the enum.
  return "";
}

}  // namespace pack

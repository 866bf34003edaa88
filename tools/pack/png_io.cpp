// libpng reports errors by longjmp: everything with a destructor is made
// before setjmp, and the jump never crosses a C++ frame that owns anything.
#include "png_io.h"

#include <png.h>
#include <setjmp.h>

#include <cstdio>

#include "pack_files.h"

namespace pack {
namespace {

// libpng gives the reason for a refused header ("Image width exceeds user
// limit in IHDR") as a warning before its error ("Invalid IHDR data"), so
// the last warning goes into the message too.
struct ErrorState {
  // Filled by OnPngError before the jump and read by the caller afterwards. The array sizes bound
  // what snprintf writes, so longer libpng texts are cut short.
  char message[256] = "";
  // Only the latest warning is kept; each new one overwrites it. A warning with no later error is
  // never shown.
  char warning[128] = "";
};

// Never returns to libpng. png_longjmp goes back to the setjmp of whichever of ReadHeader,
// ReadRows or WriteRows is running, which then returns false. A refused header reads, e.g.,
// "Invalid IHDR data (Image width exceeds user limit in IHDR)".
extern "C" void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
  const char* text = message != nullptr ? message : "";
  if (state->warning[0] != '\0') {
    std::snprintf(state->message, sizeof(state->message), "%s (%s)", text, state->warning);
  } else {
    std::snprintf(state->message, sizeof(state->message), "%s", text);
  }
  png_longjmp(png, 1);
}

extern "C" void OnPngWarning(png_structp png, png_const_charp message) {
  auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
  std::snprintf(state->warning, sizeof(state->warning), "%s", message != nullptr ? message : "");
}

// The header part of reading: sets up the transformations and reports the
// kind the rows will have. Plain data only across the jump.
bool ReadHeader(png_structp png, png_infop info, std::FILE* file,
                PaletteTransparency transparency, PngKind* kind, png_uint_32* width,
                png_uint_32* height, bool* hadTransparency) {
  // Each stage sets its own setjmp because a jump target is valid only while its function runs.
  // Results go out through pointers so they outlive the jump.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  // libpng refuses larger sides while it reads the header.
  png_set_user_limits(png, kMostPngSide, kMostPngSide);
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  *hadTransparency = hasTrns && colorType == PNG_COLOR_TYPE_PALETTE;

  // Every kind comes out at 8 bits a sample: 16-bit samples are stripped, and smaller ones are
  // unpacked to a byte a pixel.
  if (depth == 16) png_set_strip_16(png);
  if (depth < 8) png_set_packing(png);
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
      // Grey of 1, 2 or 4 bits is also scaled up to the full 0 to 255 range.
      if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
      // Grey with a transparent level becomes RGBA, since PngKind has no grey-with-alpha kind.
      if (hasTrns) {
        png_set_tRNS_to_alpha(png);
        png_set_gray_to_rgb(png);
        *kind = PngKind::kRgba;
      } else {
        *kind = PngKind::kGrey;
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      *kind = PngKind::kRgba;
      break;
    case PNG_COLOR_TYPE_PALETTE:
      // With kKeepIndexes the tRNS data is ignored and the rows stay indexes, though
      // hadTransparency still records it.
      if (hasTrns && transparency == PaletteTransparency::kToRgba) {
        png_set_palette_to_rgb(png);
        png_set_tRNS_to_alpha(png);
        *kind = PngKind::kRgba;
      } else {
        *kind = PngKind::kPalette;
      }
      break;
    case PNG_COLOR_TYPE_RGB:
      if (hasTrns) {
        png_set_tRNS_to_alpha(png);
        *kind = PngKind::kRgba;
      } else {
        *kind = PngKind::kRgb;
      }
      break;
    // The PNG colour type left is RGB with alpha, already 8-bit RGBA once 16-bit samples are
    // stripped.
    default:
      *kind = PngKind::kRgba;
      break;
  }
  // png_read_image then deinterlaces interlaced files. png_read_update_info must come after every
  // set call so the row size reflects them.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  // rows must hold height pointers, each to a row of the size png_read_update_info gave.
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

bool WriteRows(png_structp png, png_infop info, std::FILE* file, const PngPicture& picture,
               png_colorp palette, int paletteCount) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  int colorType = PNG_COLOR_TYPE_RGB;
  switch (picture.kind) {
    case PngKind::kGrey: colorType = PNG_COLOR_TYPE_GRAY; break;
    case PngKind::kPalette: colorType = PNG_COLOR_TYPE_PALETTE; break;
    case PngKind::kRgb: colorType = PNG_COLOR_TYPE_RGB; break;
    case PngKind::kRgba: colorType = PNG_COLOR_TYPE_RGB_ALPHA; break;
  }
  // Always 8 bits a sample and never interlaced, matching what ReadPng produces.
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Only palette pictures get a PLTE chunk; WritePng has already checked for 1 to 256 entries.
  if (picture.kind == PngKind::kPalette) png_set_PLTE(png, info, palette, paletteCount);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(picture.Row(y)));
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

int PngPicture::BytesPerPixel() const {
  switch (kind) {
    case PngKind::kRgb: return 3;
    case PngKind::kRgba: return 4;
    // Grey and palette both take one byte.
    default: return 1;
  }
}

std::string ReadPng(const std::string& path, PaletteTransparency transparency,
                    PngPicture* picture) {
  if (std::string problem = InputFileProblem(path); !problem.empty()) return problem;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "cannot open " + path;
  png_byte signature[8] = {};
  // The signature is checked here so a non-PNG file gets a plain message. rewind lets libpng read
  // the signature again from the start.
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    std::fclose(file);
    return path + " is not a PNG file";
  }
  std::rewind(file);

  // Lives in this frame, which the jump never leaves, so the message is readable after a failed
  // stage.
  ErrorState errorState;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &errorState, &OnPngError, &OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::string error;
  PngKind kind = PngKind::kRgb;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool hadTransparency = false;
  std::vector<png_bytep> rows;

  if (png == nullptr || info == nullptr) {
    error = "cannot start the PNG reader";
  } else if (!ReadHeader(png, info, file, transparency, &kind, &width, &height,
                         &hadTransparency)) {
    error = std::string("PNG reader: ") + errorState.message;
  } else if (width == 0 || height == 0 || width > kMostPngSide || height > kMostPngSide ||
             uint64_t{width} * height > kMostPngPixels) {
    // The total is taken in 64 bits since 16384 by 16384 overflows 32. 8192x8192 is 2^26 pixels
    // and is refused here, though each side is allowed.
    error = "the picture is " + std::to_string(width) + "x" + std::to_string(height) +
            " pixels; at most " + std::to_string(kMostPngSide) + " on a side and " +
            std::to_string(kMostPngPixels) + " in all are taken";
  } else {
    picture->width = static_cast<int>(width);
    picture->height = static_cast<int>(height);
    picture->kind = kind;
    picture->paletteHadTransparency = hadTransparency;
    const size_t rowBytes = png_get_rowbytes(png, info);
    // Guards against the transformations leaving rows longer than the kind's bytes a pixel, which
    // would overrun pixels.
    if (rowBytes != static_cast<size_t>(width) * picture->BytesPerPixel()) {
      error = "unexpected PNG row layout";
    } else {
      picture->pixels.assign(rowBytes * height, 0);
      rows.resize(height);
      // Each row pointer points into picture->pixels, so libpng writes straight into the picture.
      for (png_uint_32 y = 0; y < height; ++y) rows[y] = picture->Row(static_cast<int>(y));
      if (!ReadRows(png, info, rows.data())) {
        error = std::string("PNG reader: ") + errorState.message;
      } else if (kind == PngKind::kPalette) {
        png_colorp colors = nullptr;
        int count = 0;
        // The palette is read after the rows. Only red, green and blue are kept, so any palette
        // transparency is dropped.
        png_get_PLTE(png, info, &colors, &count);
        picture->palette.clear();
        for (int i = 0; i < count; ++i) {
          picture->palette.push_back({colors[i].red, colors[i].green, colors[i].blue});
        }
      }
    }
  }
  // Runs on every path, after a failed stage too, before the file is closed.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return error;
}

std::string WritePng(const std::string& path, const PngPicture& picture) {
  // Checked before the file is opened, so an empty picture leaves no file behind.
  if (picture.width <= 0 || picture.height <= 0) return "empty picture";
  std::vector<png_color> palette;
  // Copied for every kind, but only palette pictures write it.
  for (const PngColor& color : picture.palette) palette.push_back({color.red, color.green, color.blue});
  if (picture.kind == PngKind::kPalette && (palette.empty() || palette.size() > 256)) {
    return "a palette picture needs 1 to 256 colours";
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "cannot create " + path;
  ErrorState errorState;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &errorState, &OnPngError, &OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::string error;
  if (png == nullptr || info == nullptr) {
    error = "cannot start the PNG writer";
  } else if (!WriteRows(png, info, file, picture, palette.data(),
                        static_cast<int>(palette.size()))) {
    error = std::string("PNG writer: ") + errorState.message;
  }
  png_destroy_write_struct(&png, &info);
  // fclose can fail while flushing buffered bytes. The first error is kept, and any failed output
  // is deleted.
  if (std::fclose(file) != 0 && error.empty()) error = "cannot finish " + path;
  if (!error.empty()) std::remove(path.c_str());
  return error;
}

}  // namespace pack

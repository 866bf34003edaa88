// PNG output with libpng: rows of blue, green, red, x bytes become 8-bit
// RGB. libpng reports errors by longjmp, so everything with a destructor is
// made before setjmp and the jump never crosses a C++ frame.
#include "platform/png_writer.h"

#include <png.h>
#include <setjmp.h>
#include <stdio.h>

#include <cstddef>
#include <vector>

namespace platform {
namespace {

// Reached from OnPngError through libpng's error pointer; holds libpng's message for the returned
// error text.
struct PngErrorState {
  char message[256] = "";
};

// Copies the message and jumps back to the setjmp in WriteRows, which then returns false.
extern "C" void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
  snprintf(state->message, sizeof(state->message), "%s", message != nullptr ? message : "");
  png_longjmp(png, 1);
}

// Warnings are dropped, so the write goes on.
extern "C" void OnPngWarning(png_structp, png_const_charp) {}

// The part that libpng may leave by longjmp: plain data only.
bool WriteRows(png_structp png, png_infop info, FILE* file, const uint8_t* pixels, int width,
               int height, ptrdiff_t stride, png_bytep row) {
  // Nonzero only when OnPngError has jumped back here.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = pixels + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      // Each pixel's bytes come as blue, green, red, x: bytes 10, 20, 30, 255 become the RGB row
      // entries 30, 20, 10.
      row[x * 3 + 0] = source[x * 4 + 2];
      row[x * 3 + 1] = source[x * 4 + 1];
      row[x * 3 + 2] = source[x * 4 + 0];
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

std::string WritePngBgrx(const std::string& nativePath, const uint8_t* pixels, int width,
                         int height, int stride) {
  if (pixels == nullptr || width <= 0 || height <= 0) return "empty picture";
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(width) * 4;
  // A negative stride, for rows stored bottom-up, is allowed as long as its size covers a row:
  // width 100 needs 400 bytes, so -400 passes and -399 fails.
  if (stride < rowBytes && -static_cast<ptrdiff_t>(stride) < rowBytes) {
    return "stride shorter than a row";
  }

  FILE* file = fopen(nativePath.c_str(), "wb");
  if (file == nullptr) return "cannot create " + nativePath;

  PngErrorState errorState;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &errorState, &OnPngError, &OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Allocated before WriteRows calls setjmp, so a jump out of libpng never skips this vector's
  // destructor.
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);

  std::string error;
  if (png == nullptr || info == nullptr) {
    error = "cannot start the PNG writer";
  } else if (!WriteRows(png, info, file, pixels, width, height, stride, row.data())) {
    error = std::string("PNG writer: ") + errorState.message;
  }
  png_destroy_write_struct(&png, &info);
  if (fclose(file) != 0 && error.empty()) error = "cannot finish " + nativePath;
  // Deletes the partial file on every failure, so only complete pictures remain.
  if (!error.empty()) remove(nativePath.c_str());
  return error;
}

}  // namespace platform

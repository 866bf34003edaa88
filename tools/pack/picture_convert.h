#pragma once
// Between PNG pictures and the engine's image buffers: byte orders, kinds,
// palettes and premultiplied alpha.
#include <string>

#include "engine/media/image_info.h"
#include "png_io.h"

namespace pack {

// Colour times alpha, rounded: what pictures with alpha store.
uint8_t Premultiply(uint8_t color, uint8_t alpha);
// The straight colour of a stored one; alpha 0 leaves the colour as it is.
uint8_t Unpremultiply(uint8_t color, uint8_t alpha);

// The picture of a loaded image (row 0 at the top): palette pictures as
// indexes with their palette, grey as grey, colour without alpha as RGB,
// colour with alpha as RGBA holding the stored bytes, or straight colour
// when asked. Empty string on success, else the reason.
std::string PictureFromImage(const PXLImageInfo& image, bool straight, PngPicture* picture);

// Requested changes of kind before encoding.
enum class KindRequest { kKeep, kGrey, kPalette };

// Changes the picture's kind as asked: to grey by luminance (alpha
// dropped), or to a palette of its distinct colours (alpha dropped; more
// than 256 colours is an error). Empty string on success.
std::string ConvertPicture(KindRequest request, PngPicture* picture);

}  // namespace pack

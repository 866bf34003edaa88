#pragma once
// Writes 32-bit pictures (bytes blue, green, red, alpha per pixel) as PNG.
#include <cstdint>
#include <string>

namespace platform {

// stride is the byte distance between rows (negative for bottom-up data).
// Alpha is not written: the picture is stored as RGB. Returns an empty
// string on success, otherwise the reason.
std::string WritePngBgrx(const std::string& nativePath, const uint8_t* pixels, int width,
                         int height, int stride);

}  // namespace platform

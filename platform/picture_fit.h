#pragma once
// Where the game's picture goes in a window or on a screen of another
// size, for each way of scaling it. Pure arithmetic, no SDL: the presenter
// draws with it and tests check it case by case.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

enum class ScalingMode {
  kInteger,        // whole multiples only, nearest pixel, black borders round it
  kSharpBilinear,  // a whole multiple by nearest pixel, then smoothed to fill
  kSmooth,         // straight to the largest size that fits, smoothed
};

// "integer", "sharp-bilinear", "smooth"; nothing for other words.
std::optional<ScalingMode> ParseScalingMode(std::string_view word);
const char* ScalingModeName(ScalingMode mode);

struct PictureFit {
  int32_t x = 0, y = 0;           // top-left corner of the picture in the output
  int32_t width = 0, height = 0;  // its size there
  // The whole multiple the picture is first enlarged to by nearest pixel
  // (sharp-bilinear; for integer mode the final factor). 1 when smaller.
  int32_t wholeFactor = 1;
  bool smoothLastStep = false;  // the last step filters (not a whole multiple)
};

// The picture (pictureWidth x pictureHeight) placed in the output, aspect
// always kept and centred. An output smaller than the picture in integer
// mode still shows all of it, shrunk like the smooth mode (there is no
// whole multiple below 1). Sizes of 0 or less give an empty fit.
PictureFit FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t outputWidth,
                      int32_t outputHeight, ScalingMode mode);

}  // namespace platform

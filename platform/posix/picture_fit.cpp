#include "platform/picture_fit.h"

#include <algorithm>

namespace platform {

std::optional<ScalingMode> ParseScalingMode(std::string_view word) {
  if (word == "integer") return ScalingMode::kInteger;
  if (word == "sharp-bilinear") return ScalingMode::kSharpBilinear;
  if (word == "smooth") return ScalingMode::kSmooth;
  return std::nullopt;
}

const char* ScalingModeName(ScalingMode mode) {
  switch (mode) {
    case ScalingMode::kInteger: return "integer";
    case ScalingMode::kSharpBilinear: return "sharp-bilinear";
    case ScalingMode::kSmooth: return "smooth";
  }
  return "integer";
}

PictureFit FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t outputWidth,
                      int32_t outputHeight, ScalingMode mode) {
  PictureFit fit;
  if (pictureWidth <= 0 || pictureHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) {
    fit.width = fit.height = 0;
    return fit;
  }
  // 64-bit products: a 16k screen times a large picture stays exact.
  const int64_t pw = pictureWidth, ph = pictureHeight, ow = outputWidth, oh = outputHeight;
  const int64_t whole = std::min(ow / pw, oh / ph);
  fit.wholeFactor = static_cast<int32_t>(std::max<int64_t>(1, whole));
  int64_t width, height;
  if (mode == ScalingMode::kInteger && whole >= 1) {
    width = pw * whole;
    height = ph * whole;
  } else {
    // The largest size of the picture's shape that fits: the side that
    // limits takes the whole output, the other is rounded to nearest.
    if (ow * ph <= oh * pw) {
      width = ow;
      height = (ow * ph * 2 + pw) / (pw * 2);
    } else {
      height = oh;
      width = (oh * pw * 2 + ph) / (ph * 2);
    }
    if (mode == ScalingMode::kSmooth) fit.wholeFactor = 1;
    // Filtering a picture that lands on whole multiples only blurs it.
    fit.smoothLastStep = width != pw * fit.wholeFactor || height != ph * fit.wholeFactor;
  }
  fit.width = static_cast<int32_t>(width);
  fit.height = static_cast<int32_t>(height);
  fit.x = static_cast<int32_t>((ow - width) / 2);
  fit.y = static_cast<int32_t>((oh - height) / 2);
  return fit;
}

}  // namespace platform

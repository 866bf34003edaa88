#pragma once
// Frames, pictures and decoding routines for the block-transform codec tests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/media/block_transform_frame.h"
#include "engine/media/block_transform_tables.h"
#include "engine/media/image_info.h"
#include "engine/media/quvra_decoder.h"
#include "entropy_test_support.h"

namespace block_test {

struct ReleaseRecord {
  void operator()(PXLImageInfo* image) const { ReleaseImage(image); }
};
using ImagePtr = std::unique_ptr<PXLImageInfo, ReleaseRecord>;

inline QVIImageInfo MakeInfo(uint32_t transformation, uint32_t formatType, int32_t bits,
                             int32_t width, int32_t height, uint32_t sampling = kChromaFull) {
  QVIImageInfo info{};
  info.codecVersion = kQVICodecVersion2;
  info.transformation = transformation;
  info.architecture = kQVIArchHuffman;
  info.formatType = formatType;
  info.width = width;
  info.height = height;
  info.bitsPerPixel = bits;
  info.chromaSampling = sampling;
  info.blockingDegree = kBlockTransformDegree;
  return info;
}

// A frame of zero coefficients, scale bytes 0 and tables of zeros for the
// given number of coded macroblocks and blocks per macroblock.
inline BlockTransformFrame EmptyFrame(uint32_t macroblocks, uint32_t blocks) {
  BlockTransformFrame frame;
  frame.scales.assign(2 * macroblocks, 0);
  frame.coefficients.assign(64 * blocks * macroblocks, 0);
  return frame;
}

// A decoder that records the macroblocks it reports and can stop.
class RecordingDecoder : public QUVRADecoder {
 public:
  int OnDecodedBlock(int32_t row, int32_t column, const QUVRAProgress& progress) override {
    reported.emplace_back(row, column);
    lastProgress = progress;
    return reported.size() == stopAfter ? stopResult : 0;
  }
  std::vector<std::pair<int32_t, int32_t>> reported;
  QUVRAProgress lastProgress{};
  size_t stopAfter = 0;
  int stopResult = 0;
};

struct Decoded {
  int initResult = 1;
  int result = 1;
  ImagePtr image;  // rows in picture order (row 0 = top)
  std::vector<std::pair<int32_t, int32_t>> reported;
  QUVRAProgress lastProgress{};
};

// Decodes into a new buffer of the given depth (default: the info's, with
// 24 turned into 32), then turns it so that row 0 is the top row.
struct DecodeOptions {
  int32_t bits = 0;          // 0: the info's, 24 turned into 32
  uint32_t flags = 0;
  int fill = -1;             // a byte to fill the picture with first
};

inline Decoded Decode(const QVIImageInfo& info, const std::vector<uint8_t>& bytes,
                      const DecodeOptions& options = {}) {
  Decoded out;
  const int32_t height = info.height < 0 ? -info.height : info.height;
  int32_t bits = options.bits;
  const uint32_t flags = options.flags;
  if (bits == 0) bits = info.bitsPerPixel == 24 ? 32 : info.bitsPerPixel;
  out.image.reset(CreateImageBuffer(info.formatType, info.width, height, bits, 0));
  if (options.fill >= 0) {
    for (int32_t y = 0; y < height; y++) {
      std::fill_n(out.image->lineTable[y], out.image->bytesPerLine, static_cast<uint8_t>(options.fill));
    }
  }
  RecordingDecoder decoder;
  out.initResult = decoder.Initialize(info);
  if (out.initResult != 0) return out;
  entropy_test::MemoryContext context(bytes);
  out.result = decoder.DecodeImage(out.image.get(), &context, flags);
  out.reported = decoder.reported;
  out.lastProgress = decoder.lastProgress;
  FlipImage(out.image.get());
  return out;
}

inline const uint8_t* Pixel(const PXLImageInfo* image, int32_t x, int32_t y) {
  return image->lineTable[y] + x * (image->bitsPerPixel / 8);
}

// A picture in memory, top row first: blue, green, red (alpha).
struct Picture {
  uint32_t formatType = kPXLFormatColor;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 24;
  std::vector<uint8_t> pixels;

  int32_t BytesPerPixel() const { return bits / 8; }
  uint8_t* At(int32_t x, int32_t y) {
    return pixels.data() + (static_cast<size_t>(y) * width + x) * BytesPerPixel();
  }
  const uint8_t* At(int32_t x, int32_t y) const {
    return pixels.data() + (static_cast<size_t>(y) * width + x) * BytesPerPixel();
  }
};

inline uint8_t ClampByte(double v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v));
}

// Smooth colour ramps with a slow wave.
inline Picture Gradients(int32_t width, int32_t height) {
  Picture p{kPXLFormatColor, width, height, 24, {}};
  p.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (int32_t y = 0; y < height; y++) {
    for (int32_t x = 0; x < width; x++) {
      uint8_t* px = p.At(x, y);
      px[0] = ClampByte(255.0 * x / width);
      px[1] = ClampByte(255.0 * y / height);
      px[2] = ClampByte(128 + 100 * std::sin((x + y) / 40.0));
    }
  }
  return p;
}

// Flat-coloured shapes with hard edges on a transparent ground, alpha in
// the fourth byte and the colour premultiplied.
inline Picture SpriteArt(int32_t width, int32_t height, uint32_t seed) {
  Picture p{kPXLFormatRGBA, width, height, 32, {}};
  p.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  std::mt19937 random(seed);
  const uint8_t palette[6][3] = {{20, 20, 200}, {30, 180, 30}, {220, 40, 40},
                                 {240, 240, 240}, {200, 200, 0}, {120, 60, 180}};
  for (int shape = 0; shape < width * height / 600; shape++) {
    const int cx = static_cast<int>(random() % width), cy = static_cast<int>(random() % height);
    const int rx = 4 + static_cast<int>(random() % 20), ry = 4 + static_cast<int>(random() % 20);
    const uint8_t* fill = palette[random() % 6];
    for (int y = std::max(0, cy - ry); y < std::min(height, cy + ry); y++) {
      for (int x = std::max(0, cx - rx); x < std::min(width, cx + rx); x++) {
        uint8_t* px = p.At(x, y);
        px[0] = fill[0];
        px[1] = fill[1];
        px[2] = fill[2];
        px[3] = 255;
      }
    }
  }
  return p;
}

// Smooth value noise: a coarse random grid interpolated, plus a little
// fine grain, like a photograph.
inline Picture SmoothNoise(int32_t width, int32_t height, uint32_t seed) {
  Picture p{kPXLFormatColor, width, height, 24, {}};
  p.pixels.resize(static_cast<size_t>(width) * height * 3);
  std::mt19937 random(seed);
  const int cell = 12;
  const int gw = width / cell + 2, gh = height / cell + 2;
  std::vector<double> grid(static_cast<size_t>(gw) * gh * 3);
  for (double& g : grid) g = 30 + static_cast<double>(random() % 196);
  std::normal_distribution<double> grain(0.0, 2.0);
  for (int32_t y = 0; y < height; y++) {
    for (int32_t x = 0; x < width; x++) {
      const int gx = x / cell, gy = y / cell;
      const double fx = (x % cell) / static_cast<double>(cell);
      const double fy = (y % cell) / static_cast<double>(cell);
      const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
      for (int c = 0; c < 3; c++) {
        auto g = [&](int i, int j) { return grid[(static_cast<size_t>(j) * gw + i) * 3 + c]; };
        const double top = g(gx, gy) + (g(gx + 1, gy) - g(gx, gy)) * sx;
        const double bottom = g(gx, gy + 1) + (g(gx + 1, gy + 1) - g(gx, gy + 1)) * sx;
        p.At(x, y)[c] = ClampByte(top + (bottom - top) * sy + grain(random));
      }
    }
  }
  return p;
}

// PSNR in dB of one byte of every pixel (channel 0 blue, 1 green, 2 red,
// 3 alpha) of a decoded picture against the source.
inline double ChannelPsnr(const Picture& source, const PXLImageInfo* decoded, int channel) {
  double sum = 0;
  for (int32_t y = 0; y < source.height; y++) {
    for (int32_t x = 0; x < source.width; x++) {
      const double d = static_cast<double>(source.At(x, y)[channel]) - Pixel(decoded, x, y)[channel];
      sum += d * d;
    }
  }
  const double mse = sum / (static_cast<double>(source.width) * source.height);
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace block_test

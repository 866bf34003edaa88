// The block-transform image codecs against libjpeg-turbo on three generated
// 640×480 pictures (photo-like smooth noise, gradients, sprite art over
// black). First markdown tables (encoder effort fast, then max) of file
// size and PSNR at several qualities for transformation 1 (cosine), 5
// (lapped) and JPEG at the same quality and chroma sampling, with the size
// ratio at equal PSNR; then the encoding speed of both transformations at
// both efforts (photo, quality 75), each beside libjpeg-turbo at the quality
// of equal PSNR, and the decoding speed of all three at 4:4:4 and 4:2:0.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/media/block_transform_encoder.h"
#include "engine/media/image_info.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_decoder.h"
#include "engine/media/quvra_memory_context.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Picture {
  std::string name;
  std::vector<uint8_t> bgr;  // top row first
};

uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

Picture Photo() {
  Picture p{"photo", std::vector<uint8_t>(kWidth * kHeight * 3)};
  // A fixed seed makes the photo the same on every run, so sizes and PSNRs can be compared between
  // runs.
  std::mt19937 random(21);
  // Smooth value noise at two scales, correlated across the channels like
  // a photograph's, with a little grain.
  auto grid = [&](int cell) {
    // Two extra grid points per axis keep gx + 1 and gy + 1 inside the grid. With cells of 48 the
    // grid is 15 × 12 points and the largest gx is 639 / 48 = 13. With cells of 8 it is 82 × 62
    // points.
    const int w = kWidth / cell + 2, h = kHeight / cell + 2;
    std::vector<double> g(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < g.size(); i += 3) {
      // Each grid point gets one base from 0 to 199, shared by its channels, plus a separate 0 to
      // 55 per channel. Values stay within 0 to 254, and the three channels move together.
      const double base = static_cast<double>(random() % 200);
      for (int c = 0; c < 3; c++) g[i + c] = base + static_cast<double>(random() % 56);
    }
    return std::make_pair(g, w);
  };
  const auto [coarse, coarseWidth] = grid(48);
  const auto [fine, fineWidth] = grid(8);
  std::normal_distribution<double> grain(0.0, 1.5);
  // Bilinear interpolation between the four grid points around (x, y). The fractions are eased so
  // the surface shows no creases at cell borders.
  auto sample = [](const std::vector<double>& g, int w, int cell, int x, int y, int c) {
    const int gx = x / cell, gy = y / cell;
    double fx = (x % cell) / static_cast<double>(cell), fy = (y % cell) / static_cast<double>(cell);
    // Smoothstep 3t² − 2t³ keeps 0, 0.5 and 1 in place but turns 0.25 into 0.15625. This flattens
    // the slope at each grid point.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) { return g[(static_cast<size_t>(j) * w + i) * 3 + c]; };
    const double top = at(gx, gy) + (at(gx + 1, gy) - at(gx, gy)) * fx;
    const double bottom = at(gx, gy + 1) + (at(gx + 1, gy + 1) - at(gx, gy + 1)) * fx;
    return top + (bottom - top) * fy;
  };
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) {
      for (int c = 0; c < 3; c++) {
        // The coarse layer carries three quarters of the value and the fine one a quarter. The
        // grain has a standard deviation of 1.5 and is drawn per channel; Clamp absorbs any
        // overshoot.
        const double v = 0.75 * sample(coarse, coarseWidth, 48, x, y, c) +
                         0.25 * sample(fine, fineWidth, 8, x, y, c) + grain(random);
        p.bgr[(static_cast<size_t>(y) * kWidth + x) * 3 + c] = Clamp(v);
      }
    }
  }
  return p;
}

// Blue ramps left to right and green top to bottom. Red follows a diagonal sine between 28 and
// 228, with one cycle about every 942 steps of x + y.
Picture Gradients() {
  Picture p{"gradients", std::vector<uint8_t>(kWidth * kHeight * 3)};
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) {
      uint8_t* px = &p.bgr[(static_cast<size_t>(y) * kWidth + x) * 3];
      px[0] = Clamp(255.0 * x / kWidth);
      px[1] = Clamp(255.0 * y / kHeight);
      px[2] = Clamp(128 + 100 * std::sin((x + y) / 150.0));
    }
  }
  return p;
}

Picture SpriteArt() {
  // The background stays zero, which is black. Later shapes overwrite earlier ones where they
  // overlap.
  Picture p{"sprite art", std::vector<uint8_t>(kWidth * kHeight * 3, 0)};
  std::mt19937 random(5);
  const uint8_t palette[8][3] = {{20, 20, 200}, {30, 180, 30}, {220, 40, 40},  {240, 240, 240},
                                 {0, 0, 0},     {200, 200, 0}, {120, 60, 180}, {0, 140, 255}};
  // Sixty filled ellipses with radii of 8 to 47 and centres anywhere in the picture, so some run
  // off the edges. Each takes one of eight flat colours.
  for (int shape = 0; shape < 60; shape++) {
    const int cx = static_cast<int>(random() % kWidth), cy = static_cast<int>(random() % kHeight);
    const int rx = 8 + static_cast<int>(random() % 40), ry = 8 + static_cast<int>(random() % 40);
    const uint8_t* fill = palette[random() % 8];
    // The box is clipped to the picture. Its upper bounds are exclusive, so the last column and
    // row of each box are never painted.
    for (int y = std::max(0, cy - ry); y < std::min(kHeight, cy + ry); y++) {
      for (int x = std::max(0, cx - rx); x < std::min(kWidth, cx + rx); x++) {
        // An integer ellipse test, scaled by rx² ry² to avoid division. With rx = 10 and ry = 20,
        // the point (cx + 10, cy) gives 100 × 400 = 40,000, which is not greater than 40,000, so
        // it is filled.
        if ((x - cx) * (x - cx) * ry * ry + (y - cy) * (y - cy) * rx * rx > rx * rx * ry * ry) continue;
        std::memcpy(&p.bgr[(static_cast<size_t>(y) * kWidth + x) * 3], fill, 3);
      }
    }
  }
  return p;
}

// An encoded picture: the header the decoder is initialized from, and the frame bytes it decodes.
struct Coded {
  QVIImageInfo info{};
  std::vector<uint8_t> bytes;
};

// Encodes the whole picture with the block-transform encoder; the decode benchmarks rely on the
// default kMax effort. The stride is kWidth × 3 = 1,920 bytes, matching the packed Picture layout.
Coded EncodeOurs(const Picture& p, uint32_t transformation, uint32_t sampling, int quality,
                 EncodeEffort effort = EncodeEffort::kMax) {
  Coded c;
  BlockTransformOptions options;
  options.effort = effort;
  options.transformation = transformation;
  options.sampling = sampling;
  options.quality = quality;
  const BlockTransformSource source{kPXLFormatColor, kWidth, kHeight, 24, p.bgr.data(), kWidth * 3};
  EncodeBlockTransformImage(source, options, &c.info, &c.bytes);
  return c;
}

// BGRX pixels, top row first.
std::vector<uint8_t> DecodeOurs(const Coded& c, QUVRADecoder& decoder, PXLImageInfo* image) {
  // A fresh memory context over the frame on each call, so every decode starts at the first byte.
  QUVRAMemoryContext context(c.bytes);
  decoder.DecodeImage(image, &context, 0);
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 4);
  // Rows are copied between the two FlipImage calls. Only kWidth × 4 bytes of each line are taken,
  // so any bytes past that point are left out of the result.
  FlipImage(image);
  for (int y = 0; y < kHeight; y++) std::memcpy(&out[static_cast<size_t>(y) * kWidth * 4], image->lineTable[y], kWidth * 4);
  FlipImage(image);
  return out;
}

std::vector<uint8_t> EncodeJpeg(const Picture& p, uint32_t sampling, int quality,
                                tjhandle kept = nullptr) {
  // A handle passed in as kept is used and left alive for the caller. Without one, a compressor is
  // created and destroyed inside the call; the timed loop passes a handle to avoid that cost.
  tjhandle handle = kept != nullptr ? kept : tjInitCompress();
  // With a null buffer and zero size, tjCompress2 allocates the output itself. That is why the
  // buffer is released with tjFree after the copy.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // Any sampling other than kChromaFull maps to 4:2:0. The accurate DCT flag trades speed for
  // precision.
  tjCompress2(handle, p.bgr.data(), kWidth, kWidth * 3, kHeight, TJPF_BGR, &jpeg, &size,
              sampling == kChromaFull ? TJSAMP_444 : TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
  std::vector<uint8_t> out(jpeg, jpeg + size);
  tjFree(jpeg);
  if (kept == nullptr) tjDestroy(handle);
  return out;
}

void DecodeJpeg(tjhandle handle, const std::vector<uint8_t>& jpeg, uint8_t* bgrx) {
  // Decodes to four bytes per pixel with a pitch of kWidth × 4, the same layout DecodeOurs
  // returns, so one Psnr serves both codecs.
  tjDecompress2(handle, jpeg.data(), jpeg.size(), bgrx, kWidth, kWidth * 4, kHeight, TJPF_BGRX, 0);
}

// PSNR over blue, green and red together.
double Psnr(const Picture& p, const uint8_t* bgrx) {
  double sum = 0;
  for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; i++) {
    for (int c = 0; c < 3; c++) {
      // The source has three bytes per pixel and the decoded image four, so the fourth decoded
      // byte of each pixel is never read. The sum covers 921,600 samples.
      const double d = static_cast<double>(p.bgr[3 * i + c]) - bgrx[4 * i + c];
      sum += d * d;
    }
  }
  const double mse = sum / (3.0 * kWidth * kHeight);
  // A perfect match would divide by zero, so 99 dB is reported instead. Otherwise mse = 1 gives 10
  // log10(65,025) ≈ 48.13 dB.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// One point of a rate-distortion curve: error measured as PSNR in dB, cost as file size in bytes.
struct Point {
  double psnr;
  double size;
};

// JPEG's size at a PSNR, interpolated along its quality curve.
double JpegSizeAt(const std::vector<Point>& curve, double psnr) {
  // Scans consecutive pairs in order and uses the first pair whose PSNRs bracket the target.
  // Between (30 dB, 10,000) and (32 dB, 14,000), 31 dB gives t = 0.5 and 12,000 bytes. A target
  // outside every pair gives NaN, which then prints as the ratio.
  for (size_t i = 1; i < curve.size(); i++) {
    if (curve[i].psnr >= psnr && curve[i - 1].psnr <= psnr) {
      const double t = (psnr - curve[i - 1].psnr) / (curve[i].psnr - curve[i - 1].psnr);
      return curve[i - 1].size + t * (curve[i].size - curve[i - 1].size);
    }
  }
  return NAN;
}

std::vector<Picture>& Pictures() {
  // Built once, on first use, and shared by every caller. The photo is index 0, the picture every
  // speed benchmark uses.
  static std::vector<Picture> pictures = {Photo(), Gradients(), SpriteArt()};
  return pictures;
}

void PrintQualityTable(EncodeEffort effort) {
  std::printf("\nEffort %s:\n\n", effort == EncodeEffort::kFast ? "fast" : "max");
  std::printf("| picture | sampling | quality | cosine bytes | cosine PSNR | lapped bytes | lapped PSNR | "
              "JPEG bytes | JPEG PSNR | cosine / JPEG size at equal PSNR | lapped / JPEG |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  // One decompressor and one 32-bit output image serve every row of the table; only encoders and
  // our decoders are made per coding.
  tjhandle jpegDecoder = tjInitDecompress();
  PXLImageInfo* image = CreateImageBuffer(kPXLFormatColor, kWidth, kHeight, 32, 0);
  std::vector<uint8_t> bgrx(static_cast<size_t>(kWidth) * kHeight * 4);
  for (const Picture& p : Pictures()) {
    // Each chroma sampling gets its own JPEG curve, because the ratio compares codings at the same
    // sampling.
    for (uint32_t sampling : {kChromaFull, kChromaHalf}) {
      std::vector<Point> jpegCurve;
      // Twenty JPEG qualities, 5 to 100 in steps of 5, form the curve that JpegSizeAt
      // interpolates. The search assumes rising quality gives rising PSNR.
      for (int q = 5; q <= 100; q += 5) {
        const auto jpeg = EncodeJpeg(p, sampling, q);
        DecodeJpeg(jpegDecoder, jpeg, bgrx.data());
        jpegCurve.push_back({Psnr(p, bgrx.data()), static_cast<double>(jpeg.size())});
      }
      for (int quality : {30, 50, 75, 90, 95}) {
        Point ours[2];
        // t = 0 is the cosine transformation and t = 1 the lapped one, matching the column order
        // of the header.
        for (int t = 0; t < 2; t++) {
          const Coded coded = EncodeOurs(p, t == 0 ? kBlockTransformDct : kBlockTransformLapped,
                                         sampling, quality, effort);
          // A new decoder for each coding, initialized from that coding's header.
          QUVRADecoder decoder;
          decoder.Initialize(coded.info);
          const auto decoded = DecodeOurs(coded, decoder, image);
          ours[t] = {Psnr(p, decoded.data()), static_cast<double>(coded.bytes.size())};
        }
        const auto jpeg = EncodeJpeg(p, sampling, quality);
        DecodeJpeg(jpegDecoder, jpeg, bgrx.data());
        const double jpegPsnr = Psnr(p, bgrx.data());
        // The last two columns divide our size by JPEG's interpolated size at our PSNR. A value
        // below 1 means a smaller file for the same error.
        std::printf("| %s | %s | %d | %.0f | %.2f | %.0f | %.2f | %zu | %.2f | %.2f | %.2f |\n",
                    p.name.c_str(), sampling == kChromaFull ? "4:4:4" : "4:2:0", quality,
                    ours[0].size, ours[0].psnr, ours[1].size, ours[1].psnr, jpeg.size(), jpegPsnr,
                    ours[0].size / JpegSizeAt(jpegCurve, ours[0].psnr),
                    ours[1].size / JpegSizeAt(jpegCurve, ours[1].psnr));
      }
    }
  }
  ReleaseImage(image);
  tjDestroy(jpegDecoder);
  // Flushed so the tables appear before the benchmark library's own output.
  std::fflush(stdout);
}

// The PSNR of a picture coded by us at a quality, and the JPEG quality
// whose PSNR comes closest to it (for timing the two at equal quality).
struct EqualQuality {
  double psnr;
  int jpegQuality;
  double jpegPsnr;
};
// Encodes and decodes the picture once, then tries every JPEG quality from 1 to 100 and keeps the
// one with the smallest PSNR gap. The strict comparison keeps the lowest quality on a tie.
EqualQuality FindEqualQuality(const Picture& p, uint32_t transformation, uint32_t sampling,
                              int quality, EncodeEffort effort) {
  const Coded coded = EncodeOurs(p, transformation, sampling, quality, effort);
  PXLImageInfo* image = CreateImageBuffer(kPXLFormatColor, kWidth, kHeight, 32, 0);
  QUVRADecoder decoder;
  decoder.Initialize(coded.info);
  EqualQuality equal{Psnr(p, DecodeOurs(coded, decoder, image).data()), 0, 0};
  ReleaseImage(image);
  tjhandle jpegDecoder = tjInitDecompress();
  std::vector<uint8_t> bgrx(static_cast<size_t>(kWidth) * kHeight * 4);
  double nearest = INFINITY;
  for (int q = 1; q <= 100; q++) {
    // No handle is passed, so each of the hundred encodings creates its own compressor. This
    // happens outside any timed loop.
    DecodeJpeg(jpegDecoder, EncodeJpeg(p, sampling, q), bgrx.data());
    const double psnr = Psnr(p, bgrx.data());
    if (std::abs(psnr - equal.psnr) < nearest) {
      nearest = std::abs(psnr - equal.psnr);
      equal.jpegQuality = q;
      equal.jpegPsnr = psnr;
    }
  }
  tjDestroy(jpegDecoder);
  return equal;
}

// Encoding: ours as halvo-pack codes (whole picture to frame bytes).
void BM_EncodeOurs(benchmark::State& state, uint32_t transformation, uint32_t sampling,
                   int quality, EncodeEffort effort, double psnr) {
  // Only the photo is timed.
  const Picture& p = Pictures()[0];
  Coded coded;
  for (auto _ : state) {
    // Assigned each round, not declared inside the loop, so the last coding is still there for the
    // byte counter.
    coded = EncodeOurs(p, transformation, sampling, quality, effort);
    benchmark::DoNotOptimize(coded.bytes.data());
  }
  // kIsIterationInvariantRate multiplies 0.3072 megapixels by the iteration count and divides by
  // elapsed time, giving megapixels per second.
  state.counters["MP/s"] =
      benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(coded.bytes.size());
  // The PSNR is measured before registration and only reported here, so no decoding enters the
  // timing.
  state.counters["PSNR"] = psnr;
}

void BM_EncodeJpeg(benchmark::State& state, uint32_t sampling, int quality, double psnr) {
  const Picture& p = Pictures()[0];
  // The compressor is created once, outside the loop, so its setup is not timed.
  tjhandle handle = tjInitCompress();
  std::vector<uint8_t> jpeg;
  for (auto _ : state) {
    jpeg = EncodeJpeg(p, sampling, quality, handle);
    benchmark::DoNotOptimize(jpeg.data());
  }
  tjDestroy(handle);
  state.counters["MP/s"] =
      benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(jpeg.size());
  state.counters["PSNR"] = psnr;
}

// Encoders of the photo at quality 75, each beside libjpeg-turbo at the
// quality whose PSNR is nearest to that encoder's.
void RegisterEncodeBenchmarks() {
  // Two samplings by two transformations by two efforts give eight encoder benchmarks. Each is
  // followed by its libjpeg-turbo peer, sixteen in all.
  for (uint32_t sampling : {kChromaFull, kChromaHalf}) {
    const std::string s = sampling == kChromaFull ? "444" : "420";
    for (uint32_t transformation : {kBlockTransformDct, kBlockTransformLapped}) {
      for (EncodeEffort effort : {EncodeEffort::kFast, EncodeEffort::kMax}) {
        // All PSNR matching happens here at registration, so the timing phase never waits for it.
        const EqualQuality equal = FindEqualQuality(Pictures()[0], transformation, sampling, 75, effort);
        const std::string name = std::string(transformation == kBlockTransformDct ? "cosine" : "lapped") +
                                 (effort == EncodeEffort::kFast ? "-fast" : "-max");
        benchmark::RegisterBenchmark(("encode/" + name + "/photo/" + s + "/q75").c_str(), BM_EncodeOurs,
                                     transformation, sampling, 75, effort, equal.psnr)
            ->Unit(benchmark::kMillisecond);
        // The JPEG name carries the chosen quality and the encoder it was matched to. Two entries
        // can therefore share a quality but never a name.
        benchmark::RegisterBenchmark(("encode/libjpeg-turbo/photo/" + s + "/q" +
                                      std::to_string(equal.jpegQuality) + " (PSNR of " + name + ")")
                                         .c_str(),
                                     BM_EncodeJpeg, sampling, equal.jpegQuality, equal.jpegPsnr)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
}

void BM_DecodeOurs(benchmark::State& state, uint32_t transformation, uint32_t sampling) {
  // Quality 75 at the default kMax effort. The JPEG decode benchmark also uses quality 75, so the
  // two match in quality setting, not in PSNR.
  const Coded coded = EncodeOurs(Pictures()[0], transformation, sampling, 75);
  QUVRADecoder decoder;
  decoder.Initialize(coded.info);
  PXLImageInfo* image = CreateImageBuffer(kPXLFormatColor, kWidth, kHeight, 32, 0);
  // One context for all rounds, as libjpeg-turbo keeps its handle.
  QUVRAMemoryContext context(coded.bytes);
  for (auto _ : state) {
    // Rewound each round so every decode reads the frame from its start.
    context.Rewind();
    // A failed frame would stop early and look fast.
    if (decoder.DecodeImage(image, &context, 0) != 0) {
      state.SkipWithError("decoding failed");
      break;
    }
  }
  ReleaseImage(image);
  state.counters["MP/s"] =
      benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(coded.bytes.size());
}

void BM_DecodeJpeg(benchmark::State& state, uint32_t sampling) {
  const auto jpeg = EncodeJpeg(Pictures()[0], sampling, 75);
  // One decompressor serves all rounds.
  tjhandle handle = tjInitDecompress();
  std::vector<uint8_t> bgrx(static_cast<size_t>(kWidth) * kHeight * 4);
  for (auto _ : state) {
    DecodeJpeg(handle, jpeg, bgrx.data());
    benchmark::DoNotOptimize(bgrx.data());
  }
  tjDestroy(handle);
  state.counters["MP/s"] =
      benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(jpeg.size());
}

}  // namespace

int main(int argc, char** argv) {
  // --speed-only leaves out the quality tables.
  bool table = true;
  // Removes the first --speed-only from argv, shifting the later arguments down one place, before
  // benchmark::Initialize parses the rest.
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--speed-only") == 0) {
      table = false;
      std::copy(argv + i + 1, argv + argc, argv + i);
      argc--;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  // The quality tables are printed before any benchmark is registered or run.
  if (table) {
    PrintQualityTable(EncodeEffort::kFast);
    PrintQualityTable(EncodeEffort::kMax);
  }
  RegisterEncodeBenchmarks();
  // Decoding benchmarks are registered after the encoding ones: for each sampling, cosine, lapped,
  // then libjpeg-turbo.
  for (uint32_t sampling : {kChromaFull, kChromaHalf}) {
    const std::string s = sampling == kChromaFull ? "444" : "420";
    benchmark::RegisterBenchmark(("cosine/photo/" + s).c_str(), BM_DecodeOurs, kBlockTransformDct, sampling);
    benchmark::RegisterBenchmark(("lapped/photo/" + s).c_str(), BM_DecodeOurs, kBlockTransformLapped, sampling);
    benchmark::RegisterBenchmark(("libjpeg-turbo/photo/" + s).c_str(), BM_DecodeJpeg, sampling);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

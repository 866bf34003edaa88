// The lossless image codec against libpng: four generated 640×480 pictures,
// each coded with every architecture (the smallest blocking degree result
// of each) and as PNG at the default level and at level 9. Decoding speed
// is measured for every coded file and for the default-level PNG; at the
// end a markdown table of sizes and speeds is printed.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/media/image_info.h"
#include "engine/media/lossless_encoder.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_decoder.h"
#include "engine/media/quvra_memory_context.h"
#include "engine/media/quvra_tables.h"

namespace {

// The size of all four pictures. One frame is 307,200 pixels, which every MP/s counter counts per
// round.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// formatType and bits go to the encoder as given: 24 bits means three bytes per pixel, 32 bits
// four, with no row padding.
struct Picture {
  std::string name;
  uint32_t formatType;
  int32_t bits;
  std::vector<uint8_t> pixels;  // top row first, blue green red (alpha)
};

// Rounds to the nearest byte value and pins values outside 0 to 255 to the nearer end.
uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

// A sky-like vertical ramp, a radial glow and a bilinear blend between
// four corner colours.
Picture Gradients() {
  Picture p{"gradients", kPXLFormatColor, 24, std::vector<uint8_t>(kWidth * kHeight * 3)};
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) {
      uint8_t* px = &p.pixels[(y * kWidth + x) * 3];
      // Dividing by width − 1 and height − 1 makes u and v reach exactly 1 at the last column and
      // row, so the corners take their exact colours.
      const double u = double(x) / (kWidth - 1), v = double(y) / (kHeight - 1);
      const double r = std::hypot(x - 420.0, y - 160.0);
      px[0] = Clamp(230 - 150 * v);
      // A Gaussian glow centred at (420, 160) with a spread of 140 pixels. At r = 140 the factor
      // is exp(−0.5) ≈ 0.607, giving 40 + 109.2, which rounds to 149.
      px[1] = Clamp(40 + 180 * std::exp(-r * r / (2 * 140.0 * 140.0)));
      // Red blends four corner values: 30 at top left, 220 at top right, 90 at bottom left and 160
      // at bottom right.
      px[2] = Clamp(30 * (1 - u) * (1 - v) + 220 * u * (1 - v) + 90 * (1 - u) * v + 160 * u * v);
    }
  }
  return p;
}

Picture SpriteArt() {
  // 32 bits with alpha, zero-filled, so everything outside the shapes is transparent black.
  Picture p{"sprite art", kPXLFormatRGBA, 32, std::vector<uint8_t>(kWidth * kHeight * 4, 0)};
  std::mt19937 random(5);
  const uint8_t palette[8][3] = {{20, 20, 200}, {30, 180, 30}, {220, 40, 40},  {240, 240, 240},
                                 {0, 0, 0},     {200, 200, 0}, {120, 60, 180}, {0, 140, 255}};
  for (int shape = 0; shape < 60; shape++) {
    const int cx = static_cast<int>(random() % kWidth), cy = static_cast<int>(random() % kHeight);
    const int rx = 8 + static_cast<int>(random() % 40), ry = 8 + static_cast<int>(random() % 40);
    const uint8_t* fill = palette[random() % 8];
    const uint8_t* edge = palette[4];
    // Each shape is chosen at random to be an ellipse or a rectangle.
    const bool round = random() % 2;
    // The bounds are inclusive, so a shape spans 2r + 1 pixels. Pixels off the picture are skipped
    // one by one.
    for (int y = cy - ry; y <= cy + ry; y++) {
      for (int x = cx - rx; x <= cx + rx; x++) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
        const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
        // For ellipses d is the squared normalized distance; for rectangles it is the larger
        // normalized axis distance. Either way, d ≤ 1 means inside.
        const double d = round ? dx * dx + dy * dy : std::max(std::abs(dx), std::abs(dy));
        if (d > 1) continue;
        // The outer band is painted with palette entry 4 as an outline. For ellipses d is squared,
        // so the band starts at a normalized distance of about 0.922.
        const uint8_t* c = d > 0.85 ? edge : fill;
        uint8_t* px = &p.pixels[(y * kWidth + x) * 4];
        // Premultiplied, as the game stores alpha pictures: opaque here.
        px[0] = c[0];
        px[1] = c[1];
        px[2] = c[2];
        px[3] = 255;
      }
    }
  }
  return p;
}

Picture PhotoLike() {
  Picture p{"photo-like", kPXLFormatColor, 24, std::vector<uint8_t>(kWidth * kHeight * 3)};
  std::mt19937 random(9);
  std::normal_distribution<double> noise(0.0, 2.5);
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) {
      uint8_t* px = &p.pixels[(y * kWidth + x) * 3];
      // A smooth pattern between 20 and 200, built from sine products. Each channel scales it
      // differently and adds its own noise with a standard deviation of 2.5, so the channels are
      // correlated but not equal.
      const double base = 110 + 60 * std::sin(x / 70.0) * std::cos(y / 55.0) + 30 * std::sin((x * 0.3 + y) / 23.0);
      px[0] = Clamp(base * 0.8 + 20 + noise(random));
      px[1] = Clamp(base + noise(random));
      px[2] = Clamp(base * 1.1 - 10 + noise(random));
    }
  }
  return p;
}

Picture RandomNoise() {
  Picture p{"random noise", kPXLFormatColor, 24, std::vector<uint8_t>(kWidth * kHeight * 3)};
  std::mt19937 random(13);
  // The low eight bits of each generator output fill every byte, leaving nothing for either codec
  // to exploit.
  for (uint8_t& b : p.pixels) b = static_cast<uint8_t>(random());
  return p;
}

const std::vector<Picture>& Pictures() {
  // Built once on first use. The order fixes the picture index that the registrations in main pass
  // to the benchmarks.
  static const std::vector<Picture> pictures = {Gradients(), SpriteArt(), PhotoLike(), RandomNoise()};
  return pictures;
}

// --- our codec -----------------------------------------------------------

struct Coded {
  // Header returned by the encoder, passed to QUVRADecoder::Initialize before the frame is
  // decoded.
  QVIImageInfo info;
  std::vector<uint8_t> frame;
};

struct Code {
  // Used as part of benchmark names and found again in run names by TableReporter, so each name
  // must be distinct.
  const char* name;
  int32_t architecture;
  uint32_t version;
};
// The order here is the index c into Row's size, degree and speed arrays, which hold exactly three
// entries.
const Code kCodes[] = {{"gamma (-1)", kQVIArchGamma, kQVICodecVersion2},
                       {"huffman (-4)", kQVIArchHuffman, kQVICodecVersion2},
                       {"arithmetic (-16)", kQVIArchArithmetic, kQVICodecVersion2}};

// The smallest coding over the blocking degrees 3 to 6.
Coded EncodeBest(const Picture& p, const Code& code) {
  // The first encoding fills the empty best; later ones replace it only when strictly smaller, so
  // a tie keeps the lower degree. Any encoding failure aborts the run.
  Coded best;
  for (int32_t degree = 3; degree <= 6; degree++) {
    LosslessEncodeOptions options;
    options.architecture = code.architecture;
    options.codecVersion = code.version;
    options.blockingDegree = degree;
    Coded c;
    // The stride is kWidth × bits / 8: 1,920 bytes for 24 bits, 2,560 for 32.
    LosslessSourcePicture source{p.formatType, kWidth, kHeight, p.bits, p.pixels.data(),
                                 kWidth * p.bits / 8};
    if (EncodeLosslessImage(source, options, &c.info, &c.frame) != 0) std::abort();
    if (best.frame.empty() || c.frame.size() < best.frame.size()) best = std::move(c);
  }
  return best;
}

// --- libpng --------------------------------------------------------------

std::vector<uint8_t> EncodePng(const Picture& p, int level) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Output is appended to out through the user pointer; no flush function is given.
  png_set_write_fn(
      png, &out,
      [](png_structp s, png_bytep data, png_size_t length) {
        auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(s));
        o->insert(o->end(), data, data + length);
      },
      nullptr);
  png_set_compression_level(png, level);
  // 32-bit pictures are written as RGBA and the others as RGB, eight bits per channel.
  const bool alpha = p.bits == 32;
  png_set_IHDR(png, info, kWidth, kHeight, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The pixels are stored blue first, so the byte order is swapped on writing.
  png_set_bgr(png);
  const int bpp = p.bits / 8;
  for (int y = 0; y < kHeight; y++) {
    // Rows are handed over top first, straight from the picture buffer with no copy.
    png_write_row(png, const_cast<png_bytep>(&p.pixels[static_cast<size_t>(y) * kWidth * bpp]));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Read position in the in-memory PNG, advanced by the read callback as libpng pulls bytes.
struct PngReader {
  const std::vector<uint8_t>* data;
  size_t position;
};

void DecodePng(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngReader reader{&file, 0};
  png_set_read_fn(png, &reader, [](png_structp s, png_bytep out, png_size_t length) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(s));
    std::memcpy(out, r->data->data() + r->position, length);
    r->position += length;
  });
  png_read_info(png, info);
  // Asks for blue-first output, matching the layout of the source pictures.
  png_set_bgr(png);
  const size_t rowBytes = png_get_rowbytes(png, info);
  // rowBytes is 1,920 or 2,560 here. The vector is reused across rounds, so after the first round
  // resize finds enough capacity and does not allocate.
  pixels.resize(rowBytes * kHeight);
  for (int y = 0; y < kHeight; y++) png_read_row(png, &pixels[y * rowBytes], nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

// --- results -------------------------------------------------------------

struct Row {
  // Per coding, in kCodes order: the best file size, its blocking degree, and the decode speed
  // that TableReporter fills in.
  size_t size[3] = {};
  int32_t degree[3] = {};
  double speed[3] = {};  // megapixels per second
  // PNG sizes at the default level and at level 9. Only the default-level file is timed.
  size_t pngDefault = 0, png9 = 0;
  double pngSpeed = 0;
};
// Encoding speed (MP/s) and bytes by "coder|picture".
std::map<std::string, std::pair<double, double>>& EncodeSpeeds() {
  // The key is coder|picture, where coder is the last part of an encode benchmark name: fast, max
  // or png-6. The pair holds megapixels per second and bytes.
  static std::map<std::string, std::pair<double, double>> speeds;
  return speeds;
}

std::map<std::string, Row>& Results() {
  // Keyed by picture name. operator[] creates a zeroed Row on first use, so lookups never fail.
  static std::map<std::string, Row> results;
  return results;
}

void BM_Decode(benchmark::State& state, size_t pictureIndex, size_t codeIndex) {
  const Picture& p = Pictures()[pictureIndex];
  // The best coding is found in setup, outside the timed loop, and its size and degree are
  // recorded for the table.
  const Coded coded = EncodeBest(p, kCodes[codeIndex]);
  Row& row = Results()[p.name];
  row.size[codeIndex] = coded.frame.size();
  row.degree[codeIndex] = coded.info.blockingDegree;
  // The output image has 32 bits per pixel even for 24-bit pictures.
  PXLImageInfo* image = CreateImageBuffer(p.formatType, kWidth, kHeight, 32, 0);
  QUVRADecoder decoder;
  if (decoder.Initialize(coded.info) != 0) std::abort();
  for (auto _ : state) {
    // A new memory context is built each round, so its construction falls inside the timing. Any
    // decode failure aborts.
    QUVRAMemoryContext context(coded.frame);
    if (decoder.DecodeImage(image, &context, 0) != 0) std::abort();
    benchmark::DoNotOptimize(image->pixels[0]);
  }
  ReleaseImage(image);
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(coded.frame.size());
}

void BM_DecodePng(benchmark::State& state, size_t pictureIndex) {
  const Picture& p = Pictures()[pictureIndex];
  // The default-level file is the one decoded. The level-9 file is encoded only for its size.
  const std::vector<uint8_t> file = EncodePng(p, Z_DEFAULT_COMPRESSION);
  Row& row = Results()[p.name];
  row.pngDefault = file.size();
  row.png9 = EncodePng(p, 9).size();
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    DecodePng(file, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(file.size());
}

// Encoding as halvo-pack does by default (Huffman code, blocking degree 4)
// at the given effort, against libpng at level 6 (zlib's default) below.
void BM_Encode(benchmark::State& state, size_t pictureIndex, EncodeEffort effort) {
  const Picture& p = Pictures()[pictureIndex];
  LosslessEncodeOptions options;
  options.effort = effort;
  const LosslessSourcePicture source{p.formatType, kWidth, kHeight, p.bits, p.pixels.data(),
                                     kWidth * p.bits / 8};
  Coded coded;
  for (auto _ : state) {
    // Each round overwrites coded, so the check below sees the last encoding.
    if (EncodeLosslessImage(source, options, &coded.info, &coded.frame) != 0) std::abort();
    benchmark::DoNotOptimize(coded.frame.data());
  }
  // Every encoding is decoded once and compared, so a fast but wrong
  // encoder cannot look good here.
  PXLImageInfo* image = CreateImageBuffer(p.formatType, kWidth, kHeight, 32, 0);
  QUVRADecoder decoder;
  QUVRAMemoryContext context(coded.frame);
  // This check runs after the timed loop and costs nothing in the measurement.
  if (decoder.Initialize(coded.info) != 0 || decoder.DecodeImage(image, &context, 0) != 0) {
    state.SkipWithError("the encoding does not decode");
  }
  // Flipped before the rows are compared top first, matching the order of the source buffer.
  FlipImage(image);
  const int bpp = p.bits / 8;
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) {
      // Decoded pixels are four bytes apart, and only the first bpp bytes are compared. For 24-bit
      // pictures the fourth byte is not checked.
      if (std::memcmp(&image->lineTable[y][4 * x], &p.pixels[(static_cast<size_t>(y) * kWidth + x) * bpp],
                      static_cast<size_t>(bpp)) != 0) {
        state.SkipWithError("the encoding does not decode to the picture");
        // Setting y to kHeight and breaking leaves both loops at the first mismatch, so only one
        // error is reported.
        y = kHeight;
        break;
      }
    }
  }
  ReleaseImage(image);
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(coded.frame.size());
}

void BM_EncodePng(benchmark::State& state, size_t pictureIndex, int level) {
  const Picture& p = Pictures()[pictureIndex];
  std::vector<uint8_t> file;
  for (auto _ : state) {
    file = EncodePng(p, level);
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(file.size());
}

// Keeps the speed of every finished run for the table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Console output comes first; then each run's speed is routed by name into Results or
    // EncodeSpeeds.
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const double speed = run.counters.at("MP/s");
      for (size_t i = 0; i < Pictures().size(); i++) {
        const std::string& picture = Pictures()[i].name;
        // A run belongs to a picture when its name contains that picture's name between slashes.
        if (name.find("/" + picture + "/") == std::string::npos) continue;
        Row& row = Results()[picture];
        if (name.rfind("encode/", 0) == 0) {
          // The slash after the coder part is the first one at or after index 7; skipping it and
          // the picture name with its slash leaves the last part. For encode/png/gradients/png-6,
          // the slash is at 10, the picture starts at 11, and the key becomes png-6|gradients.
          EncodeSpeeds()[name.substr(name.find('/', 7) + 1 + picture.size() + 1) + "|" + picture] =
              {speed, run.counters.at("bytes")};
          continue;
        }
        // Only decode runs reach this point. PNG decode names start with png/, and the others are
        // matched by code name.
        if (name.rfind("png/", 0) == 0) row.pngSpeed = speed;
        for (size_t c = 0; c < std::size(kCodes); c++) {
          if (name.find(kCodes[c].name) != std::string::npos) row.speed[c] = speed;
        }
      }
    }
  }
};

void PrintTable() {
  std::printf("\n| picture | coding | file bytes | decode MP/s |\n|---|---|---:|---:|\n");
  for (const Picture& p : Pictures()) {
    // Pictures with no recorded runs print as zeros.
    const Row& row = Results()[p.name];
    for (size_t c = 0; c < std::size(kCodes); c++) {
      std::printf("| %s | %s, degree %d | %zu | %.1f |\n", p.name.c_str(), kCodes[c].name,
                  row.degree[c], row.size[c], row.speed[c]);
    }
    std::printf("| %s | PNG, default level | %zu | %.1f |\n", p.name.c_str(), row.pngDefault,
                row.pngSpeed);
    std::printf("| %s | PNG, level 9 | %zu | |\n", p.name.c_str(), row.png9);
  }
  std::printf("\n| picture | fast MP/s | fast bytes | max MP/s | max bytes | PNG level 6 MP/s | PNG bytes | "
              "fast ÷ PNG speed |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Picture& p : Pictures()) {
    auto& speeds = EncodeSpeeds();
    // Missing entries come back as zero pairs, so the ratio can print as inf or nan when runs are
    // filtered out.
    const auto fast = speeds["fast|" + p.name], max = speeds["max|" + p.name],
               png = speeds["png-6|" + p.name];
    std::printf("| %s | %.1f | %.0f | %.1f | %.0f | %.1f | %.0f | %.2f |\n", p.name.c_str(), fast.first,
                fast.second, max.first, max.second, png.first, png.second, fast.first / png.first);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Decoder tables are set up once, before any benchmark is registered or run.
  InitializeQUVRADecoderTables();
  for (size_t i = 0; i < Pictures().size(); i++) {
    const std::string picture = Pictures()[i].name;
    for (size_t c = 0; c < std::size(kCodes); c++) {
      // Each picture gets three coded decodes and one PNG decode, all registered before the encode
      // benchmarks.
      benchmark::RegisterBenchmark(("halvo/" + picture + "/" + kCodes[c].name).c_str(), BM_Decode, i, c)
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("png/" + picture + "/default").c_str(), BM_DecodePng, i)
        ->Unit(benchmark::kMillisecond);
  }
  // Encoding, one picture after the other, each coder beside its peer.
  for (size_t i = 0; i < Pictures().size(); i++) {
    const std::string picture = Pictures()[i].name;
    benchmark::RegisterBenchmark(("encode/halvo/" + picture + "/fast").c_str(), BM_Encode, i,
                                 EncodeEffort::kFast)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("encode/png/" + picture + "/png-6").c_str(), BM_EncodePng, i, 6)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("encode/halvo/" + picture + "/max").c_str(), BM_Encode, i,
                                 EncodeEffort::kMax)
        ->Unit(benchmark::kMillisecond);
  }
  // Flags are parsed after registration, so a filter applies to every benchmark above.
  benchmark::Initialize(&argc, argv);
  // The custom reporter keeps the speeds that PrintTable needs. The table is printed only after
  // every run has finished.
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintTable();
  return 0;
}

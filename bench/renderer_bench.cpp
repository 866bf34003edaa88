// The software renderer (256-bit, 128-bit and plain kernels) against pixman
// on the game's heaviest kind of frame: a full-screen background and 1000
// sprites of 32 x 32 RGBA, a third of them turned or zoomed, some
// transparent, some with an added colour. pixman does the same work with its
// own operators: SRC for the background, OVER for sprites (through a solid
// mask for transparency, with a transform and the nearest filter for turned
// ones) and ADD of the colour through the sprite's alpha.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "engine/core/library.h"
#include "engine/graphics/render_context.h"
#include "engine/graphics/transform_matrix.h"

namespace {

// Both the target and the background are this size; sprite centres range 16 pixels past each edge
// (see MakeSprites), so many sprites are clipped.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
// The literal 16 used throughout is half of this side: the sprite's centre, used as its anchor and
// hot spot.
constexpr int32_t kSpriteSide = 32;
constexpr int kSpriteCount = 1000;

// One sprite draw, read by both renderers so that they draw the same scene.
struct Sprite {
  int32_t x, y;          // anchor: the sprite's centre
  bool transformed;
  float angle, zoom;     // degrees, factor
  // In pixman, 96 becomes the fade mask's alpha of (256 - 96) * 256 - 1 = 40959 of 65535, about
  // 62% coverage.
  int32_t transparency;  // 0 or 96
  uint32_t colour;       // 0xFFFFFFFF: none
};

// Built once and shared: both renderers read the same background and sprite and write into the
// same target.
struct Pictures {
  PXLImageInfo* background;
  PXLImageInfo* sprite;
  PXLImageInfo* target;
};

// Scales each colour by a / 255 with truncation, e.g. a = 128 and r = 255 give 128. The word's
// layout, alpha high then red, green, blue, is what pixman's a8r8g8b8 reads.
uint32_t Premultiply(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
}

// The function-local static is built on the first call only, so every benchmark shares these
// buffers; they are never freed.
Pictures& SharedPictures() {
  static Pictures pictures = [] {
    Pictures p{};
    p.background = CreateImageBuffer(kPXLFormatColor, kWidth, kHeight, 32, 0);
    for (int32_t y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(p.background->lineTable[y]);
      // A gradient with red rising along x (x = 320 gives 320 * 255 / 640 = 127), green rising
      // down y, blue fixed at 0x40, alpha opaque.
      for (int32_t x = 0; x < kWidth; ++x)
        row[x] = 0xFF000000u | static_cast<uint32_t>(x * 255 / kWidth) << 16 |
                 static_cast<uint32_t>(y * 255 / kHeight) << 8 | 0x40u;
    }
    // A soft disc: opaque inside, a ramp at the rim, empty corners.
    p.sprite = CreateImageBuffer(kPXLFormatRGBA, kSpriteSide, kSpriteSide, 32, 0);
    for (int32_t y = 0; y < kSpriteSide; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(p.sprite->lineTable[y]);
      for (int32_t x = 0; x < kSpriteSide; ++x) {
        // Distance of the pixel centre from the sprite centre, in radii; the corner pixel gives
        // hypot(15.5, 15.5) / 16 ≈ 1.37, so alpha 0.
        const double d = std::hypot(x + 0.5 - 16.0, y + 0.5 - 16.0) / 16.0;
        // Alpha is 255 up to d = 0.75, then falls linearly to 0 at d = 1; d = 0.875 gives 127.5,
        // truncated to 127.
        const auto a = static_cast<uint32_t>(d < 0.75 ? 255 : d < 1.0 ? (1.0 - d) * 4 * 255 : 0);
        // Red climbs from 40 to 226 across the row, blue falls from 255 to 69 down the rows, and
        // green stays 200, all premultiplied.
        row[x] = Premultiply(a, 40 + static_cast<uint32_t>(x) * 6, 200,
                             255 - static_cast<uint32_t>(y) * 6);
      }
    }
    // Nothing clears the target: without a background draw, sprites pile onto earlier frames'
    // pixels.
    p.target = CreateImageBuffer(kPXLFormatColor, kWidth, kHeight, 32, 0);
    return p;
  }();
  return pictures;
}

enum class Load { kNone, kPlainSprites, kMixedSprites };

// The fixed seed gives the same list on every call; with kNone the loop never runs and the list is
// empty.
std::vector<Sprite> MakeSprites(Load load) {
  std::mt19937 random(2024);
  std::vector<Sprite> sprites;
  const bool mixed = load == Load::kMixedSprites;
  for (int i = 0; load != Load::kNone && i < kSpriteCount; ++i) {
    Sprite s{};
    // x falls in [-16, kWidth + 15], so up to half of a sprite can lie off the edge.
    s.x = static_cast<int32_t>(random() % (kWidth + 32)) - 16;
    s.y = static_cast<int32_t>(random() % (kHeight + 32)) - 16;
    s.transformed = mixed && i % 3 == 0;
    // Angle and zoom are drawn for every sprite, even unused ones, so plain and mixed loads
    // consume the same random numbers and get the same positions.
    s.angle = static_cast<float>(random() % 360);
    // Zoom runs from 0.75 to 1.50 in steps of 0.01.
    s.zoom = 0.75f + static_cast<float>(random() % 76) / 100.0f;
    // Of 1000 sprites, 334 are turned (i % 3 == 0), 143 faded (i % 7 == 1) and 91 coloured (i % 11
    // == 2).
    s.transparency = mixed && i % 7 == 1 ? 96 : 0;
    s.colour = mixed && i % 11 == 2 ? 0x302010 : 0xFFFFFFFF;
    sprites.push_back(s);
  }
  return sprites;
}

// --- halvo -------------------------------------------------------------

class HalvoFrame {
 public:
  // The kernel choice is handed to the context before any drawing.
  HalvoFrame(uint32_t processorTypes, bool wideVectors) : context_(PXLRenderContext::Create()) {
    context_->SetProcessorTypes(processorTypes);
    context_->SetWideVectors(wideVectors);
  }
  // Destroy pairs with Create; copying is deleted so two frames never destroy one context.
  ~HalvoFrame() { context_->Destroy(); }
  HalvoFrame(const HalvoFrame&) = delete;
  HalvoFrame& operator=(const HalvoFrame&) = delete;

  // Draws in list order, so later sprites cover earlier ones.
  void Draw(bool background, const std::vector<Sprite>& sprites) {
    Pictures& p = SharedPictures();
    context_->BeginScene(p.target, 0, nullptr, nullptr);
    if (background) {
      PXLDrawParams params;
      params.source = p.background;
      // A draw runs only when its setup returns 0.
      if (context_->SetupDraw(params) == 0) context_->RunDraw();
    }
    for (const Sprite& s : sprites) {
      float m[4];
      int32_t x = s.x;
      int32_t y = s.y;
      // Straight sprites get scale 1 and angle 0; x and y go by pointer so the call can rewrite
      // the draw position; (16, 16) puts the hot spot at the sprite's centre.
      MakeTransformMatrix(m, s.transformed ? s.zoom : 1.0f, s.transformed ? s.zoom : 1.0f,
                          s.transformed ? s.angle : 0.0, 90.0, &x, &y, 16.0, 16.0);
      PXLDrawParams params;
      params.flags = kPXLDrawAlphaBlend;
      // 0xFFFFFFFF means no added colour.
      if (s.colour != 0xFFFFFFFF) {
        params.flags |= kPXLDrawAddColour;
        params.colour = s.colour;
      }
      params.source = p.sprite;
      params.x = x;
      params.y = y;
      params.transparency = s.transparency;
      params.transform = m;
      if (context_->SetupDraw(params) == 0) context_->RunDraw();
    }
  }

 private:
  PXLRenderContext* context_;
};

// --- pixman ------------------------------------------------------------

class PixmanFrame {
 public:
  // The images wrap the shared buffers' pixels and rows in place. Target and background are
  // x8r8g8b8, so their alpha byte is ignored; the sprite is a8r8g8b8, which expects the
  // premultiplied pixels built above.
  PixmanFrame() {
    Pictures& p = SharedPictures();
    auto wrap = [](PXLImageInfo* image, pixman_format_code_t format) {
      return pixman_image_create_bits(format, image->width, image->height,
                                      reinterpret_cast<uint32_t*>(image->pixels),
                                      image->bytesPerLine);
    };
    target_ = wrap(p.target, PIXMAN_x8r8g8b8);
    background_ = wrap(p.background, PIXMAN_x8r8g8b8);
    sprite_ = wrap(p.sprite, PIXMAN_a8r8g8b8);
    // A second wrap of the same pixels, so the transform and filter set for turned sprites never
    // reach straight draws through sprite_.
    turned_ = wrap(p.sprite, PIXMAN_a8r8g8b8);
    pixman_image_set_filter(turned_, PIXMAN_FILTER_NEAREST, nullptr, 0);
    const pixman_color_t fade{0, 0, 0, static_cast<uint16_t>((256 - 96) * 256 - 1)};
    fade_ = pixman_image_create_solid_fill(&fade);
    // The 0x302010 colour with each byte widened to 16 bits, opaque.
    const pixman_color_t colour{0x3030, 0x2020, 0x1010, 0xFFFF};
    colour_ = pixman_image_create_solid_fill(&colour);
  }
  // Only the pixman images are released; the pixels belong to SharedPictures.
  ~PixmanFrame() {
    for (pixman_image_t* image : {target_, background_, sprite_, turned_, fade_, colour_})
      pixman_image_unref(image);
  }
  PixmanFrame(const PixmanFrame&) = delete;
  PixmanFrame& operator=(const PixmanFrame&) = delete;

  void Draw(bool background, const std::vector<Sprite>& sprites) {
    if (background)
      pixman_image_composite32(PIXMAN_OP_SRC, background_, nullptr, target_, 0, 0, 0, 0, 0, 0,
                               kWidth, kHeight);
    for (const Sprite& s : sprites) {
      // The fade mask serves both straight and turned sprites.
      pixman_image_t* mask = s.transparency > 0 ? fade_ : nullptr;
      if (!s.transformed) {
        // The anchor is the centre, and pixman wants the top-left corner, so half of 32 is
        // subtracted.
        const int32_t x = s.x - 16;
        const int32_t y = s.y - 16;
        pixman_image_composite32(PIXMAN_OP_OVER, sprite_, mask, target_, 0, 0, 0, 0, x, y,
                                 kSpriteSide, kSpriteSide);
        // The sprite acts as the mask, so the colour is weighted by its alpha and the empty
        // corners get none.
        if (s.colour != 0xFFFFFFFF)
          pixman_image_composite32(PIXMAN_OP_ADD, colour_, sprite_, target_, 0, 0, 0, 0, x, y,
                                   kSpriteSide, kSpriteSide);
        continue;
      }
      // Target pixel p samples the sprite at M^-1 (p - anchor) + hot spot.
      const double a = s.angle * std::numbers::pi / 180.0;
      // c and n are the cosine and sine over zoom: the inverse of the rotation and scale.
      const double c = std::cos(a) / s.zoom;
      const double n = std::sin(a) / s.zoom;
      pixman_f_transform f;
      f.m[0][0] = c;
      f.m[0][1] = n;
      // Source x = c (px - sx) + n (py - sy) + 16, so the anchor pixel samples the sprite centre
      // (16, 16).
      f.m[0][2] = 16.0 - c * s.x - n * s.y;
      f.m[1][0] = -n;
      f.m[1][1] = c;
      f.m[1][2] = 16.0 + n * s.x - c * s.y;
      f.m[2][0] = 0;
      f.m[2][1] = 0;
      f.m[2][2] = 1;
      pixman_transform t;
      // Converts to pixman's fixed-point transform.
      pixman_transform_from_pixman_f_transform(&t, &f);
      pixman_image_set_transform(turned_, &t);
      // A turned corner lies up to 16 * zoom * sqrt 2 from the centre; zoom 1.5 gives ceil(33.94)
      // + 1 = 35, a 70 x 70 box.
      const auto half = static_cast<int32_t>(std::ceil(16.0 * s.zoom * std::numbers::sqrt2)) + 1;
      // Source and destination origins match because the transform maps target coordinates; the
      // box around the sprite samples outside it, which pixman's default no-repeat leaves
      // transparent.
      pixman_image_composite32(PIXMAN_OP_OVER, turned_, mask, target_, s.x - half, s.y - half, 0,
                               0, s.x - half, s.y - half, 2 * half, 2 * half);
    }
  }

 private:
  pixman_image_t* target_;
  pixman_image_t* background_;
  pixman_image_t* sprite_;
  pixman_image_t* turned_;
  pixman_image_t* fade_;
  pixman_image_t* colour_;
};

// Returns the processor types the library reports enabled after nuvEnableProcessorType(0);
// plain-kernel runs pass 0 instead.
uint32_t VectorSet() {
  nuvEnableProcessorType(0);
  return nuvGetEnabledProcessorType();
}

// Only Draw is timed; the context and the sprite list are built beforehand.
void Halvo(benchmark::State& state, bool background, Load load, uint32_t types,
           bool wideVectors = true) {
  HalvoFrame frame(types, wideVectors);
  const std::vector<Sprite> sprites = MakeSprites(load);
  for (auto _ : state) {
    frame.Draw(background, sprites);
    benchmark::ClobberMemory();
  }
}

void Pixman(benchmark::State& state, bool background, Load load) {
  PixmanFrame frame;
  const std::vector<Sprite> sprites = MakeSprites(load);
  for (auto _ : state) {
    frame.Draw(background, sprites);
    benchmark::ClobberMemory();
  }
}

// Frame runs draw the background and mixed sprites; AlphaSprites runs draw only straight, opaque,
// uncoloured sprites; Background runs draw the background alone.
void BM_Frame_Halvo(benchmark::State& state) {
  Halvo(state, true, Load::kMixedSprites, VectorSet());
}
void BM_Frame_Halvo128Bit(benchmark::State& state) {
  Halvo(state, true, Load::kMixedSprites, VectorSet(), false);
}
void BM_Frame_HalvoPlainKernels(benchmark::State& state) {
  Halvo(state, true, Load::kMixedSprites, 0);
}
void BM_Frame_Pixman(benchmark::State& state) { Pixman(state, true, Load::kMixedSprites); }
void BM_AlphaSprites_Halvo(benchmark::State& state) {
  Halvo(state, false, Load::kPlainSprites, VectorSet());
}
void BM_AlphaSprites_Halvo128Bit(benchmark::State& state) {
  Halvo(state, false, Load::kPlainSprites, VectorSet(), false);
}
void BM_AlphaSprites_HalvoPlainKernels(benchmark::State& state) {
  Halvo(state, false, Load::kPlainSprites, 0);
}
void BM_AlphaSprites_Pixman(benchmark::State& state) { Pixman(state, false, Load::kPlainSprites); }
void BM_Background_Halvo(benchmark::State& state) { Halvo(state, true, Load::kNone, VectorSet()); }
void BM_Background_Pixman(benchmark::State& state) { Pixman(state, true, Load::kNone); }

}  // namespace

// The machine may be busy with other work: the fastest of several runs
// is the figure that shows the code, not the neighbours.
double Fastest(const std::vector<double>& runs) {
  // Each run is a repetition, nine of them, so the list is never empty.
  return *std::min_element(runs.begin(), runs.end());
}

// Nine repetitions, with the fastest reported as the statistic "min".
#define RENDERER_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ComputeStatistics("min", Fastest)

RENDERER_BENCHMARK(BM_Frame_Halvo);
RENDERER_BENCHMARK(BM_Frame_Halvo128Bit);
RENDERER_BENCHMARK(BM_Frame_HalvoPlainKernels);
RENDERER_BENCHMARK(BM_Frame_Pixman);
RENDERER_BENCHMARK(BM_AlphaSprites_Halvo);
RENDERER_BENCHMARK(BM_AlphaSprites_Halvo128Bit);
RENDERER_BENCHMARK(BM_AlphaSprites_HalvoPlainKernels);
RENDERER_BENCHMARK(BM_AlphaSprites_Pixman);
RENDERER_BENCHMARK(BM_Background_Halvo);
RENDERER_BENCHMARK(BM_Background_Pixman);

BENCHMARK_MAIN();

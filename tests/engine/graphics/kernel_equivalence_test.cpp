// The vector kernels and the shorter routes must give exactly the plain
// path's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/graphics/pixel_kernels.h"
#include "engine/core/processor.h"
#include "engine/graphics/render_context.h"
#include "engine/graphics/transform_matrix.h"
#include "pictures.h"

namespace {

// Every vector set against the plain kernels, over every line length up to
// a few groups past the widest vector (the short ends go through masks or
// word-by-word tails). Each line has guard words behind it that no kernel
// may touch.
TEST(PixelKernels, VectorKernelsMatchThePlainOnes) {
  // Names a kernel table, so a failing assertion tells which vector width broke.
  struct Set {
    const char* name;
    const PXLLineKernels* kernels;
  };
  // The 128-bit set is always checked; the 256-bit set only when PXLAvx2Kernels returns one.
  std::vector<Set> sets = {{"128-bit", &PXLVectorKernels()}};
  if (PXLAvx2Kernels() != nullptr) sets.push_back({"256-bit", PXLAvx2Kernels()});
  const PXLLineKernels& plain = PXLPlainKernels();
  // kGuard extra words follow each line; as whole buffers are compared, a vector kernel writing
  // past count would differ from the plain result in those words.
  constexpr int32_t kGuard = 9;
  // A fixed seed makes every run produce the same words, so a failing count and scale can be
  // reproduced.
  std::mt19937 random(1234);
  // Words of every kind: empty, opaque, premultiplied, and plain noise.
  auto word = [&random]() -> uint32_t {
    switch (random() % 4) {
      case 0: return 0;
      case 1: return random() | 0xFF000000u;
      case 2: return Premultiply(random());
      default: return random();
    }
  };
  for (const Set& set : sets) {
    const PXLLineKernels& vector = *set.kernels;
    SCOPED_TRACE(set.name);
    // Counts 0 to 39 include the empty line and every remainder left after whole vector groups.
    for (int32_t count = 0; count < 40; ++count) {
      for (int round = 0; round < 20; ++round) {
        const auto size = static_cast<size_t>(count + kGuard);
        std::vector<uint32_t> source(size);
        std::vector<uint32_t> target(size);
        // Runs of one kind as well as mixed groups, so that whole groups
        // are empty or opaque at times.
        const bool runs = round % 3 == 0;
        const uint32_t runWord = word();
        for (auto& w : source) w = runs ? runWord : word();
        // Target words stay raw noise in every round; only the source words take the kinds above.
        for (auto& w : target) w = random();
        // Scale is exactly 256 on rounds 0, 5, 10 and 15 and anywhere from 0 to 256 otherwise.
        const uint32_t scale = round % 5 == 0 ? 256 : random() % 257;
        // The added colour has only its three low bytes set.
        const uint32_t colour = random() & 0xFFFFFF;
        // Both kernels get the same mmx choice, so each form of the added colour is compared
        // against its own plain result.
        const bool mmx = (random() & 1) != 0;

        // Each kernel starts from its own copy of the same target, and the copies are compared
        // whole, guard words included.
        std::vector<uint32_t> a = target, b = target;
        plain.blendOver(a.data(), source.data(), count);
        vector.blendOver(b.data(), source.data(), count);
        ASSERT_EQ(a, b) << "blendOver, count " << count;

        a = target;
        b = target;
        plain.blendOverScaled(a.data(), source.data(), count, scale);
        vector.blendOverScaled(b.data(), source.data(), count, scale);
        ASSERT_EQ(a, b) << "blendOverScaled, count " << count << ", scale " << scale;

        // Three rows of count words in pictures wider than the rows.
        const int32_t pitchWords = count + kGuard;
        // Rows are pitchWords apart, so kGuard words after each row of count words must stay as
        // they were; the pitches are passed in bytes, 4 per word.
        std::vector<uint32_t> sourceRows(static_cast<size_t>(3 * pitchWords));
        std::vector<uint32_t> targetRows(static_cast<size_t>(3 * pitchWords));
        for (auto& w : sourceRows) w = runs ? runWord : word();
        for (auto& w : targetRows) w = random();
        a = targetRows;
        b = targetRows;
        plain.blendOverRect(reinterpret_cast<uint8_t*>(a.data()), 4 * pitchWords,
                            reinterpret_cast<const uint8_t*>(sourceRows.data()), 4 * pitchWords,
                            count, 3, scale);
        vector.blendOverRect(reinterpret_cast<uint8_t*>(b.data()), 4 * pitchWords,
                             reinterpret_cast<const uint8_t*>(sourceRows.data()), 4 * pitchWords,
                             count, 3, scale);
        ASSERT_EQ(a, b) << "blendOverRect, count " << count << ", scale " << scale;

        // scaleBytes and addColour work in place, so each runs on its own copy of the source.
        a = source;
        b = source;
        plain.scaleBytes(a.data(), count, scale);
        vector.scaleBytes(b.data(), count, scale);
        ASSERT_EQ(a, b) << "scaleBytes, scale " << scale;

        a = source;
        b = source;
        plain.addColour(a.data(), count, colour, mmx);
        vector.addColour(b.data(), count, colour, mmx);
        ASSERT_EQ(a, b) << "addColour, mmx " << mmx;

        // The source as a 6-word-wide picture, walked at a slant forwards
        // or backwards; rows are read top-down or through a negative pitch.
        std::vector<uint32_t> picture(64 * 6);
        for (auto& w : picture) w = word();
        const bool bottomUp = (random() & 1) != 0;
        const bool backwards = (random() & 1) != 0;
        const int32_t walked = std::min(count, 60);
        const int64_t du = -static_cast<int64_t>(random() % 5000);
        // Positions and steps are in 65536ths of a pixel. A bottom-up walk starts at row 63 with a
        // pitch of -24 bytes, one 6-word row back each time. A backwards walk starts at walked ×
        // 65536 + 3000 and steps by -65536; a forward one starts at 0 and steps by 65536 + 4000.
        // du runs from 0 down to -4999, and the last field is 0xFF000000 or 0, so both values are
        // compared.
        const PXLSampleWalk walk{
            reinterpret_cast<const uint8_t*>(picture.data() + (bottomUp ? 63 * 6 : 0)),
            bottomUp ? -6 * 4 : 6 * 4,
            65536 * 5 + 60000,
            backwards ? (int64_t{walked} * 65536 + 3000) : 0,
            du,
            backwards ? -65536 : 65536 + 4000,
            (random() & 1) ? 0xFF000000u : 0u};
        a = target;
        b = target;
        plain.blendOverSampled(a.data(), walk, walked, scale);
        vector.blendOverSampled(b.data(), walk, walked, scale);
        ASSERT_EQ(a, b) << "blendOverSampled, count " << walked << ", scale " << scale
                        << ", bottom-up " << bottomUp << ", backwards " << backwards;
      }
    }
  }
}

// A source picture kind: pixel format and bits per pixel.
struct Source {
  uint32_t format;
  int32_t bits;
};

// Draws the same parameters into copies of one start picture under different processor sets; each
// test gets a context from SetUp that TearDown destroys.
class RandomDraws : public ::testing::Test {
 protected:
  void SetUp() override { context_ = PXLRenderContext::Create(); }
  void TearDown() override { context_->Destroy(); }

  // Sizes run from 1 x 1 to 37 x 23. For alpha formats the low two bits of each random word choose
  // its kind: 0 gives an empty pixel, 1 an opaque one, 2 or 3 a premultiplied one. Palette entries
  // get random colours with a zero top byte.
  Picture MakeSource(const Source& kind, std::mt19937& random) {
    Picture source = MakePicture(kind.format, 1 + random() % 37, 1 + random() % 23, kind.bits);
    FillRandom(*source, random());
    if ((kind.format & kPXLFormatWithAlpha) != 0)
      for (int32_t y = 0; y < source->height; ++y)
        for (int32_t x = 0; x < source->width; ++x) {
          const uint32_t w = GetWord(*source, x, y);
          SetWord(*source, x, y, (w & 3) == 0 ? 0 : (w & 3) == 1 ? w | 0xFF000000u : Premultiply(w));
        }
    if (source->palette != nullptr)
      for (int32_t i = 0; i < source->paletteCount; ++i) source->palette[i] = random() & 0xFFFFFF;
    return source;
  }

  // Processor types and vector width are set before BeginScene. RunDraw runs only when SetupDraw
  // accepts the parameters, so a refused draw leaves every compared target as it was.
  void Draw(PXLImageInfo& target, const PXLDrawParams& params, uint32_t types,
            bool wideVectors = true) {
    context_->SetProcessorTypes(types);
    context_->SetWideVectors(wideVectors);
    ASSERT_EQ(context_->BeginScene(&target, 0, nullptr, nullptr), 0);
    if (context_->SetupDraw(params) == 0) context_->RunDraw();
  }

  PXLRenderContext* context_ = nullptr;
};

TEST_F(RandomDraws, EveryProcessorSetGivesThePlainPixels) {
  const Source kinds[] = {
      {kPXLFormatRGBA, 32}, {kPXLFormatColor, 32}, {kPXLFormatColor, 24},
      {kPXLFormatColor, 16}, {kPXLFormatColor, 8}, {kPXLFormatGrey, 8},
  };
  std::mt19937 random(99);
  // round % 6 cycles the six kinds, so each is drawn 66 or 67 times.
  for (int round = 0; round < 400; ++round) {
    const Source& kind = kinds[round % 6];
    Picture source = MakeSource(kind, random);
    // One target in four is 24-bit, and its format is RGBA or colour at random.
    const int32_t targetBits = random() % 4 == 0 ? 24 : 32;
    Picture start = MakePicture(random() % 2 ? kPXLFormatRGBA : kPXLFormatColor, 48, 40, targetBits);
    FillRandom(*start, random());

    PXLDrawParams params;
    params.source = source.get();
    // x from -10 to 49 and y from -10 to 39 on a 48 x 40 target, so drawings are clipped on every
    // side and some lie wholly off it.
    params.x = static_cast<int32_t>(random() % 60) - 10;
    params.y = static_cast<int32_t>(random() % 50) - 10;
    params.flags = kPXLDrawAlphaBlend;
    // Grey sources always get the colour table flag, as the sprite's grey state does.
    if (kind.format == kPXLFormatGrey) params.flags |= kPXLDrawColourTable;
    if (random() % 3 == 0) params.flags |= kPXLDrawAddColour;
    params.colour = random() & 0xFFFFFF;
    // 0 appears twice, so a third of the rounds draw at full opacity; 255 is the most transparent
    // value used.
    const int32_t ts[] = {0, 0, 1, 77, 128, 255};
    params.transparency = ts[random() % 6];
    // One byte of each table colour is random; the others keep the values PXLDrawParams starts
    // with.
    params.firstColour[0] = static_cast<uint8_t>(random());
    params.secondColour[2] = static_cast<uint8_t>(random());
    float m[4];
    // Half the rounds add a transform: the first two values run from 0.3 to 3.2 and from ±0.5 to
    // ±2.4, the angle from 0 to 359 degrees.
    if (random() % 2 == 0) {
      MakeTransformMatrix(m, 0.3f + static_cast<float>(random() % 30) / 10.0f,
                          (random() % 2 ? -1.0f : 1.0f) * (0.5f + static_cast<float>(random() % 20) / 10.0f),
                          static_cast<double>(random() % 360), 90.0);
      params.transform = m;
    }

    // The reference uses no vector kernels (types 0 or MMX alone); the same draw with SSE added,
    // at 128-bit and at 256-bit width, must give identical pixels.
    for (uint32_t mmx : {0u, kProcessorMmx}) {
      Picture plain = MakePicture(start->formatType, 48, 40, targetBits);
      // Each picture starts as a byte copy of start, so all draws begin from the same pixels.
      std::memcpy(plain->pixels, start->pixels, static_cast<size_t>(start->imageSize));
      Draw(*plain, params, mmx);
      for (bool wide : {false, true}) {
        Picture vector = MakePicture(start->formatType, 48, 40, targetBits);
        std::memcpy(vector->pixels, start->pixels, static_cast<size_t>(start->imageSize));
        Draw(*vector, params, mmx | kProcessorSse, wide);
        ASSERT_TRUE(SamePixels(*plain, *vector))
            << "round " << round << ", mmx " << mmx << ", 256-bit " << wide;
      }
    }
  }
}

TEST_F(RandomDraws, UntransformedRoutesMatchTheSampledPipeline) {
  // A transform just off the identity goes through the fetch stage and
  // samples every source pixel once, as the untransformed routes do.
  const float nearIdentity[4] = {1.0f, 0.0f, 0.0f, 1.0001f};
  // A source with alpha and opaque 24- and 16-bit ones.
  const Source kinds[] = {{kPXLFormatRGBA, 32}, {kPXLFormatColor, 24}, {kPXLFormatColor, 16}};
  std::mt19937 random(5);
  for (int round = 0; round < 150; ++round) {
    Picture source = MakeSource(kinds[round % 3], random);
    Picture start = MakePicture(kPXLFormatColor, 40, 30, 32);
    FillRandom(*start, random());
    PXLDrawParams params;
    params.source = source.get();
    params.x = static_cast<int32_t>(random() % 40) - 5;
    params.y = static_cast<int32_t>(random() % 30) - 5;
    params.flags = kPXLDrawAlphaBlend | (random() % 2 ? kPXLDrawAddColour : 0);
    params.colour = random() & 0xFFFFFF;
    // Transparency is 0 in about a quarter of the rounds, otherwise from 0 to 255.
    params.transparency = static_cast<int32_t>(random() % 4 == 0 ? 0 : random() % 256);
    // Copies of opaque pictures keep the source's alpha byte; only the
    // blending routes are compared here.
    if (kinds[round % 3].format != kPXLFormatRGBA && params.transparency == 0 &&
        (params.flags & kPXLDrawAddColour) == 0)
      params.transparency = 9;

    Picture direct = MakePicture(kPXLFormatColor, 40, 30, 32);
    Picture sampled = MakePicture(kPXLFormatColor, 40, 30, 32);
    std::memcpy(direct->pixels, start->pixels, static_cast<size_t>(start->imageSize));
    std::memcpy(sampled->pixels, start->pixels, static_cast<size_t>(start->imageSize));
    Draw(*direct, params, kProcessorSse);
    // The same parameters again, now sent through the sampling pipeline.
    params.transform = nearIdentity;
    Draw(*sampled, params, kProcessorSse);
    ASSERT_TRUE(SamePixels(*direct, *sampled)) << "round " << round;
  }
}

}  // namespace

// The message window's text: one frame of a typed-out message as the event
// scene draws it (font objects made anew, the whole message laid out and
// all of its glyphs drawn into a 640 x 480 frame) with the glyphs already
// made; and the first-time rasterisation of 2000 kanji, the first 2000 of
// the code page's first level (the commonly used ones, in reading order),
// on a font nobody has used yet.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/graphics/font_object.h"
#include "engine/graphics/real_font_image.h"
#include "engine/graphics/render_context.h"
#include "platform/codepage.h"

// fontconfig keeps a few blocks of its configuration for the whole process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Four full lines of the message window (24-pixel text, 560 pixels wide).
const char16_t kMessage[] =
    u"東の空が白み始めた頃、私たちは小さな港を静かに出発した。"
    u"波は穏やかで、遠くの島影がぼんやりと浮かんで見える。"
    u"船長は黙って舵を握り、時折空を見上げては何かを確かめていた。"
    u"「この先の海峡を越えれば、もう引き返すことはできない」と彼は言った。";

void TypedMessageFrame(benchmark::State& state) {
  PXLImageInfo* target = CreateImageBuffer(kPXLFormatColor, 640, 480, 32, 0);
  PXLRenderContext* context = PXLRenderContext::Create();
  int32_t glyphs = 0;
  for (auto _ : state) {
    EFontObject font;
    font.SetFontSize(24, 0);
    font.SetItalic(0);
    font.SetFaceName("MS UI GOTHIC");
    font.SetWeight(400);
    ERealFontImage image;
    image.font = font.CreateFontHandle();
    image.smooth = 1;
    image.linePitch = 28;
    image.colour = 0xFFFFFF;
    image.left = image.penX = 40;
    image.top = image.penY = 340;
    image.right = 600;
    image.bottom = 460;
    image.MeasureText(kMessage);
    image.PutText(kMessage);
    context->BeginScene(target, 0, nullptr, nullptr);
    image.DrawSprites(context->GetDrawInterface(), 0, -1);
    glyphs = image.GetSpriteCount();
  }
  state.counters["glyphs"] = glyphs;
  context->Destroy();
  ReleaseImage(target);
}
BENCHMARK(TypedMessageFrame)->Unit(benchmark::kMicrosecond);

std::vector<char32_t> CommonKanji() {
  std::vector<char32_t> kanji;
  for (int lead = 0x88; lead <= 0x98 && kanji.size() < 2000; ++lead) {
    for (int trail = 0x40; trail <= 0xFC && kanji.size() < 2000; ++trail) {
      if (trail == 0x7F || (lead == 0x88 && trail < 0x9F)) continue;
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string wide = platform::AnsiToWide(std::string_view(bytes, 2));
      if (wide.size() == 1 && wide[0] >= 0x4E00 && wide[0] <= 0x9FFF) kanji.push_back(wide[0]);
    }
  }
  return kanji;
}

void FirstRasterisationOf2000Kanji(benchmark::State& state) {
  const std::vector<char32_t> kanji = CommonKanji();
  int32_t weight = 401;
  for (auto _ : state) {
    state.PauseTiming();
    // A weight below bold that no earlier round asked for: another font with
    // an empty cache, drawn the same.
    std::string error;
    auto font = platform::OpenGlyphFont({"MS UI GOTHIC", 24, 0, weight++, false, {}}, &error);
    state.ResumeTiming();
    if (!font) {
      state.SkipWithError(error.c_str());
      break;
    }
    for (char32_t c : kanji) benchmark::DoNotOptimize(font->GetGlyph(c, platform::GlyphRendering::kGrey));
  }
  state.counters["kanji"] = static_cast<double>(kanji.size());
}
BENCHMARK(FirstRasterisationOf2000Kanji)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

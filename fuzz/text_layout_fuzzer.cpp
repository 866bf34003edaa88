// Glyph requests and text layouts with any code units: the input chooses
// the font (size, weight, italic), the layout box and the switches, and
// the rest is the text as UTF-16 code units. The layout, the spread
// layout, the measure and the drawing of every glyph must hold for all of
// them, through the font objects the game uses.
//
// Input: 16 bytes of settings, then little-endian code units.
//   0 flags: 1 vertical, 2 smooth off, 4 code page 932, 8 bold, 16 italic,
//     32 large font, 64 no-break set from the text's first 8 units
//   1 line pitch (signed), 2 indent (signed), 3 minimum split length
//   4-11 left, top, right, bottom (signed 16-bit each)
//   12-13 pen offset x, y (signed), 14 transparency, 15 spread width / 2
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/graphics/font_object.h"
#include "engine/graphics/real_font_image.h"
#include "engine/graphics/render_context.h"
#include "fuzz/front_door.h"

// fontconfig keeps a few blocks of its configuration for the whole process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

constexpr size_t kSettings = 16;
constexpr size_t kMaxUnits = 4096;

int16_t Signed16(const uint8_t* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartEngine();
  if (size < kSettings) return 0;
  const uint8_t flags = data[0];
  std::u16string text;
  for (size_t i = kSettings; i + 1 < size && text.size() < kMaxUnits; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  }

  EFontObject font;
  font.SetFontSize((flags & 32) != 0 ? 32 : 14, 0);
  font.SetItalic((flags & 16) != 0 ? 1 : 0);
  font.SetFaceName("MS UI GOTHIC");
  font.SetWeight((flags & 8) != 0 ? 700 : 400);

  ERealFontImage image;
  image.font = font.CreateFontHandle();
  image.vertical = (flags & 1) != 0 ? 1 : 0;
  image.smooth = (flags & 2) != 0 ? 0 : 1;
  image.wideInterface = (flags & 4) != 0 ? 0 : 1;
  if ((flags & 64) != 0) {
    image.SetNoBreakChars(text.substr(0, 8).c_str());
  } else {
    image.SetNoBreakChars(kDefaultNoBreakChars);
  }
  image.linePitch = static_cast<int8_t>(data[1]);
  image.indent = static_cast<int8_t>(data[2]);
  image.minimumSplitLength = data[3];
  image.left = Signed16(data + 4);
  image.top = Signed16(data + 6);
  image.right = Signed16(data + 8);
  image.bottom = Signed16(data + 10);
  image.penX = image.left + static_cast<int8_t>(data[12]);
  image.penY = image.top + static_cast<int8_t>(data[13]);
  image.transparency = data[14];
  image.colour = 0xFFC040;

  image.MeasureText(text.c_str());
  const int32_t laidOut = image.PutText(text.c_str());
  if (laidOut < 0 || laidOut > static_cast<int32_t>(text.size())) __builtin_trap();
  image.PutTextSpread(text.c_str(), image.left, image.top, data[15] * 2);

  PXLImageInfo* target = CreateImageBuffer(kPXLFormatColor, 160, 120, 32, 0);
  PXLRenderContext* context = PXLRenderContext::Create();
  if (target != nullptr && context != nullptr) {
    context->BeginScene(target, 0, nullptr, nullptr);
    image.DrawSprites(context->GetDrawInterface(), 0, -1);
  }
  if (context != nullptr) context->Destroy();
  ReleaseImage(target);
  return 0;
}

#include "engine/graphics/font_object.h"
#include "engine/graphics/real_font_image.h"
#include "game/events/event_scene.h"
#include "game/frame/frame_buffer.h"

namespace {
constexpr const char* kMessageFace = "MS UI GOTHIC";
constexpr int32_t kBoldWeight = 700;
constexpr int32_t kNormalWeight = 400;
constexpr int32_t kLineGap = 4;
}  // namespace

// The message is drawn straight over the frame buffer after the objects,
// with font objects built anew every frame (the glyph service keeps the
// glyphs between frames).
void CEventScene::DrawMessage() {
  message_.SettleClock();
  const EWideString& text = message_.GetText();
  PXLRenderContext* context = frameBuffer_ != nullptr ? frameBuffer_->GetRenderContext() : nullptr;
  if (!text.IsEmpty() && context != nullptr) {
    EFontObject font;
    font.SetFontSize(fontSize_, 0);
    font.SetItalic(italic_);
    font.SetFaceName(kMessageFace);
    font.SetWeight(bold_ != 0 ? kBoldWeight : kNormalWeight);
    ERealFontImage layout;
    layout.font = font.CreateFontHandle();
    layout.smooth = 1;
    layout.linePitch = fontSize_ + kLineGap;
    layout.colour = fontColor_;
    layout.left = textRect_.left;
    layout.top = textRect_.top;
    layout.right = textRect_.right;
    layout.bottom = textRect_.bottom;
    layout.penX = textRect_.left;
    layout.penY = textRect_.top;
    if (layout.font != nullptr) {
      layout.MeasureText(text.GetText());
      layout.PutText(text.GetText());
      layout.DrawSprites(context, 0, message_.VisibleGlyphs());
    }
  }
  message_.UpdateCompletion();
}

/*
 * Draws a modal message box in software into its own ARGB buffer and copies that buffer to a plain
 * SDL window. Open picks a screen, asks Layout to break the text and place the buttons, which also
 * sets the window size, and only then creates the window and draws. HandleEvent takes each event
 * aimed at the box's window and changes the focus, the pressed button or the answer, repainting
 * through Draw. Draw rebuilds the whole buffer from lines_ and buttons_ each time, and Present
 * copies it to the window.
 */
#include "platform/sdl/sdl_message_box.h"

#include <algorithm>

#include "platform/codepage.h"

namespace platform {
namespace {

constexpr int kMargin = 20;
constexpr int kButtonGap = 10;
constexpr int kButtonMinWidth = 88;
constexpr int kMostTextWidth = 560;
constexpr int kFontEmPixels = 16;
constexpr uint32_t kBackground = 0xFFF0F0F0;
constexpr uint32_t kTextColour = 0xFF000000;
constexpr uint32_t kButtonFace = 0xFFE1E1E1;
constexpr uint32_t kButtonEdge = 0xFFADADAD;
constexpr uint32_t kFocusEdge = 0xFF0078D7;

// Joins each high and low surrogate pair into one code point, e.g. 0xD83D 0xDE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = 0x1F600; a surrogate without its partner is kept as its own value.
std::u32string CodePoints(const std::string& utf8) {
  const std::u16string wide = Utf8ToWide(utf8);
  std::u32string out;
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t unit = wide[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] < 0xE000) {
      out.push_back(0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

// Only the button bits of the style count; any button style other than the two yes/no kinds gets
// the single OK button, so the list is never empty.
std::vector<std::pair<int, const char*>> ButtonsFor(uint32_t style) {
  switch (style & kMbButtonMask) {
    case kMbYesNo:
      return {{kIdYes, "はい"}, {kIdNo, "いいえ"}};
    case kMbYesNoCancel:
      return {{kIdYes, "はい"}, {kIdNo, "いいえ"}, {kIdCancel, "キャンセル"}};
    default:
      return {{kIdOk, "OK"}};
  }
}

// Event types not listed give 0, which never matches an opened box's window, so HandleEvent passes
// them back to the owner.
uint32_t WindowIdOf(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return event.key.windowID;
    case SDL_TEXTINPUT:
      return event.text.windowID;
    case SDL_TEXTEDITING:
      return event.edit.windowID;
    case SDL_MOUSEMOTION:
      return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return event.button.windowID;
    case SDL_MOUSEWHEEL:
      return event.wheel.windowID;
    case SDL_WINDOWEVENT:
      return event.window.windowID;
    default:
      return 0;
  }
}

// Mixes each colour channel by coverage out of 64 and forces alpha opaque; e.g. under 240, over 0,
// coverage 32 gives 240 + (0 − 240) × 32 / 64 = 120.
uint32_t Blend(uint32_t under, uint32_t over, unsigned coverage) {
  uint32_t out = 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = (under >> shift) & 0xFF;
    const int b = (over >> shift) & 0xFF;
    out |= static_cast<uint32_t>(a + (b - a) * static_cast<int>(coverage) / 64) << shift;
  }
  return out;
}

}  // namespace

// The window exists only when Open got as far as creating it.
SdlMessageBox::~SdlMessageBox() {
  if (window_) SDL_DestroyWindow(window_);
}

bool SdlMessageBox::Open(const MessageBoxRequest& request, SDL_Window* parent,
                         std::string* error) {
  style_ = request.style;
  // The font has to be open before Layout, which measures every glyph with it.
  font_ = OpenGlyphFont({"MS UI GOTHIC", -kFontEmPixels, 0, 400, false, {}}, error);
  if (!font_) return false;

  // The box must fit the screen it appears on, which may be a 640 × 480
  // full-screen mode.
  int display = parent ? SDL_GetWindowDisplayIndex(parent) : 0;
  if (display < 0) display = 0;
  SDL_Rect bounds{0, 0, 640, 480};
  SDL_GetDisplayBounds(display, &bounds);
  // Room for text on the chosen screen, capped at kMostTextWidth and never below 120; e.g. a
  // 640-wide screen gives min(560, 640 − 40 − 40) = 560, a 320-wide one 240.
  const int maxTextWidth = std::max(120, std::min(kMostTextWidth, bounds.w - 2 * kMargin - 40));
  // Layout runs before the window is created because it is what sets width_ and height_.
  Layout(CodePoints(request.textUtf8), maxTextWidth);

  window_ = SDL_CreateWindow(request.captionUtf8.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                             SDL_WINDOWPOS_CENTERED_DISPLAY(display), width_, height_,
                             SDL_WINDOW_ALWAYS_ON_TOP);
  if (window_ == nullptr) {
    *error = SDL_GetError();
    return false;
  }
  windowId_ = SDL_GetWindowID(window_);
  // Kept above its game window, also when that one fills the screen.
  if (parent) SDL_SetWindowModalFor(window_, parent);
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
  Draw();
  return true;
}

int SdlMessageBox::TextWidth(const std::u32string& text) {
  int width = 0;
  for (char32_t c : text) width += font_->GetGlyph(c, GlyphRendering::kGrey).advance;
  return width;
}

// Lines break at line feeds and where the width runs out: after the last
// space of the line when there is one (words stay whole), otherwise before
// the character that does not fit.
void SdlMessageBox::Layout(const std::u32string& text, int maxTextWidth) {
  lines_.clear();
  std::u32string line;
  int lineWidth = 0;
  auto endLine = [&] {
    lines_.push_back({line});
    line.clear();
    lineWidth = 0;
  };
  for (char32_t c : text) {
    if (c == U'\r') continue;
    if (c == U'\n') {
      endLine();
      continue;
    }
    const int advance = font_->GetGlyph(c, GlyphRendering::kGrey).advance;
    // The check on an empty line lets a single glyph wider than the limit still take a line of its
    // own instead of looping on empty lines.
    if (lineWidth + advance > maxTextWidth && !line.empty()) {
      const size_t space = line.find_last_of(U' ');
      // Example: line "ab cd" and 'e' overflowing: the space sits at 2, so "ab" is ended, "cd"
      // starts the next line and its width is measured again before 'e' is added. A space at
      // position 0 would leave an empty line, so that case breaks before the character instead.
      if (c != U' ' && space != std::u32string::npos && space > 0) {
        std::u32string rest = line.substr(space + 1);
        line.resize(space);
        endLine();
        line = rest;
        lineWidth = TextWidth(line);
      } else {
        endLine();
      }
      // A space that causes the break is dropped rather than starting the new line.
      if (c == U' ') continue;
    }
    line.push_back(c);
    lineWidth += advance;
  }
  // Empty text still gives one empty line, so the box keeps room for a line of text; a final line
  // feed adds no extra blank line.
  if (!line.empty() || lines_.empty()) endLine();

  const FontMetrics& metrics = font_->Metrics();
  lineHeight_ = metrics.height + 4;
  int textWidth = 0;
  for (const Line& l : lines_) textWidth = std::max(textWidth, TextWidth(l.text));

  buttons_.clear();
  const int buttonHeight = metrics.height + 14;
  int buttonsWidth = 0;
  // Each button is at least kButtonMinWidth wide, with 12 pixels of padding on each side of its
  // label.
  for (const auto& [answer, label] : ButtonsFor(style_)) {
    Button button{answer, CodePoints(label), {}};
    button.rect.w = std::max(kButtonMinWidth, TextWidth(button.label) + 24);
    button.rect.h = buttonHeight;
    buttonsWidth += button.rect.w + (buttons_.empty() ? 0 : kButtonGap);
    buttons_.push_back(button);
  }
  // Content is at least 200 wide; e.g. two 88-wide buttons make 88 + 10 + 88 = 186, so with short
  // text the box is 200 + 40 = 240 wide.
  width_ = std::max({textWidth, buttonsWidth, 200}) + 2 * kMargin;
  const int textHeight = static_cast<int>(lines_.size()) * lineHeight_;
  height_ = kMargin + textHeight + kMargin + buttonHeight + kMargin - 4;
  int x = (width_ - buttonsWidth) / 2;
  for (Button& button : buttons_) {
    button.rect.x = x;
    // Works out to kMargin + textHeight + kMargin, so buttons sit one margin below the text; in
    // the example above y = 60.
    button.rect.y = height_ - kMargin + 4 - buttonHeight;
    x += button.rect.w + kButtonGap;
  }
  // The buffer must be resized here because FillRect, DrawText and Present all index it with
  // width_ and height_.
  pixels_.assign(static_cast<size_t>(width_) * height_, kBackground);
}

void SdlMessageBox::FillRect(const SDL_Rect& rect, uint32_t colour) {
  // Clipped to the buffer on both axes, so parts of a rectangle outside it are skipped.
  for (int y = std::max(0, rect.y); y < std::min(height_, rect.y + rect.h); ++y) {
    for (int x = std::max(0, rect.x); x < std::min(width_, rect.x + rect.w); ++x) {
      pixels_[static_cast<size_t>(y) * width_ + x] = colour;
    }
  }
}

// Draws along a baseline: each glyph's black box is offset by its origin and the pen moves by its
// advance. Pixels outside the buffer and zero coverage are skipped.
void SdlMessageBox::DrawText(const std::u32string& text, int x, int baseline, uint32_t colour) {
  for (char32_t c : text) {
    const Glyph& glyph = font_->GetGlyph(c, GlyphRendering::kGrey);
    const int left = x + glyph.originX;
    const int top = baseline - glyph.originY;
    for (int gy = 0; gy < glyph.blackBoxHeight; ++gy) {
      const int y = top + gy;
      if (y < 0 || y >= height_) continue;
      for (int gx = 0; gx < glyph.blackBoxWidth; ++gx) {
        const int px = left + gx;
        const uint8_t coverage = glyph.coverage[static_cast<size_t>(gy) * glyph.blackBoxWidth + gx];
        if (px < 0 || px >= width_ || coverage == 0) continue;
        uint32_t& pixel = pixels_[static_cast<size_t>(y) * width_ + px];
        pixel = Blend(pixel, colour, coverage);
      }
    }
    x += glyph.advance;
  }
}

void SdlMessageBox::Draw() {
  std::fill(pixels_.begin(), pixels_.end(), kBackground);
  const int ascent = font_->Metrics().ascent;
  int baseline = kMargin + ascent;
  for (const Line& line : lines_) {
    DrawText(line.text, kMargin, baseline, kTextColour);
    baseline += lineHeight_;
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const Button& button = buttons_[i];
    const bool focused = static_cast<int>(i) == focus_;
    const SDL_Rect& r = button.rect;
    // The edge colour fills the whole rectangle and the face covers its inside, leaving a border 2
    // pixels wide on the focused button and 1 on the others; the button held down shows the edge
    // colour as its face.
    FillRect(r, focused ? kFocusEdge : kButtonEdge);
    const int edge = focused ? 2 : 1;
    FillRect({r.x + edge, r.y + edge, r.w - 2 * edge, r.h - 2 * edge},
             static_cast<int>(i) == pressed_ ? kButtonEdge : kButtonFace);
    const int labelX = r.x + (r.w - TextWidth(button.label)) / 2;
    // Centres the font's height in the button, then drops to the baseline by the ascent.
    const int labelBaseline = r.y + (r.h - font_->Metrics().height) / 2 + ascent;
    DrawText(button.label, labelX, labelBaseline, kTextColour);
  }
  Present();
}

void SdlMessageBox::Present() {
  // Wraps pixels_ as an ARGB8888 surface in place, blits it to the window surface and frees the
  // wrapper; if either surface cannot be had, nothing is shown.
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (target == nullptr) return;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      pixels_.data(), width_, height_, 32, width_ * 4, SDL_PIXELFORMAT_ARGB8888);
  if (source == nullptr) return;
  SDL_BlitSurface(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(window_);
}

// Returns the index of the first button whose rectangle holds the point, or -1.
int SdlMessageBox::ButtonAt(int x, int y) const {
  const SDL_Point point{x, y};
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (SDL_PointInRect(&point, &buttons_[i].rect)) return static_cast<int>(i);
  }
  return -1;
}

bool SdlMessageBox::HandleEvent(const SDL_Event& event) {
  // Every event for the box's window is taken, even ones it ignores, so none of them reaches the
  // game's handling.
  if (window_ == nullptr || WindowIdOf(event) != windowId_) return false;
  const int count = static_cast<int>(buttons_.size());
  switch (event.type) {
    case SDL_KEYDOWN:
      switch (event.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
          answer_ = buttons_[focus_].answer;
          break;
        case SDLK_ESCAPE:
          GiveUp();
          break;
        case SDLK_LEFT:
          // Focus wraps at both ends; e.g. with three buttons, Left from 0 gives (0 + 3 − 1) % 3 =
          // 2. count is at least 1 since ButtonsFor always returns a button.
          focus_ = (focus_ + count - 1) % count;
          Draw();
          break;
        case SDLK_RIGHT:
        case SDLK_TAB:
          focus_ = (focus_ + 1) % count;
          Draw();
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) {
        pressed_ = ButtonAt(event.button.x, event.button.y);
        if (pressed_ >= 0) focus_ = pressed_;
        Draw();
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) {
        const int released = ButtonAt(event.button.x, event.button.y);
        // A click answers only when the release lands on the same button the press hit; releasing
        // elsewhere just lets the button go.
        if (released >= 0 && released == pressed_) answer_ = buttons_[released].answer;
        pressed_ = -1;
        // Once answered, the box is about to close, so it is not repainted.
        if (!Answered()) Draw();
      }
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        GiveUp();
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SHOWN ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // The buffer still holds the last drawing, so it is only copied out again, not redrawn.
        Present();
      }
      break;
    default:
      break;
  }
  return true;
}

}  // namespace platform

#pragma once
// The program's own message box: a small SDL window of its own with the
// text laid out in a Japanese gothic face from the glyph service and a row
// of buttons. Enter or Space presses the focused button (the first at the
// start), Left, Right and Tab move the focus, Escape and the window's close
// box give the answer that gives up or goes on; the mouse presses buttons.
//
// The box does not run events itself: its owner's loop hands it every SDL
// event and gives the ones it does not take to the rest of the program.
// Window thread only.
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/glyphs.h"
#include "platform/message_box.h"

namespace platform {

class SdlMessageBox {
 public:
  SdlMessageBox() = default;
  ~SdlMessageBox();
  SdlMessageBox(const SdlMessageBox&) = delete;
  SdlMessageBox& operator=(const SdlMessageBox&) = delete;

  // Lays the box out and shows it, above parent when there is one (a
  // full-screen game window included). False, with the reason, when no
  // font or window can be had.
  bool Open(const MessageBoxRequest& request, SDL_Window* parent, std::string* error);
  // True when the event was the box's own (it is then used up).
  bool HandleEvent(const SDL_Event& event);
  bool Answered() const { return answer_ != 0; }
  int Answer() const { return answer_; }
  // Ends the box with the answer that gives up or goes on.
  void GiveUp() { answer_ = DefaultMessageBoxAnswer(style_); }

 private:
  struct Button {
    int answer;
    std::u32string label;
    SDL_Rect rect;
  };
  struct Line {
    std::u32string text;
  };

  void Layout(const std::u32string& text, int maxTextWidth);
  int TextWidth(const std::u32string& text);
  void Draw();
  void DrawText(const std::u32string& text, int x, int baseline, uint32_t colour);
  void FillRect(const SDL_Rect& rect, uint32_t colour);
  void Present();
  int ButtonAt(int x, int y) const;

  SDL_Window* window_ = nullptr;
  uint32_t windowId_ = 0;
  uint32_t style_ = kMbOk;
  int answer_ = 0;
  std::shared_ptr<GlyphFont> font_;
  std::vector<Line> lines_;
  std::vector<Button> buttons_;
  int focus_ = 0;
  int pressed_ = -1;
  int width_ = 0;
  int height_ = 0;
  int lineHeight_ = 0;
  std::vector<uint32_t> pixels_;  // 0xAARRGGBB
};

}  // namespace platform

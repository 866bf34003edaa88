#pragma once
// Showing the game's picture in an SDL window. The game thread only copies
// its picture into the staging copy; the window thread uploads the newest
// copy to a streaming texture and draws it scaled to the window's pixels
// (high-DPI ones included) by the scaling mode, aspect kept, black around
// it. The game thread never touches SDL.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/picture_fit.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

// The newest picture handed over by the game thread, shared with the
// window thread under its own lock.
class FrameStaging {
 public:
  // Any thread: copies the rows (32-bit pixels, bytes blue green red x).
  void Store(const void* pixels, int32_t width, int32_t height, int32_t stride);
  // Any thread: a note to show over the picture from now on.
  void StoreNote(const std::string& textUtf8);
  // The note not taken yet, if any.
  bool TakeNote(std::string* textUtf8);
  // Hands the picture to use(pixels, width, height) under the lock when it
  // has not been taken yet. False when nothing new was stored.
  template <class F>
  bool TakeFresh(F&& use) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fresh_) return false;
    fresh_ = false;
    use(pixels_.data(), width_, height_);
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<uint32_t> pixels_;
  int32_t width_ = 0, height_ = 0;
  bool fresh_ = false;
  std::string note_;
  bool freshNote_ = false;
};

struct PresenterOptions {
  ScalingMode scaling = ScalingMode::kInteger;
  // Presents wait for the display's vertical blank where the driver offers
  // it, so no picture is torn or shown twice as long by chance.
  bool vsync = true;
};

// Window thread only.
class SdlPresenter {
 public:
  SdlPresenter(SDL_Window* window, const PresenterOptions& options);
  ~SdlPresenter();
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  // False when SDL gave the window no renderer.
  bool IsReady() const { return renderer_ != nullptr; }
  const std::shared_ptr<FrameStaging>& Staging() const { return staging_; }
  // Uploads the newest staged picture and draws it; nothing when no new
  // picture was staged. True when it drew.
  bool ShowFresh();
  // Draws again what was last uploaded (the window was uncovered).
  void Redraw();

 private:
  bool Upload(const uint32_t* pixels, int32_t width, int32_t height);
  // Sharp-bilinear: the picture enlarged by nearest pixel to a whole
  // multiple, in a texture of its own; null when the renderer has none.
  SDL_Texture* Enlarged(int32_t factor);
  // The note as a texture of its own (white text on a dark band), shown
  // until its time is up; nothing when no font can be had.
  void MakeNote(const std::string& textUtf8);
  void DrawNote(int32_t outputWidth, int32_t outputHeight);

  PresenterOptions options_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* enlarged_ = nullptr;
  int32_t enlargedFactor_ = 0;
  SDL_Texture* note_ = nullptr;
  int32_t noteWidth_ = 0, noteHeight_ = 0;
  uint32_t noteUntil_ = 0;  // SDL ticks
  int32_t textureWidth_ = 0, textureHeight_ = 0;
  std::shared_ptr<FrameStaging> staging_ = std::make_shared<FrameStaging>();
};

}  // namespace platform

#pragma once
// Showing the game's picture in an SDL window. The game thread only copies
// its picture into the staging copy; the window thread uploads the newest
// copy to a streaming texture and draws it scaled to the window with its
// aspect kept, black around it. The game thread never touches SDL.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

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
};

// Window thread only.
class SdlPresenter {
 public:
  explicit SdlPresenter(SDL_Window* window);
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

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int32_t textureWidth_ = 0, textureHeight_ = 0;
  std::shared_ptr<FrameStaging> staging_ = std::make_shared<FrameStaging>();
};

}  // namespace platform

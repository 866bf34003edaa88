#include "platform/sdl/sdl_presenter.h"

#include <SDL.h>

#include <cstring>

namespace platform {

void FrameStaging::Store(const void* pixels, int32_t width, int32_t height, int32_t stride) {
  if (!pixels || width <= 0 || height <= 0 || stride < width * 4) return;
  std::lock_guard<std::mutex> lock(mutex_);
  pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const auto* source = static_cast<const uint8_t*>(pixels);
  for (int32_t row = 0; row < height; ++row) {
    std::memcpy(&pixels_[static_cast<size_t>(row) * static_cast<size_t>(width)],
                source + static_cast<ptrdiff_t>(row) * stride, static_cast<size_t>(width) * 4);
  }
  width_ = width;
  height_ = height;
  fresh_ = true;
}

SdlPresenter::SdlPresenter(SDL_Window* window) {
  // No vertical sync: the window thread must not stall in a present while
  // the game thread waits for it to pump.
  renderer_ = SDL_CreateRenderer(window, -1, 0);
}

SdlPresenter::~SdlPresenter() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

bool SdlPresenter::Upload(const uint32_t* pixels, int32_t width, int32_t height) {
  if (!texture_ || textureWidth_ != width || textureHeight_ != height) {
    if (texture_) SDL_DestroyTexture(texture_);
    // ARGB8888 is a packed 32-bit format: on a little-endian machine its
    // bytes lie in memory as blue, green, red, alpha, like the picture's.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture_) return false;
    // The fourth byte of the picture is not an alpha value.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    textureWidth_ = width;
    textureHeight_ = height;
  }
  return SDL_UpdateTexture(texture_, nullptr, pixels, width * 4) == 0;
}

bool SdlPresenter::ShowFresh() {
  if (!renderer_) return false;
  bool uploaded = false;
  staging_->TakeFresh([&](const uint32_t* pixels, int32_t width, int32_t height) {
    uploaded = Upload(pixels, width, height);
  });
  if (uploaded) Redraw();
  return uploaded;
}

void SdlPresenter::Redraw() {
  if (!renderer_) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (texture_) {
    // The logical size scales the picture to the window, aspect kept, and
    // leaves black bars where the shapes differ.
    SDL_RenderSetLogicalSize(renderer_, textureWidth_, textureHeight_);
  }
  SDL_RenderClear(renderer_);
  if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

}  // namespace platform

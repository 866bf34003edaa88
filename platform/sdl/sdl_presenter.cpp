/*
 * Carries the game's picture from the game thread to an SDL window. FrameStaging holds the newest
 * picture and an optional note under one mutex: any thread stores, and the window thread takes
 * each one once. SdlPresenter, on the window thread, uploads a taken picture to a streaming
 * texture only when one is fresh, then Redraw scales it to the renderer's real output size through
 * FitPicture, going through a whole-factor enlarged texture for sharp bilinear. A note taken at
 * redraw becomes its own blended texture drawn bottom-left until it expires.
 */
#include "platform/sdl/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/glyphs.h"

namespace platform {
namespace {

constexpr int32_t kNoteTextHeight = 16;
constexpr int32_t kNoteMargin = 6;
// How long a note stays on screen after it is made, in SDL ticks (milliseconds).
constexpr uint32_t kNoteShownMs = 2500;
constexpr uint32_t kNoteBackground = 0xC0202020;  // dark grey, three quarters opaque

}  // namespace

void FrameStaging::Store(const void* pixels, int32_t width, int32_t height, int32_t stride) {
  // Nothing is stored for a null picture, a non-positive size or a stride shorter than one row.
  if (!pixels || width <= 0 || height <= 0 || stride < width * 4) return;
  std::lock_guard<std::mutex> lock(mutex_);
  pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const auto* source = static_cast<const uint8_t*>(pixels);
  // Copies row by row, dropping row padding; e.g. width 3 with stride 16 copies 12 bytes per row
  // and skips 4. A picture not yet taken is replaced.
  for (int32_t row = 0; row < height; ++row) {
    std::memcpy(&pixels_[static_cast<size_t>(row) * static_cast<size_t>(width)],
                source + static_cast<ptrdiff_t>(row) * stride, static_cast<size_t>(width) * 4);
  }
  width_ = width;
  height_ = height;
  fresh_ = true;
}

// A note stored before the last one was taken replaces it; each note is handed out once.
void FrameStaging::StoreNote(const std::string& textUtf8) {
  std::lock_guard<std::mutex> lock(mutex_);
  note_ = textUtf8;
  freshNote_ = true;
}

bool FrameStaging::TakeNote(std::string* textUtf8) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!freshNote_) return false;
  freshNote_ = false;
  *textUtf8 = note_;
  return true;
}

SdlPresenter::SdlPresenter(SDL_Window* window, const PresenterOptions& options)
    : options_(options) {
  // With vertical sync a present waits for the blank: at most one refresh,
  // which the game thread's pacing absorbs (a pass that ends late in its
  // 16 ms tick is counted for the next tick without waiting again).
  const Uint32 flags = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_ = SDL_CreateRenderer(window, -1, flags);
  // Falls back to a renderer without vertical sync; if that fails as well, renderer_ stays null
  // and IsReady is false.
  if (!renderer_ && flags != 0) renderer_ = SDL_CreateRenderer(window, -1, 0);
}

// Textures are destroyed before the renderer that made them.
SdlPresenter::~SdlPresenter() {
  if (note_) SDL_DestroyTexture(note_);
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

bool SdlPresenter::Upload(const uint32_t* pixels, int32_t width, int32_t height) {
  // The texture is made again only when the size changes; the enlarged texture depends on that
  // size, so it is dropped too and rebuilt on demand.
  if (!texture_ || textureWidth_ != width || textureHeight_ != height) {
    if (texture_) SDL_DestroyTexture(texture_);
    if (enlarged_) SDL_DestroyTexture(enlarged_);
    enlarged_ = nullptr;
    enlargedFactor_ = 0;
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
  // Upload runs inside TakeFresh, under the staging lock, so a Store from the game thread waits
  // until the upload is done.
  staging_->TakeFresh([&](const uint32_t* pixels, int32_t width, int32_t height) {
    uploaded = Upload(pixels, width, height);
  });
  if (uploaded) Redraw();
  return uploaded;
}

SDL_Texture* SdlPresenter::Enlarged(int32_t factor) {
  // Cached for one factor; e.g. a 320 × 240 picture at factor 3 gives a 960 × 720 target.
  if (!enlarged_ || enlargedFactor_ != factor) {
    if (enlarged_) SDL_DestroyTexture(enlarged_);
    enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  textureWidth_ * factor, textureHeight_ * factor);
    enlargedFactor_ = enlarged_ ? factor : 0;
    if (!enlarged_) return nullptr;
    SDL_SetTextureBlendMode(enlarged_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
  }
  // Refilled on every call by a nearest-pixel copy of texture_, then rendering returns to the
  // window. A failed target switch leaves Redraw on the plain texture.
  if (SDL_SetRenderTarget(renderer_, enlarged_) != 0) return nullptr;
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  return enlarged_;
}

void SdlPresenter::Redraw() {
  if (!renderer_) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  int outputWidth = 0, outputHeight = 0;
  // The output in real pixels: on a high-DPI screen more than the window's
  // size in points, so the picture is scaled once, sharply, to the pixels.
  if (texture_ && SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) == 0) {
    const PictureFit fit =
        FitPicture(textureWidth_, textureHeight_, outputWidth, outputHeight, options_.scaling);
    const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
    SDL_Texture* source = texture_;
    // Enlarged is only used when the final step is smooth and the factor is above 1; otherwise the
    // texture is scaled directly with the filter the fit chose.
    if (options_.scaling == ScalingMode::kSharpBilinear && fit.smoothLastStep &&
        fit.wholeFactor > 1) {
      if (SDL_Texture* enlarged = Enlarged(fit.wholeFactor)) source = enlarged;
    }
    SDL_SetTextureScaleMode(source,
                            fit.smoothLastStep ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    if (fit.width > 0) SDL_RenderCopy(renderer_, source, nullptr, &target);
  }
  std::string note;
  // A new note replaces the current one at the next redraw, whether or not a new picture came.
  if (staging_->TakeNote(&note)) MakeNote(note);
  if (note_) DrawNote(outputWidth, outputHeight);
  SDL_RenderPresent(renderer_);
}

void SdlPresenter::MakeNote(const std::string& textUtf8) {
  if (note_) SDL_DestroyTexture(note_);
  note_ = nullptr;
  FontRequest request;
  request.height = kNoteTextHeight;
  std::string error;
  std::shared_ptr<GlyphFont> font = OpenGlyphFont(request, &error);
  if (!font) return;
  // The note is plain ASCII (a file name), one glyph per byte.
  int32_t width = 2 * kNoteMargin;
  for (unsigned char c : textUtf8) width += font->GetGlyph(c, GlyphRendering::kGrey).advance;
  const int32_t height = font->Metrics().height + 2 * kNoteMargin;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height),
                               kNoteBackground);
  int32_t x = kNoteMargin;
  const int32_t baseline = kNoteMargin + font->Metrics().ascent;
  for (unsigned char c : textUtf8) {
    const Glyph& glyph = font->GetGlyph(c, GlyphRendering::kGrey);
    for (int32_t gy = 0; gy < glyph.blackBoxHeight; ++gy) {
      const int32_t y = baseline - glyph.originY + gy;
      for (int32_t gx = 0; gx < glyph.blackBoxWidth; ++gx) {
        const int32_t px = x + glyph.originX + gx;
        if (y < 0 || y >= height || px < 0 || px >= width) continue;
        const uint32_t level = glyph.coverage[static_cast<size_t>(gy * glyph.blackBoxWidth + gx)] *
                               255u / kGlyphFullCoverage;
        // Text is never darker than the band; e.g. half coverage gives a level of about 127, above
        // the background's low byte of 0x20, so 127 is used for each channel, with the band's
        // alpha kept.
        const uint32_t grey = std::max<uint32_t>(kNoteBackground & 0xFF, level);
        pixels[static_cast<size_t>(y * width + px)] =
            (kNoteBackground & 0xFF000000u) | grey << 16 | grey << 8 | grey;
      }
    }
    x += glyph.advance;
  }
  // If the texture cannot be made, note_ stays null and no note is shown.
  note_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width,
                            height);
  if (!note_) return;
  SDL_UpdateTexture(note_, nullptr, pixels.data(), width * 4);
  SDL_SetTextureBlendMode(note_, SDL_BLENDMODE_BLEND);
  noteWidth_ = width;
  noteHeight_ = height;
  noteUntil_ = SDL_GetTicks() + kNoteShownMs;
}

void SdlPresenter::DrawNote(int32_t outputWidth, int32_t outputHeight) {
  // The signed difference keeps the expiry test right when SDL's 32-bit tick count wraps around.
  if (static_cast<int32_t>(SDL_GetTicks() - noteUntil_) >= 0) {
    SDL_DestroyTexture(note_);
    note_ = nullptr;
    return;
  }
  // Placed bottom-left; the width is cut to the output, and the source rectangle is cut the same
  // way, so a wide note is clipped rather than squeezed.
  const SDL_Rect where{kNoteMargin, outputHeight - noteHeight_ - kNoteMargin,
                       std::min(noteWidth_, outputWidth), noteHeight_};
  SDL_Rect source{0, 0, where.w, noteHeight_};
  SDL_RenderCopy(renderer_, note_, &source, &where);
}

}  // namespace platform

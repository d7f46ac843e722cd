#include "platform/linux/sdl/sdl_output.h"

#include <cstdlib>

namespace lumivane {

SdlOutput::~SdlOutput() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  // A foreign window belongs to its owner; SDL only forgets it.
  if (window_) SDL_DestroyWindow(window_);
}

bool SdlOutput::Open(WindowKind kind, std::uint64_t foreign, int logical_width, int logical_height,
                     std::string& error) {
  foreign_ = kind == WindowKind::kForeign;
  visible_ = foreign_;  // our own windows start hidden; the show reveals them once loaded
  if (foreign_) {
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(foreign)));
  } else {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    flags |= kind == WindowKind::kFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE;
    window_ = SDL_CreateWindow("Lumivane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, logical_width,
                               logical_height, flags);
  }
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  // A foreign window's visual is not ours to choose, so it gets the renderer that draws into any
  // window. Otherwise SDL's own choice, which SDL_RENDER_DRIVER can override.
  const Uint32 renderer_flags = foreign_ ? SDL_RENDERER_SOFTWARE : 0;
  renderer_ = SDL_CreateRenderer(window_, -1, renderer_flags);
  if (!renderer_ && !foreign_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = SDL_GetError();
    return false;
  }
  SDL_RenderSetLogicalSize(renderer_, logical_width, logical_height);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return EnsureTexture(logical_width, logical_height) || (error = SDL_GetError(), false);
}

bool SdlOutput::EnsureTexture(int width, int height) {
  if (texture_ && texture_w_ == width && texture_h_ == height) return true;
  if (texture_) SDL_DestroyTexture(texture_);
  // 0x00RRGGBB words, as the engine's pictures hold them.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  texture_w_ = texture_ ? width : 0;
  texture_h_ = texture_ ? height : 0;
  return texture_ != nullptr;
}

void SdlOutput::Present(const Image& picture) {
  if (!renderer_ || picture.empty() || picture.pixels.size() < std::size_t(picture.width) * picture.height) return;
  if (!EnsureTexture(picture.width, picture.height)) return;
  SDL_UpdateTexture(texture_, nullptr, picture.pixels.data(), picture.width * 4);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  if (presents_++ == 0) first_present_ = SDL_GetPerformanceCounter();
}

void SdlOutput::ShowCursor(bool show) {
  // The cursor is the embedding window owner's business.
  if (!foreign_) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SdlOutput::SetVisible(bool visible) {
  if (!window_ || foreign_ || visible == visible_) return;
  visible_ = visible;
  if (visible) {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
  } else {
    SDL_HideWindow(window_);
  }
}

bool SdlOutput::ShowMessageBox(const std::string& text, const std::string& title, MessageIcon icon) {
  Uint32 flags = icon == MessageIcon::kExclamation ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
  // Under a full-screen window the box would be hidden; let it stand alone.
  SDL_Window* parent = (window_ && !foreign_ && visible_) ? window_ : nullptr;
  return SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), parent) == 0;
}

}  // namespace lumivane

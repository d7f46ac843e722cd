#include "platform/linux/sdl/sdl_output.h"

#include <cstring>
#include <initializer_list>

#include "platform/linux/letterbox.h"

namespace lumivane {
namespace {

// The GL implementation behind the current context, when SDL's renderer uses GL.
std::string GlRendererString(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
  if (std::strncmp(info.name, "opengl", 6) != 0) return {};  // "opengl", "opengles2", ...
  using GetString = const unsigned char* (*)(unsigned int);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get_string || !SDL_GL_GetCurrentContext()) return {};
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* text = get_string(kGlRenderer);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

// GL drawn on the processor costs several times what one blit a frame costs.
bool IsSoftwareGl(const std::string& gl_renderer) {
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (gl_renderer.find(name) != std::string::npos) return true;
  return false;
}

bool SoftwareWanted() {
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return driver && std::strcmp(driver, "software") == 0;
}

}  // namespace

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
  // A foreign window's visual is not ours to choose; its surface works with any.
  if (!foreign_ && !SoftwareWanted() && !OpenRenderer(logical_width, logical_height)) {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (!renderer_ && !SDL_GetWindowSurface(window_)) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

bool SdlOutput::OpenRenderer(int logical_width, int logical_height) {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) return false;
  // A renderer named in SDL_RENDER_DRIVER by the user stays, whatever it costs.
  const char* chosen = SDL_getenv("SDL_RENDER_DRIVER");
  if (!(chosen && *chosen) && IsSoftwareGl(GlRendererString(renderer_))) return false;
  SDL_RenderSetLogicalSize(renderer_, logical_width, logical_height);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // 0x00RRGGBB words, as the engine's pictures hold them.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, logical_width,
                               logical_height);
  texture_w_ = logical_width;
  texture_h_ = logical_height;
  return texture_ != nullptr;
}

void SdlOutput::Present(const Image& picture, const std::vector<PixelRect>& /*changed*/) {
  if (!window_ || picture.empty() || picture.pixels.size() < std::size_t(picture.width) * picture.height) return;
  if (renderer_) PresentTexture(picture);
  else PresentSurface(picture);
  if (presents_++ == 0) first_present_ms_ = MonotonicMs();
}

void SdlOutput::PresentTexture(const Image& picture) {
  if (!texture_ || texture_w_ != picture.width || texture_h_ != picture.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                 picture.height);
    texture_w_ = picture.width;
    texture_h_ = picture.height;
    if (!texture_) return;
  }
  SDL_UpdateTexture(texture_, nullptr, picture.pixels.data(), picture.width * 4);
  SDL_RenderClear(renderer_);  // the back buffer's contents are undefined after a present
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlOutput::PresentSurface(const Image& picture) {
  // SDL hands out a new surface after the window's size changes.
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  // The picture's own memory, wrapped without copying.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture.pixels.data()),
                                                           picture.width, picture.height, 32, picture.width * 4,
                                                           SDL_PIXELFORMAT_RGB888);
  if (!source) return;
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  const Rect fit = Letterbox(picture.width, picture.height, target->w, target->h);
  SDL_Rect place{fit.x, fit.y, fit.w, fit.h};
  const bool whole = fit.x == 0 && fit.y == 0 && fit.w == target->w && fit.h == target->h;
  if (!surface_ready_ && !whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  if (fit.w == picture.width && fit.h == picture.height) SDL_BlitSurface(source, nullptr, target, &place);
  else SDL_BlitScaled(source, nullptr, target, &place);
  SDL_FreeSurface(source);
  if (surface_ready_) {
    SDL_UpdateWindowSurfaceRects(window_, &place, 1);
  } else {
    SDL_UpdateWindowSurface(window_);
    surface_ready_ = true;
  }
}

std::string SdlOutput::path_name() const {
  if (!renderer_) return "surface";
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "renderer";
  return info.name;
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
    surface_ready_ = false;
  } else {
    SDL_HideWindow(window_);
  }
}

bool SdlOutput::ShowMessageBox(const std::string& text, const std::string& title, MessageIcon icon) {
  const Uint32 flags = icon == MessageIcon::kExclamation ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
  // Under a full-screen window the box would be hidden; let it stand alone then.
  SDL_Window* parent = (window_ && !foreign_ && visible_) ? window_ : nullptr;
  return SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), parent) == 0;
}

}  // namespace lumivane

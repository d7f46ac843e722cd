#include "platform/linux/sdl/sdl_output.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

namespace lumivane {
namespace {

// The composed picture goes to the X server as it is, its changed parts alone. A renderer (GL)
// would only carry it there, and loading a GL driver costs more memory than the whole show at 4K
// (some drivers bring a 44 MB compiler along) and tens of milliseconds before the first picture.
// So one is used only when the user names it in SDL_RENDER_DRIVER; SDL's "software" renderer
// would only copy the picture once more.
bool RendererNamed() {
  const char* named = SDL_getenv("SDL_RENDER_DRIVER");
  return named && *named && std::strcmp(named, "software") != 0;
}

}  // namespace

struct SdlOutput::XTarget {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
};

SdlOutput::SdlOutput() = default;

SdlOutput::~SdlOutput() {
  if (x_ && x_->gc) XFreeGC(x_->display, x_->gc);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  // A foreign window belongs to its owner; SDL only forgets it.
  if (window_) SDL_DestroyWindow(window_);
}

bool SdlOutput::Open(WindowKind kind, std::uint64_t foreign, int width, int height, std::string& error,
                     const SDL_Rect* screen) {
  foreign_ = kind == WindowKind::kForeign;
  visible_ = foreign_;  // our own windows start hidden; the show reveals them once loaded
  if (foreign_) {
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(foreign)));
  } else {
    // On X a full-screen window is an undecorated one covering the screen that asks the window
    // manager for the full-screen state before it is first shown. SDL's own full-screen mode
    // would, on every showing, wait a tenth of a second for a window manager to move it (and
    // without one, or with the window already in place, wait all of it) before the first
    // picture could go up.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool on_x = driver && std::strcmp(driver, "x11") == 0;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (kind != WindowKind::kFullScreen) flags |= SDL_WINDOW_RESIZABLE;
    else flags |= on_x ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_FULLSCREEN_DESKTOP;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect bounds{};
    if (screen) bounds = *screen;
    else if (kind == WindowKind::kFullScreen) SDL_GetDisplayBounds(0, &bounds);
    if (kind == WindowKind::kFullScreen && bounds.w > 0 && bounds.h > 0) {
      // Made at the screen's place and size: without a window manager to carry out the
      // full-screen request, the window would otherwise stay at its first size while SDL
      // hands out a surface of the screen's size.
      x = bounds.x;
      y = bounds.y;
      width = bounds.w;
      height = bounds.h;
    }
    window_ = SDL_CreateWindow("Lumivane", x, y, width, height, flags);
  }
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  if (kind == WindowKind::kFullScreen && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP))
    AskForFullScreen();
  // A foreign window's visual is not ours to choose; its surface works with any.
  // Without the renderer asked for, the picture goes the usual way.
  if (!foreign_ && RendererNamed()) OpenRenderer();
  if (!renderer_ && !OpenXTarget() && !SDL_GetWindowSurface(window_)) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

void SdlOutput::OpenRenderer() {
  // Only a renderer the user names in SDL_RENDER_DRIVER gets here; it is used whatever it costs.
  // The texture is made at the first picture's size.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_) SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
}

// The state a window manager reads when the window is first mapped (a window manager following
// the freedesktop.org rules; without one the window already covers the screen).
void SdlOutput::AskForFullScreen() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&full_screen), 1);
  XFlush(display);
}

// The picture's pixels are 0x00RRGGBB words in the machine's byte order: an X window whose
// visual takes them as they are can be drawn straight from the picture.
bool SdlOutput::OpenXTarget() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  auto target = std::make_unique<XTarget>();
  target->display = info.info.x11.display;
  target->window = info.info.x11.window;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(target->display, target->window, &attributes) || !attributes.visual) return false;
  const Visual* v = attributes.visual;
  // A direct-colour visual is drawn the same way as true colour (as SDL's own surface does). A
  // 32-bit visual would take the pixels' empty top byte for a transparent alpha.
  if ((v->c_class != TrueColor && v->c_class != DirectColor) || attributes.depth != 24 || v->red_mask != 0xFF0000 ||
      v->green_mask != 0x00FF00 || v->blue_mask != 0x0000FF)
    return false;
  int formats = 0;
  bool whole_words = false;
  if (XPixmapFormatValues* list = XListPixmapFormats(target->display, &formats)) {
    for (int i = 0; i < formats; ++i)
      if (list[i].depth == attributes.depth) whole_words = list[i].bits_per_pixel == 32;
    XFree(list);
  }
  if (!whole_words) return false;
  target->visual = attributes.visual;
  target->depth = attributes.depth;
  target->gc = XCreateGC(target->display, target->window, 0, nullptr);
  if (!target->gc) return false;
  x_ = std::move(target);
  return true;
}

void SdlOutput::PixelSize(int& width, int& height) const {
  width = height = 0;
  if (!window_) return;
  if (x_) {
    // SDL follows the window's size from the server's notices.
    SDL_GetWindowSize(window_, &width, &height);
  } else if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    // The surface is what the pictures are copied into; SDL makes it anew at each new size.
    width = surface->w;
    height = surface->h;
  } else {
    SDL_GetWindowSize(window_, &width, &height);
  }
}

void SdlOutput::Present(const Image& picture, const std::vector<PixelRect>& changed) {
  if (!window_ || picture.empty() || picture.pixels.size() < std::size_t(picture.width) * picture.height) return;
  // The changed rectangles cut to the picture; empty ones dropped.
  std::vector<SDL_Rect> parts;
  parts.reserve(changed.size());
  for (const PixelRect& r : changed) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = int(std::min<std::int64_t>(std::int64_t(r.x) + std::max(r.width, 0), picture.width));
    const int y1 = int(std::min<std::int64_t>(std::int64_t(r.y) + std::max(r.height, 0), picture.height));
    if (x1 > x0 && y1 > y0) parts.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  if (x_) PresentX(picture, parts);
  else if (renderer_) PresentTexture(picture, parts);
  else PresentSurface(picture, parts);
  if (presents_++ == 0) first_present_ms_ = MonotonicMs();
}

void SdlOutput::PresentTexture(const Image& picture, const std::vector<SDL_Rect>& parts) {
  const bool fresh = !texture_ || texture_w_ != picture.width || texture_h_ != picture.height;
  if (fresh) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                 picture.height);
    texture_w_ = picture.width;
    texture_h_ = picture.height;
    if (!texture_) return;
  }
  // The texture keeps what it was given: only the changed parts need sending.
  if (fresh) {
    SDL_UpdateTexture(texture_, nullptr, picture.pixels.data(), picture.width * 4);
  } else {
    for (const SDL_Rect& r : parts) {
      SDL_UpdateTexture(texture_, &r, picture.pixels.data() + std::size_t(r.y) * picture.width + r.x,
                        picture.width * 4);
    }
    if (parts.empty() && surface_ready_) return;
  }
  SDL_RenderClear(renderer_);  // the back buffer's contents are undefined after a present
  // One pixel for one from the top-left; a window larger than the picture (a resize the display
  // has not caught up with) stays black beyond it.
  const SDL_Rect place{0, 0, picture.width, picture.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &place);
  SDL_RenderPresent(renderer_);
  surface_ready_ = true;
}

void SdlOutput::PresentSurface(const Image& picture, const std::vector<SDL_Rect>& parts) {
  // SDL hands out a new surface after the window's size changes.
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  // The picture's own memory, wrapped without copying.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture.pixels.data()),
                                                           picture.width, picture.height, 32, picture.width * 4,
                                                           SDL_PIXELFORMAT_RGB888);
  if (!source) return;
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  const bool whole = !surface_ready_ || target->w != picture.width || target->h != picture.height;
  if (whole) {
    // The window's contents are unknown: all of the picture goes, black where it does not reach.
    if (target->w > picture.width || target->h > picture.height)
      SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    SDL_Rect all{0, 0, picture.width, picture.height};
    SDL_BlitSurface(source, nullptr, target, &all);
    SDL_UpdateWindowSurface(window_);
    surface_ready_ = true;
  } else if (!parts.empty()) {
    for (const SDL_Rect& r : parts) {
      SDL_Rect from = r, to = r;
      SDL_BlitSurface(source, &from, target, &to);
    }
    SDL_UpdateWindowSurfaceRects(window_, parts.data(), int(parts.size()));
  }
  SDL_FreeSurface(source);
}

void SdlOutput::PresentX(const Image& picture, const std::vector<SDL_Rect>& parts) {
  int window_w = 0, window_h = 0;
  SDL_GetWindowSize(window_, &window_w, &window_h);
  const bool whole = !surface_ready_ || window_w != picture.width || window_h != picture.height;
  if (!whole && parts.empty()) return;
  // Only a description of the picture's memory: nothing is copied here.
  XImage* image = XCreateImage(x_->display, x_->visual, unsigned(x_->depth), ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<std::uint32_t*>(picture.pixels.data())),
                               unsigned(picture.width), unsigned(picture.height), 32, picture.width * 4);
  if (!image) return;
  const int one = 1;
  image->byte_order = *reinterpret_cast<const char*>(&one) == 1 ? LSBFirst : MSBFirst;
  if (whole) {
    // The window's contents are unknown: all of the picture goes, black where it does not reach.
    XSetForeground(x_->display, x_->gc, BlackPixel(x_->display, DefaultScreen(x_->display)));
    if (window_w > picture.width)
      XFillRectangle(x_->display, x_->window, x_->gc, picture.width, 0, unsigned(window_w - picture.width),
                     unsigned(std::max(window_h, 1)));
    if (window_h > picture.height)
      XFillRectangle(x_->display, x_->window, x_->gc, 0, picture.height, unsigned(picture.width),
                     unsigned(window_h - picture.height));
    XPutImage(x_->display, x_->window, x_->gc, image, 0, 0, 0, 0, unsigned(picture.width), unsigned(picture.height));
    surface_ready_ = true;
  } else {
    for (const SDL_Rect& r : parts)
      XPutImage(x_->display, x_->window, x_->gc, image, r.x, r.y, r.x, r.y, unsigned(r.w), unsigned(r.h));
  }
  image->data = nullptr;  // the picture's memory is not ours to free
  XDestroyImage(image);
  XFlush(x_->display);
}

std::string SdlOutput::path_name() const {
  if (x_) return "x11";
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

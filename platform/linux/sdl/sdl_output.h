// The show's window on SDL2: a full-screen, ordinary or foreign (embedded) window showing each
// finished picture one pixel for one: the display composes at the window's own pixel size
// (PixelSize), so nothing is scaled here. Only the rectangles that changed are copied.
//
// Three ways to the screen. On an X window of the usual 24-bit true-colour kind: the changed
// parts are sent to the X server straight from the picture, so no copy of the screen is kept
// beside it. On any other window: they are blitted into the window's own surface, and only they
// are sent to the X server. With a renderer the user names in SDL_RENDER_DRIVER: a streaming
// texture of the window's size, its changed parts updated each frame.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engines/services.h"
#include "platform/linux/linux_host.h"

namespace lumivane {

enum class WindowKind { kFullScreen, kWindowed, kForeign };

class SdlOutput : public HostWindow, public Presenter {
 public:
  SdlOutput();
  SdlOutput(const SdlOutput&) = delete;
  SdlOutput& operator=(const SdlOutput&) = delete;
  ~SdlOutput() override;

  // `foreign` is the X window to draw into for kForeign; a window of our own starts at width x
  // height (a full-screen one then takes the size of `screen`, the first display when null).
  // False with `error` set on failure.
  bool Open(WindowKind kind, std::uint64_t foreign, int width, int height, std::string& error,
            const SDL_Rect* screen = nullptr);

  // HostWindow
  void ShowCursor(bool show) override;
  void SetVisible(bool visible) override;
  bool ShowMessageBox(const std::string& text, const std::string& title, MessageIcon icon) override;

  // Presenter
  void Present(const Image& picture, const std::vector<PixelRect>& changed) override;

  // The window lost its contents (exposed, resized, shown): the next present sends all of it.
  void WindowResized() { surface_ready_ = false; }
  // The window's drawable size in pixels; 0 x 0 before Open.
  void PixelSize(int& width, int& height) const;

  SDL_Window* window() const { return window_; }
  // How pictures reach the screen: the renderer's name, or "surface".
  std::string path_name() const;
  std::uint64_t presents() const { return presents_; }
  // MonotonicMs() at the first Present.
  double first_present_ms() const { return first_present_ms_; }

 private:
  // Opens the renderer named in SDL_RENDER_DRIVER; renderer_ stays null when it cannot be had.
  void OpenRenderer();
  void AskForFullScreen();
  bool OpenXTarget();
  void PresentX(const Image& picture, const std::vector<SDL_Rect>& parts);
  void PresentTexture(const Image& picture, const std::vector<SDL_Rect>& parts);
  void PresentSurface(const Image& picture, const std::vector<SDL_Rect>& parts);

  struct XTarget;  // the X window drawn into directly, when that is possible
  std::unique_ptr<XTarget> x_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // null: the surface path
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  bool surface_ready_ = false;        // the window shows the last picture presented
  bool foreign_ = false;
  bool visible_ = true;
  std::uint64_t presents_ = 0;
  double first_present_ms_ = 0;
};

}  // namespace lumivane

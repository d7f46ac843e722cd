// The show's window on SDL2: a full-screen, ordinary or foreign (embedded) window showing each
// finished 800 x 600 picture scaled with its aspect kept.
//
// Two ways to the screen. With a graphics processor: a streaming texture, updated each frame
// and scaled by the renderer (SDL_RenderSetLogicalSize). Without one (Xvfb, a remote display, a
// foreign window whose visual is not ours): the picture is blitted straight into the window's
// own surface, which SDL puts on the X server through shared memory; that is one copy of the
// picture per frame where a software renderer would make two.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "engines/services.h"
#include "platform/linux/linux_host.h"

namespace lumivane {

enum class WindowKind { kFullScreen, kWindowed, kForeign };

class SdlOutput : public HostWindow, public Presenter {
 public:
  SdlOutput() = default;
  SdlOutput(const SdlOutput&) = delete;
  SdlOutput& operator=(const SdlOutput&) = delete;
  ~SdlOutput() override;

  // `foreign` is the X window to draw into for kForeign. False with `error` set on failure.
  bool Open(WindowKind kind, std::uint64_t foreign, int logical_width, int logical_height, std::string& error);

  // HostWindow
  void ShowCursor(bool show) override;
  void SetVisible(bool visible) override;
  bool ShowMessageBox(const std::string& text, const std::string& title, MessageIcon icon) override;

  // Presenter
  void Present(const Image& picture, const std::vector<PixelRect>& changed) override;

  // The window's size changed: the bars beside the picture need drawing again.
  void WindowResized() { surface_ready_ = false; }

  SDL_Window* window() const { return window_; }
  // How pictures reach the screen: the renderer's name, or "surface".
  std::string path_name() const;
  std::uint64_t presents() const { return presents_; }
  // MonotonicMs() at the first Present.
  double first_present_ms() const { return first_present_ms_; }

 private:
  bool OpenRenderer(int logical_width, int logical_height);
  void PresentTexture(const Image& picture);
  void PresentSurface(const Image& picture);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // null: the surface path
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  bool surface_ready_ = false;        // the surface path's bars are drawn for this size
  bool foreign_ = false;
  bool visible_ = true;
  std::uint64_t presents_ = 0;
  double first_present_ms_ = 0;
};

}  // namespace lumivane

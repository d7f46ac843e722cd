// The show's window on SDL2: a full-screen, ordinary or foreign (embedded) window whose renderer
// shows each finished 800 x 600 picture scaled with its aspect kept.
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
  void Present(const Image& picture) override;

  SDL_Window* window() const { return window_; }
  std::uint64_t presents() const { return presents_; }
  // SDL_GetPerformanceCounter at the first Present, 0 before.
  std::uint64_t first_present() const { return first_present_; }

 private:
  bool EnsureTexture(int width, int height);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  bool foreign_ = false;
  bool visible_ = true;
  std::uint64_t presents_ = 0;
  std::uint64_t first_present_ = 0;
};

}  // namespace lumivane

// The full-screen show's windows, one per display: those that show the show present through an
// SdlOutput each; the others are black covers the X server paints by itself (no picture kept
// for them). Together they are the show's one HostWindow.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/linux_host.h"
#include "platform/linux/sdl/sdl_output.h"

namespace lumivane {

// Where each display lies on the desktop, in SDL's order (the primary first under X). Displays
// that mirror one already listed (the same rectangle) are left out: one window covers both.
std::vector<SDL_Rect> DisplayRects();

// A window over one display that shows nothing but black: its X background is black, so the
// server paints every exposure itself and the program holds no picture for it.
class BlackCover {
 public:
  BlackCover() = default;
  BlackCover(const BlackCover&) = delete;
  BlackCover& operator=(const BlackCover&) = delete;
  ~BlackCover();

  bool Open(const SDL_Rect& place, std::string& error);
  void SetVisible(bool visible);
  SDL_Window* window() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  bool visible_ = false;
};

// Gives `window` a black X background, so that before the first picture (and wherever one does not
// reach) the server shows black instead of what lay beneath.
void SetBlackBackground(SDL_Window* window);

class ScreenWindows : public HostWindow {
 public:
  // The show's windows; the first is the primary one, where message boxes go.
  std::vector<std::unique_ptr<SdlOutput>> outputs;
  std::vector<std::unique_ptr<BlackCover>> covers;

  // The output whose window has this SDL id, or -1.
  int OutputOf(std::uint32_t window_id) const;

  // HostWindow
  void ShowCursor(bool show) override;
  void SetVisible(bool visible) override;
  bool ShowMessageBox(const std::string& text, const std::string& title, MessageIcon icon) override;
};

}  // namespace lumivane

/*
 * Implements the full-screen show's per-display windows. DisplayRects lists the distinct display
 * rectangles. BlackCover owns one full-screen window that starts hidden and is shown and raised
 * only when its visibility changes. ScreenWindows passes the HostWindow calls on: the cursor and
 * message boxes go to the first output alone, and covers are revealed before outputs.
 */
#include "platform/linux/sdl/screens.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace lumivane {

std::vector<SDL_Rect> DisplayRects() {
  std::vector<SDL_Rect> rects;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect r{};
    // Displays whose bounds cannot be read or are empty are skipped.
    if (SDL_GetDisplayBounds(i, &r) != 0 || r.w <= 0 || r.h <= 0) continue;
    bool mirrored = false;
    // Mirrors are found by exact rectangle equality, so two displays of different sizes at the
    // same origin both stay.
    for (const SDL_Rect& seen : rects) mirrored = mirrored || SDL_RectEquals(&seen, &r);
    if (!mirrored) rects.push_back(r);
  }
  return rects;
}

void SetBlackBackground(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // Pixel 0 is black in the true-colour visuals SDL chooses.
  XSetWindowBackground(info.info.x11.display, info.info.x11.window, 0);
  XClearWindow(info.info.x11.display, info.info.x11.window);
  XFlush(info.info.x11.display);
}

BlackCover::~BlackCover() {
  if (window_) SDL_DestroyWindow(window_);
}

bool BlackCover::Open(const SDL_Rect& place, std::string& error) {
  // Made where it belongs and full screen there, like the show's own windows.
  window_ = SDL_CreateWindow("Lumivane", place.x, place.y, place.w, place.h,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  SetBlackBackground(window_);
  return true;
}

void BlackCover::SetVisible(bool visible) {
  // Repeating the current state does nothing, so a cover is raised only when it becomes visible.
  if (!window_ || visible == visible_) return;
  visible_ = visible;
  if (visible) {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
  } else {
    SDL_HideWindow(window_);
  }
}

int ScreenWindows::OutputOf(std::uint32_t window_id) const {
  SDL_Window* window = SDL_GetWindowFromID(window_id);
  // The null test keeps an unknown id from matching an output whose window is null.
  for (std::size_t i = 0; i < outputs.size(); ++i)
    if (window && outputs[i]->window() == window) return int(i);
  return -1;
}

void ScreenWindows::ShowCursor(bool show) {
  // The cursor is one for the whole program.
  if (!outputs.empty()) outputs.front()->ShowCursor(show);
}

void ScreenWindows::SetVisible(bool visible) {
  // The primary window last: the one raised last gets the keyboard.
  for (auto& c : covers) c->SetVisible(visible);
  // Outputs are walked from last to first, so index 0, the primary, is handled last.
  for (std::size_t i = outputs.size(); i-- > 0;) outputs[i]->SetVisible(visible);
}

bool ScreenWindows::ShowMessageBox(const std::string& text, const std::string& title, MessageIcon icon) {
  return !outputs.empty() && outputs.front()->ShowMessageBox(text, title, icon);
}

}  // namespace lumivane

// Puts the finished picture on the show window one pixel for one pixel: the display composes at
// the size of the part of the window it is given, so nothing is stretched. Only the rectangles
// that changed since the last picture are copied and drawn. A window over several monitors has
// one presenter per monitor, each drawing at its monitor's place in the window and nowhere else.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "engines/image.h"
#include "engines/services.h"

namespace lumivane::win32 {

class GdiPresenter : public Presenter {
 public:
  explicit GdiPresenter(HWND window = nullptr) : window_(window) {}
  ~GdiPresenter() override;
  GdiPresenter(const GdiPresenter&) = delete;
  GdiPresenter& operator=(const GdiPresenter&) = delete;
  void set_window(HWND window) { window_ = window; }
  HWND window() const { return window_; }
  // The part of the window this presenter draws in, in client coordinates: the picture's top
  // left goes at the area's top left and nothing is drawn outside it. Without one, the picture
  // goes at the window's origin and is limited only by its own size.
  void SetArea(const RECT& area);
  const RECT& area() const { return area_; }

  // Copies the changed parts into the kept picture (all of it when its size is new) and draws
  // them at once on the window. A picture with fewer pixels than its size says is ignored.
  void Present(const Image& picture, const std::vector<PixelRect>& changed) override;
  // Draws the part of `area` (client coordinates) that lies in this presenter's area into `dc`:
  // the last picture, black where there is no picture (beyond its size, or before the first).
  void Paint(HDC dc, const RECT& area) const;

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  bool Resize(int width, int height);
  // Draws all of `picture` on the window at the area's top left, straight from its pixels; false
  // when it was not drawn whole (no window, an area too small for it, or GDI failed).
  bool DrawWhole(const Image& picture);
  void Release();

  HWND window_;
  static constexpr LONG kUnbounded = 0x3FFFFFFF;  // far beyond any screen, yet no sum overflows
  RECT area_{0, 0, kUnbounded, kUnbounded};
  // The last picture, in a DIB section so GDI can blit parts of it without converting.
  HDC memory_dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace lumivane::win32

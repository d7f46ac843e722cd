// Puts the finished 800 x 600 picture on the show window, scaled to the window with its aspect
// kept: black bars fill the rest of a window of another shape.
#pragma once

#include <windows.h>

#include "engines/image.h"
#include "engines/services.h"

namespace lumivane::win32 {

struct FitBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const FitBox&) const = default;
};

// The largest box of the source's shape that fits the target, centred. Empty when either size
// is not positive.
FitBox FitKeepingAspect(int source_width, int source_height, int target_width, int target_height);

class GdiPresenter : public Presenter {
 public:
  explicit GdiPresenter(HWND window = nullptr) : window_(window) {}
  void set_window(HWND window) { window_ = window; }

  // Keeps a copy (for repainting) and draws it at once on the window.
  void Present(const Image& picture, const std::vector<PixelRect>& changed) override;
  // Draws the last picture into `dc`, a client area of the given size; black before the first.
  void Paint(HDC dc, int width, int height) const;

 private:
  HWND window_;
  Image picture_;
};

}  // namespace lumivane::win32

// Windows sends WM_MOUSEMOVE also when nothing moved (a window appearing under the pointer, a
// cursor change): only a change of position counts as movement, and the first report only
// tells where the pointer is.
#pragma once

namespace lumivane::win32 {

class PointerFilter {
 public:
  // True when (x, y), in screen coordinates, differs from the last known position.
  bool Moved(int x, int y) {
    const bool moved = known_ && (x != x_ || y != y_);
    known_ = true;
    x_ = x;
    y_ = y;
    return moved;
  }

 private:
  bool known_ = false;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace lumivane::win32

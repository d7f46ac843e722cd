#include "platform/win32/gdi_presenter.h"

#include <algorithm>
#include <cstdint>

namespace lumivane::win32 {

FitBox FitKeepingAspect(int sw, int sh, int tw, int th) {
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return {};
  // Compare tw / th with sw / sh without rounding: the narrower side decides the scale.
  FitBox box;
  if (std::int64_t(tw) * sh <= std::int64_t(th) * sw) {
    box.width = tw;
    box.height = static_cast<int>((std::int64_t(tw) * sh + sw / 2) / sw);
  } else {
    box.height = th;
    box.width = static_cast<int>((std::int64_t(th) * sw + sh / 2) / sh);
  }
  box.width = std::clamp(box.width, 1, tw);
  box.height = std::clamp(box.height, 1, th);
  box.x = (tw - box.width) / 2;
  box.y = (th - box.height) / 2;
  return box;
}

void GdiPresenter::Present(const Image& picture, const std::vector<PixelRect>& /*changed*/) {
  if (picture.empty() || picture.pixels.size() < std::size_t(picture.width) * std::size_t(picture.height)) {
    return;
  }
  picture_.width = picture.width;
  picture_.height = picture.height;
  picture_.pixels.assign(picture.pixels.begin(), picture.pixels.end());
  if (!window_) return;
  RECT client{};
  GetClientRect(window_, &client);
  if (HDC dc = GetDC(window_)) {
    Paint(dc, client.right - client.left, client.bottom - client.top);
    ReleaseDC(window_, dc);
  }
}

void GdiPresenter::Paint(HDC dc, int width, int height) const {
  if (width <= 0 || height <= 0) return;
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const FitBox box = FitKeepingAspect(picture_.width, picture_.height, width, height);
  if (box.width == 0) {
    RECT all{0, 0, width, height};
    FillRect(dc, &all, black);
    return;
  }
  // Only the bars are filled, so the picture itself never flickers.
  const RECT bars[4] = {{0, 0, width, box.y},
                        {0, box.y + box.height, width, height},
                        {0, box.y, box.x, box.y + box.height},
                        {box.x + box.width, box.y, width, box.y + box.height}};
  for (const RECT& r : bars) {
    if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, black);
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = picture_.width;
  info.bmiHeader.biHeight = -picture_.height;  // rows top to bottom, as the Image keeps them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, box.x, box.y, box.width, box.height, 0, 0, picture_.width, picture_.height,
                picture_.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace lumivane::win32

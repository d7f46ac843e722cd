#include "platform/win32/gdi_presenter.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/startup_marks.h"

namespace lumivane::win32 {

namespace {

// `r` cut to a picture of the given size; empty when nothing is left.
RECT Clip(const PixelRect& r, int width, int height) {
  RECT c{std::max(r.x, 0), std::max(r.y, 0), 0, 0};
  // 64-bit ends: a rectangle near INT_MAX must not wrap round.
  c.right = static_cast<LONG>(std::min<std::int64_t>(std::int64_t(r.x) + std::max(r.width, 0), width));
  c.bottom = static_cast<LONG>(std::min<std::int64_t>(std::int64_t(r.y) + std::max(r.height, 0), height));
  if (c.right <= c.left || c.bottom <= c.top) return {};
  return c;
}

// How GDI reads an Image's pixels: 32 bits each, rows top to bottom.
BITMAPINFO PictureInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersection(const RECT& a, const RECT& b) {
  const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  return IsEmpty(r) ? RECT{} : r;
}

}  // namespace

GdiPresenter::~GdiPresenter() { Release(); }

void GdiPresenter::SetArea(const RECT& area) {
  area_ = IsEmpty(area) ? RECT{area.left, area.top, area.left, area.top} : area;
}

void GdiPresenter::Release() {
  if (memory_dc_) {
    SelectObject(memory_dc_, old_bitmap_);
    DeleteDC(memory_dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  memory_dc_ = nullptr;
  bitmap_ = nullptr;
  old_bitmap_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
}

bool GdiPresenter::Resize(int width, int height) {
  Release();
  const BITMAPINFO info = PictureInfo(width, height);
  memory_dc_ = CreateCompatibleDC(nullptr);
  if (!memory_dc_) return false;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(memory_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap_ || !bits) {
    Release();
    return false;
  }
  old_bitmap_ = SelectObject(memory_dc_, bitmap_);
  bits_ = static_cast<std::uint32_t*>(bits);
  width_ = width;
  height_ = height;
  return true;
}

void GdiPresenter::Present(const Image& picture, const std::vector<PixelRect>& changed) {
  if (picture.empty() || picture.pixels.size() < std::size_t(picture.width) * std::size_t(picture.height)) {
    return;
  }
  StartupMarks::Process().Once("first composed");
  std::vector<RECT> parts;
  bool on_window = false;
  if (picture.width != width_ || picture.height != height_) {
    // A new size (the first picture among them): the whole picture goes to the window straight
    // from the display's buffer, and only then into the kept copy, so the screen does not wait for
    // a copy of every pixel (several milliseconds on a large screen).
    on_window = DrawWhole(picture);
    // None of the kept picture is of any use.
    if (!Resize(picture.width, picture.height)) return;
    parts.push_back({0, 0, width_, height_});
  } else {
    parts.reserve(changed.size());
    for (const PixelRect& r : changed) {
      const RECT c = Clip(r, width_, height_);
      if (!IsEmpty(c)) parts.push_back(c);
    }
  }
  if (parts.empty()) return;
  for (const RECT& c : parts) {
    const std::size_t row_bytes = std::size_t(c.right - c.left) * sizeof(std::uint32_t);
    for (LONG y = c.top; y < c.bottom; ++y) {
      const std::size_t at = std::size_t(y) * std::size_t(width_) + std::size_t(c.left);
      std::memcpy(bits_ + at, picture.pixels.data() + at, row_bytes);
    }
  }
  GdiFlush();  // GDI may still be reading the section from the last present
  if (!window_ || on_window) return;
  // A picture larger than the area (composed before the area shrank) is cut to it.
  const RECT fits{0, 0, area_.right - area_.left, area_.bottom - area_.top};
  if (HDC dc = GetDC(window_)) {
    for (const RECT& part : parts) {
      const RECT c = Intersection(part, fits);
      if (IsEmpty(c)) continue;
      BitBlt(dc, area_.left + c.left, area_.top + c.top, c.right - c.left, c.bottom - c.top, memory_dc_, c.left,
             c.top, SRCCOPY);
    }
    ReleaseDC(window_, dc);
  }
  StartupMarks::Process().Once("first presented");
}

bool GdiPresenter::DrawWhole(const Image& picture) {
  if (!window_ || area_.right - area_.left < picture.width || area_.bottom - area_.top < picture.height) return false;
  const BITMAPINFO info = PictureInfo(picture.width, picture.height);
  HDC dc = GetDC(window_);
  if (!dc) return false;
  const int lines = SetDIBitsToDevice(dc, area_.left, area_.top, DWORD(picture.width), DWORD(picture.height), 0, 0, 0,
                                      UINT(picture.height), picture.pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(window_, dc);
  if (lines != picture.height) return false;
  StartupMarks::Process().Once("first presented");
  return true;
}

void GdiPresenter::Paint(HDC dc, const RECT& asked) const {
  const RECT area = Intersection(asked, area_);
  if (IsEmpty(area)) return;
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // Where the picture lies in the window, cut to what is to be painted.
  const RECT placed{area_.left, area_.top, area_.left + width_, area_.top + height_};
  const RECT picture = memory_dc_ ? Intersection(area, placed) : RECT{};
  if (IsEmpty(picture)) {
    FillRect(dc, &area, black);
    return;
  }
  BitBlt(dc, picture.left, picture.top, picture.right - picture.left, picture.bottom - picture.top, memory_dc_,
         picture.left - area_.left, picture.top - area_.top, SRCCOPY);
  // Where the area reaches past the picture (a size change not yet composed): black, never
  // the window's old contents. Only those strips are filled, so the picture never flickers.
  const RECT strips[2] = {{std::max(area.left, picture.right), area.top, area.right, area.bottom},
                          {area.left, std::max(area.top, picture.bottom), picture.right, area.bottom}};
  for (const RECT& r : strips) {
    if (!IsEmpty(r)) FillRect(dc, &r, black);
  }
}

}  // namespace lumivane::win32

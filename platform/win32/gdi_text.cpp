/*
 * Draws text through GDI onto a DIB section that only grows, then blends its coverage into an
 * Image. SelectFont only records the wanted font. Prepare makes the font lazily through
 * EnsureFont, and TextExtent and RenderText share BoxOf for the text's box. The memory DC keeps
 * the current font and surface selected between calls, and restores the originals when destroyed.
 */
#include "platform/win32/gdi_text.h"

#include <algorithm>
#include <cmath>

#include "platform/win32/utf.h"

namespace lumivane::win32 {

GdiTextRasterizer::GdiTextRasterizer(int dpi) {
  dc_ = CreateCompatibleDC(nullptr);
  if (dpi > 0) {
    dpi_ = dpi;
  } else if (HDC screen = GetDC(nullptr)) {
    const int system_dpi = GetDeviceCaps(screen, LOGPIXELSY);
    if (system_dpi > 0) dpi_ = system_dpi;
    ReleaseDC(nullptr, screen);
  }
  wanted_.face = L"Arial";
  wanted_.points = 16;
}

GdiTextRasterizer::~GdiTextRasterizer() {
  if (dc_) {
    if (old_bitmap_) SelectObject(dc_, old_bitmap_);
    if (old_font_) SelectObject(dc_, old_font_);
    DeleteDC(dc_);
  }
  if (surface_) DeleteObject(surface_);
  if (font_) DeleteObject(font_);
}

void GdiTextRasterizer::SelectFont(const std::string& face, int32_t size, int32_t /*weight_code*/, bool bold,
                                   bool italic, bool underline, double scale) {
  wanted_.face = face.empty() ? std::wstring(L"Arial") : Utf8ToWide(face);
  // LF_FACESIZE counts the terminating null, so at most LF_FACESIZE - 1 characters are kept.
  if (wanted_.face.size() >= LF_FACESIZE) wanted_.face.resize(LF_FACESIZE - 1);
  wanted_.points = std::clamp<int32_t>(size, kMinPoints, kMaxPoints);
  // A scale of zero, below it or above 64 falls back to 1.
  wanted_.scale = scale > 0 && scale <= 64 ? scale : 1.0;
  wanted_.bold = bold;
  wanted_.italic = italic;
  wanted_.underline = underline;
}

void GdiTextRasterizer::EnsureFont() {
  // The show selects its font before every text, every frame: make a new one only on change.
  if (font_ && made_ == wanted_) return;
  // A negative height asks GDI for the character height. For 16 points at 96 dpi, MulDiv gives
  // -21. With scale 1.5 it is -lround(16 * 96 * 1.5 / 72) = -32.
  const int height = wanted_.scale == 1.0
                         ? -MulDiv(wanted_.points, dpi_, 72)
                         : -std::max(1, int(std::lround(double(wanted_.points) * dpi_ * wanted_.scale / 72.0)));
  HFONT font = CreateFontW(height, 0, 0, 0, wanted_.bold ? FW_BOLD : FW_NORMAL, wanted_.italic,
                           wanted_.underline, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                           ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, wanted_.face.c_str());
  // On failure the old font and made_ stay, so the next call tries again.
  if (!font) return;
  if (dc_) {
    HGDIOBJ previous = SelectObject(dc_, font);
    // Only the DC's first font is kept, so the destructor can select it back.
    if (!old_font_) old_font_ = previous;
  }
  // The old font is deleted only after the new one replaced it in the DC.
  if (font_) DeleteObject(font_);
  font_ = font;
  made_ = wanted_;
  pixel_height_ = -height;
}

bool GdiTextRasterizer::EnsureSurface(int width, int height) {
  // The surface only grows: after 300x40 then 100x60 it becomes 300x60, and later smaller boxes
  // reuse it.
  if (surface_ && width <= surface_width_ && height <= surface_height_) return true;
  const int w = std::max(width, surface_width_);
  const int h = std::max(height, surface_height_);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP surface = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!surface || !bits) return false;
  HGDIOBJ previous = SelectObject(dc_, surface);
  if (!old_bitmap_) old_bitmap_ = previous;
  if (surface_) DeleteObject(surface_);
  surface_ = surface;
  bits_ = static_cast<std::uint32_t*>(bits);
  surface_width_ = w;
  surface_height_ = h;
  return true;
}

std::wstring GdiTextRasterizer::Prepare(const std::string& text) {
  if (!dc_ || text.empty()) return {};
  std::wstring wide = Utf8ToWide(text);
  // Text is cut to kMaxChars UTF-16 units after conversion.
  if (wide.size() > kMaxChars) wide.resize(kMaxChars);
  if (wide.empty()) return {};
  EnsureFont();
  if (!font_) return {};
  return wide;
}

PixelRect GdiTextRasterizer::BoxOf(const std::wstring& wide, int32_t x, int32_t y) {
  SIZE extent{};
  GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &extent);
  // Italic and some glyphs reach past the advance width; leave them room.
  const std::int64_t width = std::int64_t(extent.cx) + pixel_height_ / 2 + 2;
  const std::int64_t height = std::int64_t(extent.cy) + 2;
  // Both sides are capped at INT32_MAX / 2, so x or y plus a side stays within 32 bits.
  return PixelRect{x, y, int32_t(std::min<std::int64_t>(width, INT32_MAX / 2)),
                   int32_t(std::min<std::int64_t>(height, INT32_MAX / 2))};
}

PixelRect GdiTextRasterizer::TextExtent(const std::string& text, int32_t x, int32_t y) {
  const std::wstring wide = Prepare(text);
  if (wide.empty()) return {};
  return BoxOf(wide, x, y);
}

void GdiTextRasterizer::RenderText(Image& target, const std::string& text, int32_t x, int32_t y,
                                   std::uint32_t pixel, const PixelRect& clip) {
  if (target.empty()) return;
  if (target.pixels.size() < std::size_t(target.width) * std::size_t(target.height)) return;
  const std::wstring wide = Prepare(text);
  if (wide.empty()) return;
  const PixelRect box = BoxOf(wide, x, y);

  // Only the part that lands on the picture and the clip is drawn, so the surface never exceeds it.
  const std::int64_t left = std::max<std::int64_t>({x, 0, clip.x});
  const std::int64_t top = std::max<std::int64_t>({y, 0, clip.y});
  const std::int64_t right = std::min<std::int64_t>({std::int64_t(x) + box.width, target.width,
                                                     std::int64_t(clip.x) + clip.width});
  const std::int64_t bottom = std::min<std::int64_t>({std::int64_t(y) + box.height, target.height,
                                                      std::int64_t(clip.y) + clip.height});
  if (right <= left || bottom <= top) return;
  const int w = static_cast<int>(right - left);
  const int h = static_cast<int>(bottom - top);
  if (!EnsureSurface(w, h)) return;

  RECT clear{0, 0, w, h};
  // The surface is cleared each time, since leftovers from an earlier text would read as coverage.
  FillRect(dc_, &clear, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, RGB(255, 255, 255));
  SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  // When the text starts left of or above the picture, the offset is negative and GDI drops what
  // lies outside the surface.
  TextOutW(dc_, static_cast<int>(x - left), static_cast<int>(y - top), wide.c_str(),
           static_cast<int>(wide.size()));
  // GDI may batch drawing, so it is flushed before the bits are read.
  GdiFlush();

  const std::uint32_t cr = (pixel >> 16) & 0xff, cg = (pixel >> 8) & 0xff, cb = pixel & 0xff;
  for (int row = 0; row < h; ++row) {
    const std::uint32_t* src = bits_ + std::size_t(row) * std::size_t(surface_width_);
    std::uint32_t* dst = &target.at(static_cast<int>(left), static_cast<int>(top) + row);
    for (int col = 0; col < w; ++col) {
      const std::uint32_t s = src[col];
      // Coverage is the brightest channel of the white-on-black drawing: 255 takes the colour
      // whole, 0 leaves the pixel.
      const std::uint32_t cover = std::max({(s >> 16) & 0xff, (s >> 8) & 0xff, s & 0xff});
      if (cover == 0) continue;
      const std::uint32_t d = dst[col];
      auto mix = [cover](std::uint32_t from, std::uint32_t to) {
        // Rounded blend: cover 128 from 0 towards 255 gives (32640 + 127) / 255 = 128.
        return (from * (255 - cover) + to * cover + 127) / 255;
      };
      dst[col] = (mix((d >> 16) & 0xff, cr) << 16) | (mix((d >> 8) & 0xff, cg) << 8) | mix(d & 0xff, cb);
    }
  }
}

}  // namespace lumivane::win32

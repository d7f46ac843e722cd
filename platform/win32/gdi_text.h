// Text through GDI: the string is drawn antialiased, white on black, into a DIB section, and its
// coverage blends the requested colour into the picture; the background stays as it was.
#pragma once

#include <windows.h>

#include <string>

#include "engines/services.h"

namespace lumivane::win32 {

class GdiTextRasterizer : public TextRasterizer {
 public:
  // Text is made for `dpi` pixels to the inch: a monitor's own resolution, or 0 for the
  // system's.
  explicit GdiTextRasterizer(int dpi = 0);
  ~GdiTextRasterizer() override;
  GdiTextRasterizer(const GdiTextRasterizer&) = delete;
  GdiTextRasterizer& operator=(const GdiTextRasterizer&) = delete;

  // Sizes are points at the screen's resolution, held to [kMinPoints, kMaxPoints], then enlarged
  // `scale` times; an empty face means "Arial". The weight code is not used: `bold` alone picks
  // the weight.
  void SelectFont(const std::string& face, int32_t size, int32_t weight_code, bool bold, bool italic,
                  bool underline, double scale) override;
  void RenderText(Image& target, const std::string& text, int32_t x, int32_t y, std::uint32_t pixel,
                  const PixelRect& clip) override;
  PixelRect TextExtent(const std::string& text, int32_t x, int32_t y) override;

  // The font's cell height in pixels (the GDI height asked for, as a positive number).
  int pixel_height() const { return pixel_height_; }

  static constexpr int kMinPoints = 1;
  static constexpr int kMaxPoints = 500;
  // Longer text is cut: no screen line holds more characters than this.
  static constexpr std::size_t kMaxChars = 2048;

 private:
  struct FontKey {
    std::wstring face;
    int points = 0;
    double scale = 1.0;
    bool bold = false, italic = false, underline = false;
    bool operator==(const FontKey&) const = default;
  };
  void EnsureFont();
  // The text as GDI draws it, cut to kMaxChars, with the font made; empty when nothing can be drawn.
  std::wstring Prepare(const std::string& text);
  // The box the text is drawn into, before clipping.
  PixelRect BoxOf(const std::wstring& wide, int32_t x, int32_t y);
  bool EnsureSurface(int width, int height);

  HDC dc_ = nullptr;
  int dpi_ = 96;
  FontKey wanted_;
  FontKey made_;
  HFONT font_ = nullptr;
  int pixel_height_ = 0;
  HBITMAP surface_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
  HGDIOBJ old_font_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  int surface_width_ = 0;
  int surface_height_ = 0;
};

}  // namespace lumivane::win32

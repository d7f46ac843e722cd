// Text for the Linux and headless hosts: fontconfig picks the font file for a face name (so
// "Arial" finds a metric-compatible face), FreeType draws anti-aliased glyphs blended onto the
// picture. Glyph bitmaps are cached per face and size, so redrawing the same text is cheap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engines/services.h"

namespace lumivane {

class FreeTypeText : public TextRasterizer {
 public:
  // Sizes are points at 96 dots per inch; the resulting pixel size is clamped to this range.
  static constexpr int kMinPixelSize = 1;
  static constexpr int kMaxPixelSize = 600;

  FreeTypeText();
  ~FreeTypeText() override;
  FreeTypeText(const FreeTypeText&) = delete;
  FreeTypeText& operator=(const FreeTypeText&) = delete;

  // A size of 0 or less selects nothing drawable: RenderText then draws nothing. Bold, or a
  // weight_code of 600 to 1000 (the usual 100..1000 weight scale), asks for a bold face; other
  // weight codes, such as the show's 1, leave the weight normal.
  void SelectFont(const std::string& face, int32_t size, int32_t weight_code, bool bold, bool italic,
                  bool underline, double scale) override;
  // (x, y) is the top-left corner of the line: the baseline lies one ascent below y. Rendering
  // stops at the clip's right edge.
  void RenderText(Image& target, const std::string& text, int32_t x, int32_t y, std::uint32_t pixel,
                  const PixelRect& clip) override;
  PixelRect TextExtent(const std::string& text, int32_t x, int32_t y) override;

  // The font file chosen for the selected face; empty when there is none.
  std::string selected_file() const;
  // The selected size in pixels, or 0 when text draws nothing.
  int pixel_size() const;
  // How far the pen moves for `text` in the selected font, in pixels.
  int32_t MeasureWidth(const std::string& text);

 private:
  struct Impl;
  template <typename GlyphFn>
  std::int64_t LayOut(const std::string& text, std::int64_t x, std::int64_t baseline, std::int64_t stop_x,
                      GlyphFn&& glyph);
  PixelRect UnderlineOf(std::int64_t x, std::int64_t baseline, std::int64_t pen) const;
  std::unique_ptr<Impl> impl_;
};

// Points at 96 dpi, enlarged `scale` times, to pixels, clamped to the range above; 0 for a size
// of 0 or less.
int PixelSizeForPoints(int32_t points, double scale = 1.0);

}  // namespace lumivane

// Text as solid blocks, for the engines' tests: enough to follow text through scaling and
// changed rectangles without a real font.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "engines/image.h"
#include "engines/services.h"

namespace lumivane::test_support {

// Draws each character as a solid block a quarter of the font size wide and the size high, at
// the scaled size, and reports that extent: enough to follow text through changed rectangles.
struct BlockText : TextRasterizer {
  int size = 0;
  void SelectFont(const std::string&, int32_t points, int32_t, bool, bool, bool, double scale) override {
    size = int(points * scale);
  }
  PixelRect TextExtent(const std::string& text, int32_t x, int32_t y) override {
    return PixelRect{x, y, int32_t(text.size()) * std::max(size / 4, 1), size};
  }
  void RenderText(Image& target, const std::string& text, int32_t x, int32_t y, std::uint32_t pixel,
                  const PixelRect& clip) override {
    const PixelRect e = TextExtent(text, x, y);
    for (int32_t ty = std::max({e.y, clip.y, 0}); ty < std::min({e.y + e.height, clip.y + clip.height, target.height}); ++ty) {
      for (int32_t tx = std::max({e.x, clip.x, 0}); tx < std::min({e.x + e.width, clip.x + clip.width, target.width}); ++tx) {
        // half-covered blend at the block's edge columns, so partial redraws would show
        const bool edge = tx == e.x || tx == e.x + e.width - 1;
        std::uint32_t& d = target.at(tx, ty);
        d = edge ? ((d >> 1) & 0x7F7F7F) + ((pixel >> 1) & 0x7F7F7F) : pixel;
      }
    }
  }
};

}  // namespace lumivane::test_support

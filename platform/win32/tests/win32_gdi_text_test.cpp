// GDI text drawn into an Image: colour, transparency, clipping and absurd font sizes.
#include "platform/win32/gdi_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace lumivane::win32 {
namespace {

// Tests GdiTextRasterizer by drawing strings into an Image filled with a known background, then
// scanning every pixel with Count. Count tallies the changed pixels, the ones exactly in the text
// colour, and the ones that are no blend of the two, and it records the bounding box of the
// change. Each test selects a font before drawing. pixel_height is compared with PixelsOf, which
// turns points into pixels at the screen's vertical resolution. The clip rectangle passed to
// RenderText is always the whole image.
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kBlue = 0x102040;

// The min fields start high and the max fields at -1, so the first changed pixel sets both. If
// nothing changes they stay that way, and a height taken from them means something only when
// changed is positive.
struct Counts {
  int changed = 0;  // pixels that differ from the background
  int full = 0;     // pixels exactly in the text colour
  int off_colour = 0;  // changed pixels that are not a mix of background and text colour
  int min_x = 1 << 30, max_x = -1, min_y = 1 << 30, max_y = -1;
};

// A pixel between the background and the colour has every channel between the two.
bool IsMix(std::uint32_t p, std::uint32_t bg, std::uint32_t fg) {
  // Only the three low bytes are compared, each with one step of slack either side for rounding.
  // For example, the lowest byte of kBlue is 0x40 and of kYellow is 0x00, so any value from 0 to
  // 0x41 counts as a mix there.
  for (int shift : {0, 8, 16}) {
    const int v = (p >> shift) & 255, a = (bg >> shift) & 255, b = (fg >> shift) & 255;
    if (v < std::min(a, b) - 1 || v > std::max(a, b) + 1) return false;
  }
  return true;
}

Counts Count(const Image& image, std::uint32_t bg, std::uint32_t fg) {
  Counts c;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.at(x, y);
      // A pixel drawn exactly in the background colour is skipped, so it counts as untouched.
      if (p == bg) continue;
      ++c.changed;
      if (p == fg) ++c.full;
      if (!IsMix(p, bg, fg)) ++c.off_colour;
      c.min_x = std::min(c.min_x, x);
      c.max_x = std::max(c.max_x, x);
      c.min_y = std::min(c.min_y, y);
      c.max_y = std::max(c.max_y, y);
    }
  }
  return c;
}

// Points to pixels at the screen's resolution (96 dpi under Wine: 16 points are 21 pixels).
int PixelsOf(int points) {
  // A reported resolution of zero or less falls back to 96. MulDiv rounds, so at 96 dpi 8 points
  // give 8 * 96 / 72 = 10.67, which becomes 11.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return MulDiv(points, dpi > 0 ? dpi : 96, 72);
}

TEST(GdiText, DrawsInTheColourOverAnUntouchedBackground) {
  GdiTextRasterizer text;
  text.SelectFont("Arial", 16, 1, false, false, false, 1.0);
  Image image(800, 600, kBlue);
  text.RenderText(image, "9:05:07 PM", 500, 570, kYellow, PixelRect{0, 0, image.width, image.height});
  const Counts c = Count(image, kBlue, kYellow);
  EXPECT_GT(c.full, 20) << "solid glyph stems in the exact colour";
  EXPECT_EQ(c.off_colour, 0) << "antialiased edges blend the colour into the background";
  EXPECT_GE(c.min_x, 500);
  EXPECT_GE(c.min_y, 570);
  // The right edge is bounded by 160 pixels past the origin, a loose allowance for the ten
  // characters of the string.
  EXPECT_LT(c.max_x, 500 + 16 * 10);
  EXPECT_EQ(text.pixel_height(), PixelsOf(16));
}

TEST(GdiText, SizeFollowsThePointSize) {
  GdiTextRasterizer text;
  int previous_height = 0;
  // Height is measured from the bounding box of the lit pixels, so each larger size must light
  // strictly taller glyphs than the size before it.
  for (int points : {8, 16, 30, 72}) {
    text.SelectFont("Arial", points, 1, false, false, false, 1.0);
    Image image(800, 600, 0);
    text.RenderText(image, "HHH", 10, 10, 0xFFFFFF, PixelRect{0, 0, image.width, image.height});
    const Counts c = Count(image, 0, 0xFFFFFF);
    const int height = c.max_y - c.min_y + 1;
    EXPECT_GT(height, previous_height) << points;
    previous_height = height;
  }
}

TEST(GdiText, AnyLanguageRenders) {
  GdiTextRasterizer text;
  text.SelectFont("Arial", 20, 1, false, false, false, 1.0);
  // Only the count of changed pixels is checked for these non-ASCII UTF-8 strings, not which
  // glyphs appear.
  for (const std::string s : {"Gr\xC3\xBC\xC3\x9F" "e", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                              "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xAE"}) {
    Image image(400, 100, 0);
    text.RenderText(image, s, 0, 0, 0xFFFFFF, PixelRect{0, 0, image.width, image.height});
    EXPECT_GT(Count(image, 0, 0xFFFFFF).changed, 30) << s;
  }
}

TEST(GdiText, ClipsAtEveryEdgeAndIgnoresEmptyInput) {
  GdiTextRasterizer text;
  text.SelectFont("Arial", 20, 1, false, false, false, 1.0);
  struct Case {
    int x, y;
    bool visible;
  };
  // The visible cases push the text partly past each of the four edges. The rest place it far
  // outside, including the extreme int values, and the image must show no change at all.
  const Case cases[] = {{-15, 5, true}, {180, 5, true}, {5, -10, true}, {5, 90, true},
                        {-5000, 5, false}, {5, 5000, false}, {INT32_MIN, INT32_MIN, false},
                        {INT32_MAX, INT32_MAX, false}, {INT32_MAX - 10, 0, false}};
  for (const Case& c : cases) {
    Image image(200, 100, kBlue);
    text.RenderText(image, "Clip me please", c.x, c.y, kYellow, PixelRect{0, 0, image.width, image.height});
    const Counts counts = Count(image, kBlue, kYellow);
    EXPECT_EQ(counts.changed > 0, c.visible) << c.x << "," << c.y;
    EXPECT_EQ(counts.off_colour, 0);
  }
  // Two inputs are drawn here: an empty string, and a string into an empty Image. Only the first
  // image is inspected; the empty Image only has to come through the call.
  Image image(200, 100, kBlue);
  text.RenderText(image, "", 10, 10, kYellow, PixelRect{0, 0, image.width, image.height});
  Image empty;
  text.RenderText(empty, "text", 0, 0, kYellow, PixelRect{0, 0, empty.width, empty.height});
  EXPECT_EQ(Count(image, kBlue, kYellow).changed, 0);
}

TEST(GdiText, AbsurdSizesAndFacesAreBounded) {
  GdiTextRasterizer text;
  struct Case {
    const char* face;
    int32_t size;
    int expected_points;
  };
  // Sizes are held between 1 and 500 points: zero and negatives give 1, and anything past 500
  // gives 500. An empty, unknown or overlong face name keeps the requested 16 points.
  const Case cases[] = {{"Arial", 0, 1}, {"Arial", -40, 1}, {"Arial", 30000, 500}, {"Arial", INT32_MAX, 500},
                        {"", 16, 16}, {"No Such Face At All", 16, 16},
                        {"An absurdly long face name that goes on and on past any limit", 16, 16}};
  for (const Case& c : cases) {
    // The three true flags are on in every case, so the size bounds must hold with them set as
    // well.
    text.SelectFont(c.face, c.size, 1, true, true, true, 1.0);
    Image image(320, 240, 0);
    text.RenderText(image, "Big", 0, 0, 0xFFFFFF, PixelRect{0, 0, image.width, image.height});
    EXPECT_EQ(text.pixel_height(), PixelsOf(c.expected_points)) << c.face << " " << c.size;
  }
  // A huge text on a small picture is cut to the picture.
  text.SelectFont("Arial", 10, 1, false, false, false, 1.0);
  Image image(64, 16, 0);
  // 100000 characters on a 64 by 16 image; the test asks only that some pixels change.
  text.RenderText(image, std::string(100000, 'W'), 0, 0, 0xFFFFFF, PixelRect{0, 0, image.width, image.height});
  EXPECT_GT(Count(image, 0, 0xFFFFFF).changed, 0);
}

}  // namespace
}  // namespace lumivane::win32

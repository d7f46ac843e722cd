/*
 * Tests text drawn with FreeType: the points-to-pixels rule, UTF-8 decoding, and where and how
 * FreeTypeText draws into an Image. Most tests draw onto a plain background and then use Changed
 * to find the box of pixels the text touched. They check its position, its colour blending, its
 * clipping, its underline and extreme input. The final test draws through a SoftwareDisplay at two
 * output sizes and compares how many edge pixels are soft. It checks that larger output gets text
 * rendered at a larger size rather than a blown-up copy.
 */
#include "engines/text_freetype.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "engines/picture.h"
#include "engines/software_display.h"
#include "engines/utf8.h"

namespace lumivane {
namespace {

using ::testing::ElementsAreArray;

// The rule is points * 96 / 72, rounded. 12 pt gives 16 px and 20 pt gives 26.67, so 27. Zero,
// negative and INT32_MIN points give 0. At 450 pt the result is exactly 600 px, and every larger
// size stays at 600.
TEST(PixelSizeForPoints, ConvertsAt96DpiAndClamps) {
  const std::pair<int32_t, int> cases[] = {
      {12, 16}, {15, 20}, {20, 27}, {1, 1}, {0, 0}, {-5, 0}, {INT32_MIN, 0}, {450, 600}, {30000, 600}, {INT32_MAX, 600},
  };
  for (auto [points, pixels] : cases) EXPECT_EQ(PixelSizeForPoints(points), pixels) << points;
}

// Each malformed sequence becomes one replacement character, and decoding resumes at the next
// byte, so a following 'A' survives. The last case is built with an explicit length of 3, so its
// NUL is decoded as an ordinary code point.
TEST(DecodeUtf8, ReplacesEachBadSequence) {
  const std::pair<std::string, std::vector<char32_t>> cases[] = {
      {"Az", {'A', 'z'}},
      {"\xC3\xA9", {0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xFF" "A", {kReplacementChar, 'A'}},            // impossible lead
      {"\x80" "A", {kReplacementChar, 'A'}},            // stray continuation
      {"\xE2\x82" "A", {kReplacementChar, 'A'}},        // cut short, resumes at A
      {"\xE2\x82", {kReplacementChar}},                 // cut short at the end
      {"\xC0\xAF", {kReplacementChar}},                 // overlong '/'
      {"\xED\xA0\x80", {kReplacementChar}},             // surrogate
      {"\xF4\x90\x80\x80", {kReplacementChar}},         // above U+10FFFF
      {std::string("a\0b", 3), {'a', 0, 'b'}},
  };
  for (const auto& [text, want] : cases) EXPECT_THAT(DecodeUtf8(text), ElementsAreArray(want)) << text;
}

// The fields start inverted, with x0 above x1, so an image with no changed pixel is recognisable
// by lit == 0 and an empty span.
struct Box {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
  int lit = 0;
};

// The box around every pixel that differs from `background`.
Box Changed(const Image& img, std::uint32_t background) {
  // Scans every pixel. When none differs, the box keeps its inverted start values.
  Box b;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y) != background) {
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
        ++b.lit;
      }
  return b;
}

// Each test gets a fresh FreeTypeText, so faces, sizes and cached glyphs never carry over from one
// test to the next.
class FreeTypeTextTest : public ::testing::Test {
 protected:
  FreeTypeText text;
};

TEST_F(FreeTypeTextTest, ArialMapsToAMetricCompatibleFace) {
  // The file comes from fontconfig's substitution for the family, so this test depends on the
  // fonts installed on the system. 20 pt resolves to 27 px.
  text.SelectFont("Arial", 20, 1, false, false, false, 1.0);
  EXPECT_NE(text.selected_file().find("LiberationSans"), std::string::npos) << text.selected_file();
  EXPECT_EQ(text.pixel_size(), 27);
  const int regular = text.MeasureWidth("HELLO");
  text.SelectFont("Arial", 20, 1, true, false, false, 1.0);
  EXPECT_NE(text.selected_file().find("Bold"), std::string::npos) << text.selected_file();
  EXPECT_GT(text.MeasureWidth("HELLO"), regular);
}

TEST_F(FreeTypeTextTest, DrawsWhereAskedInTheColourAsked) {
  text.SelectFont("Arial", 20, 1, false, false, false, 1.0);
  Image img(300, 80, 0x000000);
  // Here y is the top of the line, not the baseline. So the first lit row must fall between y and
  // half the 27 px size below it, and the ink must end within a couple of pixels of the line's
  // height.
  text.RenderText(img, "HELLO", 30, 10, 0xFFFF00, PixelRect{0, 0, img.width, img.height});
  const Box b = Changed(img, 0x000000);
  ASSERT_GT(b.lit, 100);
  EXPECT_NEAR(b.x0, 30, 3);
  EXPECT_GE(b.y0, 10) << "the top of the line is at y";
  EXPECT_LE(b.y0, 10 + 27 / 2);
  EXPECT_LE(b.y1, 10 + 27 + 2);
  EXPECT_NEAR(b.x1, 30 + text.MeasureWidth("HELLO"), 4);
  bool full = false;
  for (auto p : img.pixels) {
    // Yellow has equal red and green and no blue. Any partial coverage therefore moves red and
    // green by the same amount over black and leaves blue at 0.
    ASSERT_EQ(p >> 16 & 0xFF, p >> 8 & 0xFF) << "yellow blended over black keeps red == green";
    ASSERT_EQ(p & 0xFF, 0u);
    full = full || p == 0xFFFF00;
  }
  EXPECT_TRUE(full) << "solid stems reach the exact colour";
}

TEST_F(FreeTypeTextTest, BackgroundStaysTransparent) {
  text.SelectFont("Arial", 16, 1, false, false, false, 1.0);
  Image img(200, 40, 0x0000FF);
  text.RenderText(img, "Lumi 12:00", 5, 5, 0xFFFFFF, PixelRect{0, 0, img.width, img.height});
  const Box b = Changed(img, 0x0000FF);
  ASSERT_GT(b.lit, 0);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const std::uint32_t p = img.at(x, y);
      // Both colours have blue at 255, and (255 * (255 - c) + 255 * c + 127) / 255 = 255 for every
      // coverage c.
      ASSERT_EQ(p & 0xFF, 0xFFu) << "white over blue never darkens the blue";
      // Outside the changed box every pixel must still be exactly the background.
      if (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1) {
        ASSERT_EQ(p, 0x0000FFu);
      }
    }
}

TEST_F(FreeTypeTextTest, UnderlineRunsUnderTheText) {
  text.SelectFont("Arial", 20, 1, false, false, true, 1.0);
  Image img(300, 60, 0);
  // The glyphs of "i i i" leave most columns bare. A row lit across nearly the whole measured
  // width can therefore only be the underline; one pixel of slack allows for rounding at its ends.
  text.RenderText(img, "i i i", 10, 5, 0xFFFFFF, PixelRect{0, 0, img.width, img.height});
  const int width = text.MeasureWidth("i i i");
  bool found = false;
  for (int y = 0; y < img.height && !found; ++y) {
    int run = 0;
    for (int x = 10; x < 10 + width; ++x) run += img.at(x, y) == 0xFFFFFF;
    found = run >= width - 1;
  }
  EXPECT_TRUE(found) << "a solid line as wide as the text";
}

TEST_F(FreeTypeTextTest, AbsurdInputIsSafe) {
  struct Case {
    int32_t size;
    int32_t x, y;
    std::string text;
    bool draws;
  };
  // A line of 200000 glyphs exercises layout stopping once the pen passes the clip.
  const std::string long_text(200000, 'W');
  // Size 30000 clamps to 600 px and is drawn underlined, so ink still lands in the image from 150
  // px above it. Positions at the int32 extremes must neither overflow nor draw. Starting at
  // INT32_MIN with the long line, the 64-bit pen must not reach the image.
  const Case cases[] = {
      {0, 10, 10, "zero", false},
      {-12, 10, 10, "negative", false},
      {INT32_MIN, 10, 10, "min", false},
      {30000, 0, -150, "Huge", true},  // 600 px: the cap height starts far below y
      {INT32_MAX, 0, -150, "Huge", true},
      {20, INT32_MAX, INT32_MAX, "far", false},
      {20, INT32_MIN, INT32_MIN, "far", false},
      {20, INT32_MIN, 10, long_text, false},
      {20, -5, -8, "clipped", true},
      {20, 0, 10, long_text, true},
      {20, 0, 10, "\xFF\xFE\xC0 bad \xE2\x82", true},
      {20, 0, 10, "", false},
  };
  for (const auto& c : cases) {
    // The underline is turned on only for the 30000 case.
    text.SelectFont("Arial", c.size, 1, false, false, c.size == 30000, 1.0);
    Image img(120, 50, 0);
    text.RenderText(img, c.text, c.x, c.y, 0xFFFFFF, PixelRect{0, 0, img.width, img.height});
    EXPECT_EQ(Changed(img, 0).lit > 0, c.draws) << c.size << " at " << c.x << "," << c.y;
  }
  Image empty;
  // A default Image has no pixels, and RenderText returns before touching it.
  text.RenderText(empty, "x", 0, 0, 0xFFFFFF, PixelRect{0, 0, empty.width, empty.height});  // no target, no crash
}

TEST_F(FreeTypeTextTest, UnknownFaceFallsBack) {
  // fontconfig answers with its best match for any family, so a made-up name still yields a file
  // and visible text.
  text.SelectFont("No Such Face Lumivane", 20, 1, false, false, false, 1.0);
  EXPECT_FALSE(text.selected_file().empty());
  Image img(100, 40, 0);
  text.RenderText(img, "Ok", 0, 0, 0xFFFFFF, PixelRect{0, 0, img.width, img.height});
  EXPECT_GT(Changed(img, 0).lit, 0);
}

TEST(FreeTypeTextNoFont, DrawsNothingBeforeAFontIsSelected) {
  // Without SelectFont there is no face: RenderText returns early and pixel_size() reports 0.
  FreeTypeText text;
  Image img(50, 20, 0);
  text.RenderText(img, "x", 0, 0, 0xFFFFFF, PixelRect{0, 0, img.width, img.height});
  EXPECT_EQ(Changed(img, 0).lit, 0);
  EXPECT_EQ(text.pixel_size(), 0);
}

// ---- text at the output's scale ----

struct NoClock : Clock {
  std::uint32_t NowMs() override { return 0; }
};
struct NoFiles : FileSource {
  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string&) override { return std::nullopt; }
};
struct LastPicture : Presenter {
  Image last;
  // Copies each presented picture, so after Flip the test holds the last frame.
  void Present(const Image& picture, const std::vector<PixelRect>&) override { last = picture; }
};

// The share of a text's lit pixels that are partly lit: its soft edge.
double SoftShare(const Image& img) {
  // For white text on black, green equals coverage, so a green value strictly between 0 and 255 is
  // a soft edge pixel. An image with no lit pixel counts as fully soft, 1.0.
  int lit = 0, soft = 0;
  for (std::uint32_t p : img.pixels) {
    const std::uint32_t g = p >> 8 & 0xFF;
    lit += g > 0;
    soft += g > 0 && g < 255;
  }
  return lit ? double(soft) / lit : 1.0;
}

// Draws one string on a 200x40 show presented at out_w x out_h and returns the presented frame.
// When extent is given, a second FreeTypeText with the same font at the display's scale reports
// the string's bounds at the output position of (6, 8).
Image ShowText(int out_w, int out_h, PixelRect* extent = nullptr) {
  NoClock clock;
  NoFiles files;
  LastPicture presenter;
  FreeTypeText text;
  SoftwareDisplay d(clock, files, presenter, &text);
  d.OpenDisplay(200, 40, 16, "");
  d.SetOutputSize(out_w, out_h);
  d.Fill(0);
  d.SelectFont("Arial", 16, 1, false, false, false);
  d.DrawString("Lumivane 12:34 HELLO", 6, 8, MakeRgb(255, 255, 255));
  d.Flip();
  if (extent != nullptr) {
    text.SelectFont("Arial", 16, 1, false, false, false, d.scale());
    *extent = text.TextExtent("Lumivane 12:34 HELLO", int32_t(d.OutputX(6)), int32_t(d.OutputY(8)));
  }
  return presenter.last;
}

// Text on a screen twice the show's size is drawn at twice the size, not enlarged: its edges
// stay as thin as at the show's size, where an enlarged picture's would double.
TEST(ScaledText, StaysSharpWhenTheOutputIsLarger) {
  PixelRect extent;
  const Image one = ShowText(200, 40);
  const Image two = ShowText(400, 80, &extent);
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(two.empty());
  // With the output at twice the show's size on each side, the second box should be twice as wide
  // and twice as tall as the first.
  const Box b1 = Changed(one, 0), b2 = Changed(two, 0);
  ASSERT_GT(b1.lit, 50);
  // twice the size on each side, within a pixel or two of hinting
  EXPECT_NEAR(b2.x1 - b2.x0, 2 * (b1.x1 - b1.x0), 6);
  EXPECT_NEAR(b2.y1 - b2.y0, 2 * (b1.y1 - b1.y0), 4);
  // every lit pixel lies inside the reported extent
  EXPECT_GE(b2.x0, extent.x);
  EXPECT_GE(b2.y0, extent.y);
  EXPECT_LT(b2.x1, extent.x + extent.width);
  EXPECT_LT(b2.y1, extent.y + extent.height);
  // an enlarged copy of the small text, for comparison
  Picture small = MakePicture(one, {});
  // Enlarging the small frame to the large size gives the blurred comparison image.
  Picture enlarged = Scale(small, 400, 80);
  Image blurred(400, 80);
  Composite(blurred, enlarged, 0, 0);
  // Sharp text at twice the size may have at most 15% more soft share than the small text, and
  // must stay under 80% of the enlarged copy's.
  EXPECT_LE(SoftShare(two), SoftShare(one) * 1.15);
  EXPECT_LT(SoftShare(two), SoftShare(blurred) * 0.8);
}

}  // namespace
}  // namespace lumivane

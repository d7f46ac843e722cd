// The file writers and the light-to-pixel step, read back with the engines' decoders.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "assets/bmp_writer.h"
#include "assets/canvas.h"
#include "engines/bmp.h"

namespace lumivane::assets {
namespace {

Image Pattern(int w, int h) {
  Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.at(x, y) = std::uint32_t(x * 40 + 1) << 16 | std::uint32_t(y * 50 + 2) << 8 | std::uint32_t(x + y * 7);
  return image;
}

// Widths 1 to 4 cover every amount of row padding; height 3 shows the bottom-up order.
TEST(Bmp24, RoundTripsEveryRowPadding) {
  for (int w = 1; w <= 4; ++w) {
    SCOPED_TRACE(w);
    const Image image = Pattern(w, 3);
    const auto bytes = BitmapFile24(image);
    const std::size_t stride = (std::size_t(w) * 3 + 3) / 4 * 4;
    EXPECT_EQ(bytes.size(), 54 + stride * 3);
    // The first stored row is the bottom one: blue, green, red of pixel (0, 2).
    EXPECT_EQ(bytes[54], std::uint8_t(image.at(0, 2)));
    EXPECT_EQ(bytes[56], std::uint8_t(image.at(0, 2) >> 16));
    const auto decoded = DecodeBmp(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, w);
    EXPECT_EQ(decoded->pixels, image.pixels);
  }
}

TEST(Bmp24, RefusesImpossibleSizes) {
  EXPECT_THROW(BitmapFile24(Image()), std::invalid_argument);
  Image lying(4, 4);
  lying.pixels.resize(3);
  EXPECT_THROW(BitmapFile24(lying), std::invalid_argument);
}

TEST(Bmp8, RoundTripsThroughThePalette) {
  const std::vector<std::uint32_t> palette = {0x000000, 0xFF8000, 0x10FF20, 0x0000FF};
  const std::vector<std::uint8_t> indices = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1};  // 5 x 2: padded rows
  const auto decoded = DecodeBmp(BitmapFile8(5, 2, indices, palette));
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->pixels.size(), indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(decoded->pixels[i], palette[indices[i]]) << i;
}

TEST(Bmp8, RefusesIndexesBeyondThePalette) {
  EXPECT_THROW(BitmapFile8(2, 1, {0, 2}, {0, 0xFFFFFF}), std::invalid_argument);
  EXPECT_THROW(BitmapFile8(2, 2, {0, 1}, {0, 0xFFFFFF}), std::invalid_argument);
  EXPECT_THROW(BitmapFile8(1, 1, {0}, {}), std::invalid_argument);
}

TEST(Quantise, KeepsFewColoursExactAndManyClose) {
  Image few(16, 16);
  for (int i = 0; i < 256; ++i) few.pixels[i] = i % 5 == 0 ? 0u : std::uint32_t(i * 977 % 200 + 40) << 8 | std::uint32_t(i % 7 * 30);
  const PalettedImage exact = Quantise(few);
  ASSERT_EQ(exact.palette.size(), 256u);
  for (std::size_t i = 0; i < few.pixels.size(); ++i) EXPECT_EQ(exact.palette[exact.indices[i]], few.pixels[i]) << i;

  Image many(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) many.at(x, y) = std::uint32_t(x * 4) << 16 | std::uint32_t(y * 4) << 8 | std::uint32_t((x + y) * 2);
  const PalettedImage approx = Quantise(many);
  for (std::size_t i = 0; i < many.pixels.size(); ++i) {
    const std::uint32_t a = many.pixels[i], b = approx.palette[approx.indices[i]];
    for (int shift : {16, 8, 0}) EXPECT_NEAR(int(a >> shift & 255), int(b >> shift & 255), 24) << i;
  }
}

// Painted cut-outs have light below the snap level made exact black, so their colour key leaves
// no rim; light art keeps its dim pixels (the display adds them), leaving out only what is too
// faint to see; what survives either way keeps its level.
TEST(ToImage, DimPixelsAreSnappedOnlyForCutOuts) {
  struct Case {
    float light;
    bool snap;
    int least_light;
    bool black;
  };
  const Case cases[] = {
      {0.0f, true, 0, true},     {0.02f, true, 0, true},  {0.035f, true, 0, true}, {0.05f, true, 0, false},
      {1.0f, true, 0, false},    {50.0f, true, 0, false}, {0.02f, false, 0, false}, {0.002f, false, 0, false},
      {0.002f, false, 3, true},  {0.02f, false, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.light << " snap " << c.snap << " least " << c.least_light);
    Canvas canvas(1, 1);
    canvas.at(0, 0) = Rgbf{c.light, c.light * 0.5f, 0};
    ToneOptions tone;
    tone.snap_dim_to_black = c.snap;
    tone.least_light = c.least_light;
    const Image out = ToImage(canvas, tone);
    EXPECT_EQ(out.at(0, 0) == 0u, c.black);
    if (!c.black && c.snap) {
      EXPECT_GE(int(out.at(0, 0) >> 16 & 255), kBlackSnap);
    }
  }
}

TEST(ToImage, LevelStepRoundsEveryChannel) {
  Canvas canvas(64, 1);
  for (int x = 0; x < 64; ++x) canvas.at(x, 0) = Rgbf{x / 64.0f, x / 90.0f, x / 200.0f};
  ToneOptions fine, coarse;
  coarse.level_step = 2;
  const Image a = ToImage(canvas, fine), b = ToImage(canvas, coarse);
  for (int x = 0; x < 64; ++x)
    for (int shift : {16, 8, 0}) {
      const int exact = int(a.at(x, 0) >> shift & 255), stepped = int(b.at(x, 0) >> shift & 255);
      EXPECT_TRUE(stepped % 2 == 0 || stepped == 255) << x;
      EXPECT_LE(std::abs(stepped - exact), 1) << x;
    }
}

TEST(ToImage, EdgeFadeBlackensTheBorder) {
  Canvas canvas(9, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) canvas.at(x, y) = Rgbf{5, 5, 5};
  ToneOptions tone;
  tone.edge_fade = 3;
  const Image out = ToImage(canvas, tone);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(out.at(i, 0), 0u);
    EXPECT_EQ(out.at(0, i), 0u);
    EXPECT_EQ(out.at(i, 8), 0u);
    EXPECT_EQ(out.at(8, i), 0u);
  }
  EXPECT_EQ(out.at(4, 4), 0xFFFFFFu);
}

float TotalLight(const Canvas& c) {
  float sum = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) sum += c.at(x, y).r;
  return sum;
}

// Drawn at scale k, every primitive lays down k * k times its 1x light, centred on the same
// logical point: a point of light (splat at 1x), a spot, a streak, a halo, and cells.
TEST(ScaledCanvas, PrimitivesKeepTheirLightAndPlace) {
  using Draw = void (*)(Canvas&);
  struct Case {
    const char* what;
    Draw draw;
  };
  const Case cases[] = {
      {"point", [](Canvas& c) { AddSpot(c, 10.3f, 9.6f, 0.4f, Rgbf{1, 0, 0}); }},
      {"spot", [](Canvas& c) { AddSpot(c, 10.3f, 9.6f, 1.5f, Rgbf{1, 0, 0}); }},
      {"thin streak", [](Canvas& c) { AddStreak(c, 6, 8, 14.5f, 11, 0.45f, Rgbf{1, 0, 0}, Rgbf{0.5f, 0, 0}); }},
      {"wide streak", [](Canvas& c) { AddStreak(c, 6, 8, 14.5f, 11, 1.2f, Rgbf{1, 0, 0}, Rgbf{1, 0, 0}); }},
      {"halo", [](Canvas& c) { AddHalo(c, 10, 10, 5, Rgbf{1, 0, 0}); }},
      {"cells", [](Canvas& c) { c.FillCells(8, 9, 3, 2, Rgbf{1, 0, 0}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas one(20, 20);
    c.draw(one);
    const float light = TotalLight(one);
    ASSERT_GT(light, 0);
    for (int k : {2, 3}) {
      SCOPED_TRACE(k);
      Canvas big(20, 20, k);
      c.draw(big);
      EXPECT_NEAR(TotalLight(big) / (k * k), light, light * 0.06f);
      // Same centre of light, in logical units.
      double cx1 = 0, cxk = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) cx1 += (x + 0.5) * one.at(x, y).r;
      for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x) cxk += (x + 0.5) / k * big.at(x, y).r;
      EXPECT_NEAR(cxk / TotalLight(big), cx1 / light, 0.15);
    }
  }
}

// A canvas placed at a logical origin draws what lies there: a spot drawn at the same
// logical point lands on the same device pixel of a canvas shifted by whole pixels.
TEST(ScaledCanvas, OriginShiftsTheDrawing) {
  Canvas whole(40, 10, 2), right_half(20, 10, 2, 20, 0);
  AddSpot(whole, 30.5f, 5.5f, 1.0f, Rgbf{1, 1, 1});
  AddSpot(right_half, 30.5f, 5.5f, 1.0f, Rgbf{1, 1, 1});
  for (int y = 0; y < right_half.height(); ++y)
    for (int x = 0; x < right_half.width(); ++x) ASSERT_EQ(right_half.at(x, y).r, whole.at(x + 40, y).r) << x << "," << y;
  EXPECT_EQ(right_half.LogicalX(0), whole.LogicalX(40));
}

}  // namespace
}  // namespace lumivane::assets

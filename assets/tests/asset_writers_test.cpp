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

// Light below the snap level must become exact black, so a black colour key leaves no rim;
// light above it must survive.
TEST(ToImage, SnapsOnlyDimLightToBlack) {
  struct Case {
    float light;
    bool black;
  };
  for (const Case c : {Case{0.0f, true}, Case{0.02f, true}, Case{0.035f, true}, Case{0.05f, false}, Case{1.0f, false}, Case{50.0f, false}}) {
    SCOPED_TRACE(c.light);
    Canvas canvas(1, 1);
    canvas.at(0, 0) = Rgbf{c.light, c.light * 0.5f, 0};
    const Image out = ToImage(canvas, {});
    EXPECT_EQ(out.at(0, 0) == 0u, c.black);
    if (!c.black) {
      EXPECT_GE(int(out.at(0, 0) >> 16 & 255), kBlackSnap);
    }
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

}  // namespace
}  // namespace lumivane::assets

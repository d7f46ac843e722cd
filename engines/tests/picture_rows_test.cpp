// Pictures made a row at a time as their rows are decoded or scaled must be the very pictures the
// whole-picture passes make: the same pixels, the same spans, whatever order the rows come in.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "engines/bitmap_cache.h"
#include "engines/bmp.h"
#include "engines/display_engine.h"
#include "engines/picture.h"
#include "support/bmp_samples.h"
#include "support/memory_files.h"

namespace lumivane {
namespace {

using namespace bmp_samples;

void ExpectSamePicture(const Picture& got, const Picture& want) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  EXPECT_EQ(got.pixels, want.pixels);
  EXPECT_EQ(got.row_first, want.row_first);
  ASSERT_EQ(got.spans.size(), want.spans.size());
  for (std::size_t i = 0; i < want.spans.size(); ++i) {
    EXPECT_EQ(got.spans[i].x, want.spans[i].x) << "span " << i;
    EXPECT_EQ(got.spans[i].length, want.spans[i].length) << "span " << i;
    EXPECT_EQ(got.spans[i].kind, want.spans[i].kind) << "span " << i;
  }
}

// Records what the decoder hands over, checking each row is whole when it comes.
struct RowLog : BmpRows {
  const Image* expected = nullptr;
  bool begun = false;
  std::uint32_t top_left = 0;
  std::vector<int> rows;
  void Begin(int width, int height, std::uint32_t pixel) override {
    EXPECT_FALSE(begun);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(width, expected->width);
    EXPECT_EQ(height, expected->height);
    begun = true;
    top_left = pixel;
  }
  void Row(Image& image, int y) override {
    EXPECT_TRUE(begun);
    rows.push_back(y);
    for (int x = 0; x < image.width; ++x) EXPECT_EQ(image.at(x, y), expected->at(x, y)) << x << "," << y;
  }
};

TEST(DecodeBmpRows, HandsOverEveryRowOnceAndWhole) {
  for (const auto& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    const auto file = Build(c.layout);
    RowLog log;
    log.expected = &c.expected;
    const auto image = DecodeBmp(file.data(), file.size(), kMaxBmpPixels, &log);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(log.begun);
    EXPECT_EQ(log.top_left, c.expected.at(0, 0));
    EXPECT_EQ(std::set<int>(log.rows.begin(), log.rows.end()).size(), log.rows.size()) << "a row came twice";
    EXPECT_EQ(int(log.rows.size()), c.expected.height);
  }
}

// Any part of any variant decodes to those pixels of the whole picture, its rows handed over
// like the whole picture's with the whole picture's top-left pixel; a part outside the picture,
// or of a run-length file, gives nothing.
TEST(DecodeBmpPart, GivesThosePixelsOfTheWholePicture) {
  for (const auto& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    const auto file = Build(c.layout);
    const Image& whole = c.expected;
    const bool run_length = c.layout.compression == 1 || c.layout.compression == 2;
    for (int y0 = 0; y0 < whole.height; ++y0)
      for (int x0 = 0; x0 < whole.width; ++x0)
        for (int w = 1; x0 + w <= whole.width; ++w) {
          const int h = whole.height - y0;
          Image cut(w, h);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) cut.at(x, y) = whole.at(x0 + x, y0 + y);
          RowLog log;
          log.expected = &cut;
          const auto part = DecodeBmpPart(file.data(), file.size(), x0, y0, w, h, &log);
          if (run_length) {
            EXPECT_FALSE(part.has_value());
            continue;
          }
          ASSERT_TRUE(part.has_value()) << x0 << "," << y0 << " " << w << "x" << h;
          EXPECT_EQ(part->pixels, cut.pixels);
          EXPECT_EQ(log.top_left, whole.at(0, 0));
          EXPECT_EQ(int(log.rows.size()), h);
        }
    EXPECT_FALSE(DecodeBmpPart(file.data(), file.size(), 1, 0, whole.width, 1, nullptr).has_value());
    EXPECT_FALSE(DecodeBmpPart(file.data(), file.size(), 0, whole.height, 1, 1, nullptr).has_value());
    EXPECT_FALSE(DecodeBmpPart(file.data(), file.size(), -1, 0, 1, 1, nullptr).has_value());
  }
}

// Every key rule (light, cut out by the top-left colour or by black, opaque) over every variant
// of file: what DecodeFile makes row by row is what decoding first and keying after makes.
TEST(DecodeFile, MakesThePictureTheWholePicturePassesMake) {
  for (const auto& c : DecodeCases()) {
    // the last key cuts out a colour the picture has
    const std::uint32_t second = c.expected.at(c.expected.width - 1, 0);
    const int32_t keys[] = {kKeyBlack, kKeyTopLeft, -7 /* opaque */,
                            MakeRgb(int(second >> 16 & 0xFF), int(second >> 8 & 0xFF), int(second & 0xFF))};
    for (const int32_t key : keys) {
      SCOPED_TRACE(c.name + " key " + std::to_string(key));
      test_support::MemoryFiles files;
      files.Add("p.bmp", Build(c.layout));
      Picture got;
      ASSERT_TRUE(DecodeFile(files, "p.bmp", key, got));
      ExpectSamePicture(got, PictureUnderKey(*DecodeBmp(files.files["p.bmp"]), key));
    }
  }
}

// A keyed picture large enough for long spans, gaps and light rows, on both sides of a word.
Picture Speckled(int width, int height, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Image image(width, height, 0);
  for (auto& p : image.pixels) {
    const std::uint32_t r = rng() % 10;
    p = r < 4 ? 0 : r < 8 ? 0x204060 : 0x808080 + (rng() & 0x3F3F3F);
  }
  return MakePicture(image, {true, 0});
}

TEST(RowSpans, RowsInAnyOrderOrInPartsGiveTheSpansOfTheWholePass) {
  for (const int width : {1, 63, 64, 65, 130}) {
    SCOPED_TRACE("width " + std::to_string(width));
    Picture want = Speckled(width, 9, std::uint32_t(width));
    auto row = [&](int y) { return &want.pixels[std::size_t(y) * std::size_t(width)]; };

    Picture upward = want;
    RowSpans from_bottom(width, want.height);
    for (int y = want.height; y-- > 0;) from_bottom.Add(y, row(y));
    RowSpans::Finish(upward, {&from_bottom});
    ExpectSamePicture(upward, want);

    // two parts, as two threads make them, and a row made again with other pixels then put back
    Picture halves = want;
    RowSpans upper(width, want.height), lower(width, want.height);
    for (int y = 0; y < 4; ++y) upper.Add(y, row(y));
    std::vector<std::uint32_t> other(std::size_t(width), kTransparentPixel);
    lower.Add(6, other.data());
    for (int y = 4; y < want.height; ++y) lower.Add(y, row(y));
    RowSpans::Finish(halves, {&upper, &lower});
    ExpectSamePicture(halves, want);
  }
}

// The part of a picture holding the pixels a region of it scaled reads gives that region exactly,
// enlarged or shrunk; a part that lacks one of those pixels gives nothing rather than another
// picture.
TEST(ScaleRegionOfPart, GivesTheRegionTheWholePictureGives) {
  const struct {
    int source_width, source_height;
    std::int64_t dst_width, dst_height, region_x, region_y;
    int region_width, region_height;
  } cases[] = {
      {134, 80, 120, 72, 96, 0, 24, 72},     // a side piece shrunk, its right end shown
      {134, 80, 161, 96, 0, 0, 30, 96},      // enlarged, its left end
      {134, 80, 161, 96, 40, 10, 50, 60},    // enlarged, a middle part
      {90, 50, 243, 135, 200, 100, 43, 35},  // 2.7 times, the far corner
      {60, 40, 37, 25, 5, 3, 20, 20},        // shrunk by more than a half
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.source_width) + " -> " + std::to_string(c.dst_width) + " at " +
                 std::to_string(c.region_x) + "," + std::to_string(c.region_y));
    const Picture whole = Speckled(c.source_width, c.source_height, 5);
    const Picture want = ScaleRegion(whole, c.dst_width, c.dst_height, c.region_x, c.region_y, c.region_width,
                                     c.region_height);
    const ScaleReads xs = ScaleReadsFor(c.source_width, c.dst_width, c.region_x, c.region_width);
    const ScaleReads ys = ScaleReadsFor(c.source_height, c.dst_height, c.region_y, c.region_height);
    ASSERT_LT(xs.first, xs.end);
    ASSERT_LT(ys.first, ys.end);
    auto part_of = [&](int x0, int y0, int x1, int y1) {
      Picture part;
      part.width = x1 - x0;
      part.height = y1 - y0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) part.pixels.push_back(whole.pixels[std::size_t(y) * std::size_t(whole.width) + std::size_t(x)]);
      BuildSpans(part);
      return ScaleRegionOfPart(part, x0, y0, c.source_width, c.source_height, c.dst_width, c.dst_height, c.region_x,
                               c.region_y, c.region_width, c.region_height);
    };
    ExpectSamePicture(part_of(xs.first, ys.first, xs.end, ys.end), want);
    // one column or row short on any side
    if (xs.first > 0 || xs.end < c.source_width) {
      EXPECT_TRUE(part_of(xs.first + 1, ys.first, xs.end, ys.end).empty());
      EXPECT_TRUE(part_of(xs.first, ys.first, xs.end - 1, ys.end).empty());
    }
    EXPECT_TRUE(part_of(xs.first, ys.first + 1, xs.end, ys.end).empty());
  }
}

}  // namespace
}  // namespace lumivane

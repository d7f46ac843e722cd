// The software display at output sizes other than the show's own: where sprites land, what
// they are drawn from, what is drawn beside them, and composing only what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <tuple>

#include <unistd.h>

#include "engines/bmp.h"
#include "engines/software_display.h"
#include "engines/tests/support/block_text.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using test_support::BlockText;

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kMagenta = 0xFF00FF;
constexpr int32_t kNoKey = -3;  // a negative key but the two codes: opaque

struct FakeClock : Clock {
  std::uint32_t NowMs() override { return 1000; }
};

// Files from memory; reads counted, existence asked without reading.
struct MemoryFiles : FileSource {
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::map<std::string, int> reads;
  void Add(const std::string& path, const Image& image) { files[path] = EncodeBmp24(image); }
  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) override {
    ++reads[path];
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  bool Exists(const std::string& path) override { return files.count(path) != 0; }
};

struct KeepingPresenter : Presenter {
  int presents = 0;
  Image last;
  std::vector<PixelRect> changed;
  void Present(const Image& picture, const std::vector<PixelRect>& rects) override {
    ++presents;
    last = picture;
    changed = rects;
  }
};

class ScaledDisplayTest : public ::testing::Test {
 protected:
  FakeClock clock;
  MemoryFiles files;
  KeepingPresenter presenter;
  BlockText text;
  SoftwareDisplay display{clock, files, presenter, &text};

  // Opaque unless a key is given: the pictures here are about where and when, not keys.
  SpriteId SpriteOf(const std::string& path, int32_t key = kNoKey) {
    SpriteId id = display.CreateSprite();
    display.LoadFrame(id, 1, path, key);
    return id;
  }
  void Place(SpriteId id, int32_t x, int32_t y) {
    display.SetX(id, x);
    display.SetY(id, y);
  }
};

TEST_F(ScaledDisplayTest, SpritesLandOnTheScaledPixelsAndReadBackLogical) {
  // 100 x 75 into 300 x 180: 2.4 output pixels per logical pixel, 30 pixels spare at each side
  files.Add("a", Image(10, 5, kRed));
  files.Add("b", Image(10, 5, kGreen));
  ASSERT_TRUE(display.OpenDisplay(100, 75, 16, ""));
  display.SetOutputSize(300, 180);
  EXPECT_DOUBLE_EQ(display.scale(), 2.4);
  EXPECT_DOUBLE_EQ(display.origin_x(), 30);
  EXPECT_DOUBLE_EQ(display.origin_y(), 0);
  const SpriteId a = SpriteOf("a"), b = SpriteOf("b"), c = SpriteOf("a");
  Place(a, 7, 3);
  Place(b, 17, 3);  // a's right neighbour: shares its edge
  Place(c, -8, 40);  // past the logical left side, into the spare area
  display.SetWidth(c, 5);
  display.Fill(MakeRgb(0, 0, 255));
  for (SpriteId id : {a, b, c}) display.Draw(id);
  display.Flip();
  ASSERT_EQ(presenter.last.width, 300);
  ASSERT_EQ(presenter.last.height, 180);
  // logical x 7..17 -> 30 + 16.8 .. 30 + 40.8 -> 47..71; 17..27 -> 71..95; y 3..8 -> 7.2..19.2 -> 7..19;
  // c: x -8..-3 -> 10.8..22.8 -> 11..23, y 40..45 -> 96..108
  for (int y = 0; y < 180; ++y) {
    for (int x = 0; x < 300; ++x) {
      std::uint32_t want = kBlue;
      if (y >= 7 && y < 19 && x >= 47 && x < 71) want = kRed;
      if (y >= 7 && y < 19 && x >= 71 && x < 95) want = kGreen;
      if (y >= 96 && y < 108 && x >= 11 && x < 23) want = kRed;
      ASSERT_EQ(presenter.last.at(x, y), want) << x << "," << y;
    }
  }
  EXPECT_EQ(display.GetWidth(a), 10);
  EXPECT_EQ(display.GetHeight(a), 5);
  EXPECT_EQ(display.GetWidth(c), 5);
  EXPECT_EQ(display.GetY(c), 40);
}

// The scale a host works out before any display exists is the one the display takes.
TEST_F(ScaledDisplayTest, ScaleForIsTheScaleTheDisplayTakes) {
  const struct {
    int w, h;
    double scale;
  } cases[] = {{100, 75, 1.0}, {300, 180, 2.4}, {200, 300, 2.0}, {50, 75, 0.5}, {101, 75, 1.0}};
  ASSERT_TRUE(display.OpenDisplay(100, 75, 16, ""));
  for (const auto& c : cases) {
    display.SetOutputSize(c.w, c.h);
    EXPECT_DOUBLE_EQ(SoftwareDisplay::ScaleFor(c.w, c.h, 100, 75), c.scale) << c.w << " x " << c.h;
    EXPECT_DOUBLE_EQ(display.scale(), c.scale) << c.w << " x " << c.h;
  }
}

// A back buffer made ahead is taken over when it has the size wanted, and let go when not.
TEST_F(ScaledDisplayTest, AnOfferedBackBufferOfTheRightSizeIsUsed) {
  for (const auto& [w, h, used] : {std::tuple{300, 180, true}, {180, 300, false}, {0, 0, false}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    SoftwareDisplay d(clock, files, presenter, nullptr);
    d.SetOutputSize(300, 180);
    Image offered(w, h, 0);
    const std::uint32_t* pixels = offered.pixels.data();
    d.OfferBackBuffer(std::move(offered));
    ASSERT_TRUE(d.OpenDisplay(100, 75, 16, ""));
    ASSERT_EQ(d.back_buffer().width, 300);
    ASSERT_EQ(d.back_buffer().height, 180);
    EXPECT_EQ(d.back_buffer().pixels.data() == pixels, used);
    EXPECT_TRUE(std::all_of(d.back_buffer().pixels.begin(), d.back_buffer().pixels.end(),
                            [](std::uint32_t p) { return p == 0; }));
  }
}

TEST_F(ScaledDisplayTest, OutputSizesOutsideTheLimitsAreIgnored) {
  ASSERT_TRUE(display.OpenDisplay(100, 75, 16, ""));
  display.SetOutputSize(200, 150);
  for (auto [w, h] : {std::pair{0, 150}, std::pair{-1, -1}, std::pair{200, SoftwareDisplay::kMaxDisplaySide + 1}}) {
    display.SetOutputSize(w, h);
    EXPECT_EQ(display.back_buffer().width, 200);
    EXPECT_EQ(display.back_buffer().height, 150);
  }
  display.SetOutputSize(0, 0);  // back to the logical size
  EXPECT_EQ(display.back_buffer().width, 100);
  EXPECT_DOUBLE_EQ(display.scale(), 1.0);
}

TEST_F(ScaledDisplayTest, AKeyedSpriteLeavesNoFringeOfItsKeyColour) {
  // a white disc on magenta, magenta keyed, over a blue fill at 2.4 times
  Image art(12, 12, kMagenta);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if ((x - 5.5) * (x - 5.5) + (y - 5.5) * (y - 5.5) < 20) art.at(x, y) = kWhite;
  files.Add("disc", art);
  ASSERT_TRUE(display.OpenDisplay(40, 30, 16, ""));
  display.SetOutputSize(96, 72);
  const SpriteId id = SpriteOf("disc", int32_t(MakeRgb(255, 0, 255)));
  Place(id, 13, 9);
  display.Fill(MakeRgb(0, 0, 255));
  display.Draw(id);
  display.Flip();
  int blended = 0;
  for (std::uint32_t p : presenter.last.pixels) {
    const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    // every pixel lies between the disc's white and the fill's blue: red equals green
    ASSERT_LE(std::abs(r - g), 1) << std::hex << p;
    ASSERT_GE(b, 254) << std::hex << p;
    blended += r > 0 && r < 255;
  }
  EXPECT_GT(blended, 0) << "the edge is smoothed, not cut";
}

// A few frames of sprites moving, growing and changing frame over a patterned background, and
// text changing: the picture composed in changed rectangles only must equal the one composed
// whole, and only the changed rectangles may differ from the picture before.
TEST_F(ScaledDisplayTest, ChangedRectanglesLeaveNoStalePixels) {
  Image sky(50, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) sky.at(x, y) = std::uint32_t(x * 5) << 16 | std::uint32_t(y * 6) << 8 | 0x40;
  files.Add("sky", sky);
  // a spark of light with a dim glow round it (light adds where sparks cross), and a keyed
  // cut-out: a disc on magenta
  Image spark(7, 5, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool core = y >= 1 && y < 4 && x >= 1 && x < 6;
      spark.at(x, y) = core ? 0xFFC040 - std::uint32_t(x * 0x100) : std::uint32_t(1 + x + y) * 0x010101;
    }
  spark.at(0, 0) = 0;
  files.Add("spark", spark);
  Image disc(3, 3, 0x80FF80);
  disc.at(0, 0) = disc.at(2, 0) = disc.at(0, 2) = disc.at(2, 2) = 0xFF00FF;
  files.Add("spark2", disc);

  FakeClock clock2;
  KeepingPresenter whole;
  BlockText text2;
  SoftwareDisplay reference(clock2, files, whole, &text2);
  for (SoftwareDisplay* d : {&display, &reference}) {
    ASSERT_TRUE(d->OpenDisplay(50, 40, 16, ""));
    d->SetOutputSize(137, 97);  // 2.425 times, the logical area 0.25 px off the pixel grid
  }
  std::mt19937 rng(5);
  struct Mover {
    int x, y, w, h, frame;
  };
  std::vector<Mover> movers = {{5, 5, 7, 5, 1}, {20, 12, 7, 5, 2}, {30, 25, 10, 8, 1}, {-3, 30, 7, 5, 2}};
  std::vector<std::vector<SpriteId>> ids(2);
  for (int which = 0; which < 2; ++which) {
    SoftwareDisplay& d = which == 0 ? display : reference;
    ids[which].push_back(d.CreateSprite());
    d.LoadFrame(ids[which][0], 1, "sky", -3);
    for (std::size_t i = 0; i < movers.size(); ++i) {
      const SpriteId id = d.CreateSprite();
      d.LoadFrame(id, 1, "spark", kKeyTopLeft);
      d.LoadFrame(id, 2, "spark2", kKeyTopLeft);
      ids[which].push_back(id);
    }
  }
  Image before;
  for (int frame = 0; frame < 12; ++frame) {
    for (int which = 0; which < 2; ++which) {
      SoftwareDisplay& d = which == 0 ? display : reference;
      d.Fill(0);
      d.Draw(ids[which][0]);
      for (std::size_t i = 0; i < movers.size(); ++i) {
        const Mover& m = movers[i];
        const SpriteId id = ids[which][i + 1];
        d.SetX(id, m.x);
        d.SetY(id, m.y);
        d.SetWidth(id, m.w);
        d.SetHeight(id, m.h);
        d.SetFrame(id, m.frame);
        d.Draw(id);
      }
      d.SelectFont("Arial", 8, 1, false, false, false);
      d.DrawString(frame % 3 == 0 ? "12:00" : "12:01:59", 3 + frame % 2, 30, MakeRgb(255, 255, 0));
      if (which == 1) d.Invalidate();
      d.Flip();
    }
    ASSERT_EQ(presenter.last.pixels, whole.last.pixels) << "frame " << frame;
    if (frame > 0) {
      // outside the changed rectangles the picture is the one before
      Image outside = presenter.last;
      for (const PixelRect& r : presenter.changed) {
        ASSERT_GE(r.x, 0);
        ASSERT_GE(r.y, 0);
        ASSERT_LE(r.x + r.width, outside.width);
        ASSERT_LE(r.y + r.height, outside.height);
        for (int y = r.y; y < r.y + r.height; ++y)
          for (int x = r.x; x < r.x + r.width; ++x) outside.at(x, y) = before.at(x, y);
      }
      ASSERT_EQ(outside.pixels, before.pixels) << "frame " << frame;
      for (std::size_t i = 0; i < presenter.changed.size(); ++i)
        for (std::size_t j = i + 1; j < presenter.changed.size(); ++j) {
          const PixelRect &a = presenter.changed[i], &b = presenter.changed[j];
          EXPECT_FALSE(a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height);
        }
    }
    before = presenter.last;
    for (Mover& m : movers) {
      m.x += int(rng() % 5) - 2;
      m.y += int(rng() % 3) - 1;
      if (rng() % 3 == 0) m.w += 1;
      if (rng() % 4 == 0) m.frame = 3 - m.frame;
    }
    if (frame % 4 == 3) movers.pop_back(), movers.insert(movers.begin(), Mover{10, 10, 7, 5, 1});
  }
  EXPECT_GT(display.stats().frames_partial, 5u);
  EXPECT_LT(display.stats().pixels_composed, reference.stats().pixels_composed / 2);
}

TEST_F(ScaledDisplayTest, AnUnchangedSpriteMovingFarIsRedrawnInBothPlaces) {
  files.Add("a", Image(4, 4, kRed));
  ASSERT_TRUE(display.OpenDisplay(40, 30, 16, ""));
  display.SetOutputSize(80, 60);
  const SpriteId id = SpriteOf("a");
  for (int x : {2, 30, 30}) {
    Place(id, x, 2);
    display.Fill(MakeRgb(0, 0, 255));
    display.Draw(id);
    display.Flip();
  }
  EXPECT_EQ(presenter.presents, 2) << "the repeat is not presented";
  EXPECT_EQ(presenter.changed, (std::vector<PixelRect>{{60, 4, 8, 8}, {4, 4, 8, 8}}));
  EXPECT_EQ(presenter.last.at(5, 5), kBlue);
  EXPECT_EQ(presenter.last.at(61, 5), kRed);
  // a new fill colour changes everything
  display.Fill(MakeRgb(0, 255, 0));
  display.Draw(id);
  display.Flip();
  EXPECT_EQ(presenter.changed, (std::vector<PixelRect>{{0, 0, 80, 60}}));
  // so does a new output size, or a host asking for the picture, even when the frame repeats
  const int before = presenter.presents;
  display.SetOutputSize(120, 90);
  display.Fill(MakeRgb(0, 255, 0));
  display.Draw(id);
  display.Flip();
  EXPECT_EQ(presenter.presents, before + 1);
  EXPECT_EQ(presenter.changed, (std::vector<PixelRect>{{0, 0, 120, 90}}));
  EXPECT_EQ(presenter.last.at(91, 7), kRed) << "the sprite at the new scale";
  display.Invalidate();
  display.Fill(MakeRgb(0, 255, 0));
  display.Draw(id);
  display.Flip();
  EXPECT_EQ(presenter.presents, before + 2);
  EXPECT_EQ(presenter.changed, (std::vector<PixelRect>{{0, 0, 120, 90}}));
}

TEST(MergeRectsTest, OverlapsMergeAndTheCountIsCapped) {
  struct Case {
    std::vector<PixelRect> in;
    std::size_t most;
    std::vector<PixelRect> out;
  } cases[] = {
      {{{0, 0, 10, 10}, {5, 5, 10, 10}}, 16, {{0, 0, 15, 15}}},
      {{{0, 0, 10, 10}, {10, 0, 10, 10}}, 16, {{0, 0, 10, 10}, {10, 0, 10, 10}}},  // touching: kept apart
      {{{0, 0, 0, 10}, {3, 3, 2, 2}}, 16, {{3, 3, 2, 2}}},                         // empty dropped
      {{{0, 0, 2, 2}, {100, 100, 2, 2}, {4, 0, 2, 2}}, 2, {{0, 0, 6, 2}, {100, 100, 2, 2}}},
      // merging two makes a box that overlaps a third: merged again
      {{{0, 0, 2, 2}, {8, 0, 2, 2}, {4, 0, 2, 8}, {50, 50, 1, 1}}, 3, {{0, 0, 10, 8}, {50, 50, 1, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<PixelRect> got = MergeRects(c.in, c.most);
    auto order = [](const PixelRect& a, const PixelRect& b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); };
    std::sort(got.begin(), got.end(), order);
    EXPECT_EQ(got, c.out);
  }
}

// ---- pictures from files: twins and pieces ----

fs::path FixtureDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("lumivane-scaled-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "2x");
  fs::create_directories(dir / "3x");
  return dir;
}

void WriteBmp(const fs::path& path, const Image& image) {
  const std::vector<std::uint8_t> bytes = EncodeBmp24(image);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Counts file reads, whole or of a header, on the way to the disk.
struct CountingFiles : StdFileSource {
  std::map<std::string, int> reads;
  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) override {
    ++reads[Name(path)];
    return StdFileSource::ReadAll(path);
  }
  std::optional<std::vector<std::uint8_t>> ReadStart(const std::string& path, std::size_t most,
                                                     std::uint64_t& size) override {
    ++reads[Name(path)];
    return StdFileSource::ReadStart(path, most, size);
  }
  static std::string Name(const std::string& path) {
    return fs::path(path).lexically_normal().lexically_relative(fs::temp_directory_path().lexically_normal()).string();
  }
};

TEST(ScaledArtTest, ExistsTellsFilesFromFoldersAndMissingPaths) {
  const fs::path dir = FixtureDir("exists");
  WriteBmp(dir / "a.bmp", Image(1, 1));
  std::ofstream(dir / "empty.bmp").close();
  StdFileSource files;
  const std::pair<fs::path, bool> cases[] = {
      {dir / "a.bmp", true}, {dir / "empty.bmp", true}, {dir / "2x", false}, {dir / "missing.bmp", false}, {"", false}};
  for (const auto& [path, exists] : cases) EXPECT_EQ(files.Exists(path.string()), exists) << path;
  fs::remove_all(dir);
}

TEST(ScaledArtTest, TwinsAreChosenForTheScale) {
  const fs::path dir = FixtureDir("twins");
  // "all" has both twins; "two" only the 2x one; "none" none. 1x red, 2x green, 3x blue.
  for (const char* name : {"all.bmp", "two.bmp", "none.bmp"}) WriteBmp(dir / name, Image(4, 4, kRed));
  WriteBmp(dir / "2x" / "all.bmp", Image(8, 8, kGreen));
  WriteBmp(dir / "3x" / "all.bmp", Image(12, 12, kBlue));
  WriteBmp(dir / "2x" / "two.bmp", Image(8, 8, kGreen));
  struct Case {
    int output;  // the output is output x output; the logical display 8 x 8
    std::uint32_t all, two, none;
  } cases[] = {
      {8, kRed, kRed, kRed},       // 1
      {10, kRed, kRed, kRed},      // 1.25: the 1x file still serves
      {12, kGreen, kGreen, kRed},  // 1.5: 2x
      {20, kGreen, kGreen, kRed},  // 2.5: 2x reaches
      {21, kBlue, kGreen, kRed},   // 2.625: 3x; where there is none, the largest there is
      {40, kBlue, kGreen, kRed},   // 5: none big enough: the largest
  };
  for (const Case& c : cases) {
    FakeClock clock;
    CountingFiles files;
    KeepingPresenter presenter;
    SoftwareDisplay d(clock, files, presenter, nullptr);
    ASSERT_TRUE(d.OpenDisplay(8, 8, 16, ""));
    d.SetOutputSize(c.output, c.output);
    std::vector<SpriteId> ids;
    for (const char* name : {"all.bmp", "two.bmp", "none.bmp"}) {
      ids.push_back(d.CreateSprite());
      d.LoadFrame(ids.back(), 1, (dir / name).string(), -3);
    }
    d.SetX(ids[1], 4);
    d.SetY(ids[2], 4);
    // sizes come from the 1x file, and nothing larger is read before it is drawn
    for (SpriteId id : ids) EXPECT_EQ(d.GetWidth(id), 4);
    EXPECT_EQ(files.reads.size(), 3u) << c.output;
    d.Fill(0);
    for (SpriteId id : ids) d.Draw(id);
    d.Flip();
    const double s = c.output / 8.0;
    auto at = [&](int lx, int ly) { return presenter.last.at(int(lx * s + 1), int(ly * s + 1)); };
    EXPECT_EQ(at(0, 0), c.all) << c.output;
    EXPECT_EQ(at(4, 0), c.two) << c.output;
    EXPECT_EQ(at(0, 4), c.none) << c.output;
    // only the twin used is read
    const fs::path name = dir.filename();
    EXPECT_EQ(files.reads.count((name / "3x" / "all.bmp").string()), c.all == kBlue ? 1u : 0u) << c.output;
    EXPECT_EQ(files.reads.count((name / "2x" / "all.bmp").string()), c.all == kGreen ? 1u : 0u) << c.output;
  }
  fs::remove_all(dir);
}

// On an output that enlarges the show, a sprite drawn smaller than its file is enlarged less:
// the twin is chosen for the size it has on the output, and one drawn no larger than the 1x file
// allows reads no twin at all.
TEST(ScaledArtTest, TwinsAreChosenForTheDrawnSize) {
  const fs::path dir = FixtureDir("drawn");
  WriteBmp(dir / "all.bmp", Image(4, 4, kRed));
  WriteBmp(dir / "2x" / "all.bmp", Image(8, 8, kGreen));
  WriteBmp(dir / "3x" / "all.bmp", Image(12, 12, kBlue));
  struct Case {
    int size;  // drawn size, logical; the output enlarges 3 times
    std::uint32_t colour;
    const char* read;  // the twin read, if any
  } cases[] = {
      {4, kBlue, "3x"},   // 3 times the file
      {2, kGreen, "2x"},  // 1.5 times
      {1, kRed, ""},      // 0.75 times
  };
  for (const Case& c : cases) {
    FakeClock clock;
    CountingFiles files;
    KeepingPresenter presenter;
    SoftwareDisplay d(clock, files, presenter, nullptr);
    ASSERT_TRUE(d.OpenDisplay(8, 8, 16, ""));
    d.SetOutputSize(24, 24);
    const SpriteId id = d.CreateSprite();
    d.LoadFrame(id, 1, (dir / "all.bmp").string(), -3);
    d.SetWidth(id, c.size);
    d.SetHeight(id, c.size);
    d.Fill(0);
    d.Draw(id);
    d.Flip();
    EXPECT_EQ(presenter.last.at(1, 1), c.colour) << c.size;
    const fs::path name = dir.filename();
    for (const char* twin : {"2x", "3x"}) {
      EXPECT_EQ(files.reads.count((name / twin / "all.bmp").string()), std::string(twin) == c.read ? 1u : 0u)
          << c.size << " " << twin;
    }
  }
  fs::remove_all(dir);
}

TEST(ScaledArtTest, PanoramaPiecesFillWideAndTallOutputs) {
  const fs::path dir = FixtureDir("pieces");
  WriteBmp(dir / "bg.bmp", Image(8, 6, kRed));
  WriteBmp(dir / "bg-left.bmp", Image(4, 4, kGreen));
  WriteBmp(dir / "bg-right.bmp", Image(4, 4, kBlue));
  WriteBmp(dir / "bg-below.bmp", Image(8, 3, kWhite));
  struct Case {
    int w, h;
    std::map<std::uint32_t, int> counts;  // pixels of each colour
  } cases[] = {
      {8, 6, {{kRed, 48}}},                                                     // the logical size: no pieces
      {32, 12, {{kRed, 192}, {kGreen, 64}, {kBlue, 64}, {0, 64}}},              // wide: pieces at the sides
      {8, 24, {{kRed, 48}, {kWhite, 24}, {0, 120}}},                            // tall: the piece below
  };
  for (const Case& c : cases) {
    FakeClock clock;
    StdFileSource files;
    KeepingPresenter presenter;
    SoftwareDisplay d(clock, files, presenter, nullptr);
    ASSERT_TRUE(d.OpenDisplay(8, 6, 16, ""));
    d.SetOutputSize(c.w, c.h);
    const SpriteId id = d.CreateSprite();
    d.LoadFrame(id, 1, (dir / "bg.bmp").string(), -3);
    d.Fill(0);
    d.Draw(id);
    d.Flip();
    std::map<std::uint32_t, int> counts;
    for (std::uint32_t p : presenter.last.pixels) ++counts[p];
    EXPECT_EQ(counts, c.counts) << c.w << "x" << c.h;
    EXPECT_EQ(d.GetWidth(id), 8);
  }
  fs::remove_all(dir);
}

TEST_F(ScaledDisplayTest, CachedTwinsAndScaledPicturesStayWithinTheBudget) {
  files.Add("big", Image(300, 300, kRed));
  ASSERT_TRUE(display.OpenDisplay(100, 100, 16, ""));
  const SpriteId id = SpriteOf("big");
  for (int size = 50; size < 1500; size += 37) {
    display.SetWidth(id, size);
    display.SetHeight(id, size / 2);
    display.Fill(0);
    display.Draw(id);
    display.Flip();
    ASSERT_LE(display.cached_bytes(), display.cache_budget() + std::int64_t(size) * size * 4) << size;
  }
  EXPECT_GT(display.cached_bytes(), 0);
}

// The scenery beside the scene is kept while nothing crosses it: pictures coming and going
// elsewhere do not make it be decoded and scaled again (a stall) when something finally does.
TEST_F(ScaledDisplayTest, TheSceneryBesideTheSceneIsKeptWhileNothingCrossesIt) {
  files.Add("bg.bmp", Image(100, 75, kGreen));
  files.Add("bg-right.bmp", Image(100, 75, kBlue));
  ASSERT_TRUE(display.OpenDisplay(100, 75, 16, ""));
  display.SetOutputSize(600, 150);  // scale 2: the scene at x 200 to 400, its right piece beyond
  const SpriteId bg = SpriteOf("bg.bmp");
  const SpriteId spark = display.CreateSprite();
  display.SetWidth(spark, 2);
  display.SetHeight(spark, 2);
  Place(spark, 2, 2);
  auto frame = [&] {
    display.Fill(0);
    display.Draw(bg);
    display.Draw(spark);
    display.Flip();
  };
  // a new picture of 1.4 MB at the left each frame, 40 of them: far more than the budget holds
  for (int i = 0; i < 40; ++i) {
    const std::string name = "spark" + std::to_string(i);
    files.Add(name, Image(600, 600, kWhite));
    display.LoadFrame(spark, 1, name, kNoKey);
    frame();
    ASSERT_LE(display.cached_bytes(), display.cache_budget()) << i;
  }
  ASSERT_EQ(presenter.last.at(500, 100), kBlue);
  const std::uint64_t scales = display.stats().scales;
  const int piece_reads = files.reads["bg-right.bmp"];
  Place(spark, 110, 2);  // over the right piece
  frame();
  EXPECT_EQ(presenter.last.at(500, 100), kBlue);
  EXPECT_EQ(presenter.last.at(421, 5), kWhite);
  EXPECT_EQ(display.stats().scales, scales) << "the right piece was scaled again";
  EXPECT_EQ(files.reads["bg-right.bmp"], piece_reads) << "the right piece was decoded again";
}

// Pictures given up for room are read again when next drawn, and draw as before.
TEST_F(ScaledDisplayTest, PicturesGivenUpForRoomAreDecodedAgain) {
  ASSERT_TRUE(display.OpenDisplay(64, 64, 16, ""));
  std::vector<SpriteId> ids;
  for (int i = 0; i < 12; ++i) {  // 12 files of 4 MB: more than the budget of a small output
    const std::string name = "f" + std::to_string(i);
    files.Add(name, Image(1000, 1000, 0x010203u * std::uint32_t(i + 1)));
    ids.push_back(SpriteOf(name));
  }
  EXPECT_LE(display.cached_bytes(), display.cache_budget());
  EXPECT_EQ(display.GetWidth(ids[0]), 1000) << "the size outlives the pixels";
  const std::uint64_t decoded = display.stats().decodes;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 12; ++i) {
      display.Fill(0);
      display.Draw(ids[std::size_t(i)]);
      display.Flip();
      ASSERT_EQ(presenter.last.at(10, 10), 0x010203u * std::uint32_t(i + 1)) << i;
    }
  }
  EXPECT_GT(display.stats().decodes, decoded);
  EXPECT_LE(display.cached_bytes(), display.cache_budget());
}

}  // namespace
}  // namespace lumivane

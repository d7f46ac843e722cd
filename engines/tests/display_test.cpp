#include "engines/software_display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "engines/bmp.h"
#include "engines/picture.h"
#include "engines/tests/support/memory_files.h"

namespace lumivane {
namespace {

using ::testing::ElementsAre;

struct FakeClock : Clock {
  std::uint32_t now = 1000;
  std::uint32_t NowMs() override { return now; }
};

using test_support::MemoryFiles;

struct RecordingPresenter : Presenter {
  int presents = 0;
  Image last;
  void Present(const Image& picture, const std::vector<PixelRect>& /*changed*/) override {
    ++presents;
    last = picture;
  }
};

struct RecordingText : TextRasterizer {
  std::vector<std::string> calls;
  void SelectFont(const std::string& face, int32_t size, int32_t weight, bool bold, bool italic,
                  bool underline, double /*scale*/) override {
    calls.push_back("font " + face + " " + std::to_string(size) + " " + std::to_string(weight) +
                    (bold ? " b" : "") + (italic ? " i" : "") + (underline ? " u" : ""));
  }
  PixelRect TextExtent(const std::string& text, int32_t x, int32_t y) override {
    return PixelRect{x, y, int32_t(text.size()) * 8, 10};
  }
  void RenderText(Image& target, const std::string& text, int32_t x, int32_t y, std::uint32_t pixel,
                  const PixelRect& /*clip*/) override {
    char colour[16];
    std::snprintf(colour, sizeof colour, "%06X", pixel);
    calls.push_back("text " + text + " " + std::to_string(x) + "," + std::to_string(y) + " " + colour + " on " +
                    std::to_string(target.width) + "x" + std::to_string(target.height));
  }
};

struct Events : DisplayEvents {
  std::vector<std::string> seen;
  void OnFrame() override { seen.push_back("frame"); }
  void OnMouseMove(int32_t b, int32_t s, int32_t x, int32_t y) override { seen.push_back("move " + std::to_string(x)); }
  void OnMouseDown(int32_t b, int32_t s, int32_t x, int32_t y) override { seen.push_back("down " + std::to_string(b)); }
  void OnKeyDown(int32_t k, int32_t s) override { seen.push_back("key " + std::to_string(k)); }
};

Image Pattern(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.at(x, y) = 0x102030u + std::uint32_t(x) * 0x010000 + std::uint32_t(y) * 0x000100;
  return img;
}

constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;
constexpr int32_t kNoKey = -3;  // a negative key but the two codes: opaque

std::uint32_t Channel(std::uint32_t p, int shift) { return p >> shift & 0xFF; }

std::uint32_t Lcg(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// An Image pixel 0x00RRGGBB as the show's colour.
Rgb ShowColour(std::uint32_t pixel) { return MakeRgb(int(pixel >> 16 & 255), int(pixel >> 8 & 255), int(pixel & 255)); }

class DisplayTest : public ::testing::Test {
 protected:
  FakeClock clock;
  MemoryFiles files;
  RecordingPresenter presenter;
  RecordingText text;
  SoftwareDisplay display{clock, files, presenter, &text};

  const Image& screen() const { return display.back_buffer(); }

  // Opaque unless a key is given: the pictures here are about where and when, not keys.
  SpriteId SpriteOf(const std::string& path, int32_t key = kNoKey) {
    SpriteId id = display.CreateSprite();
    display.LoadFrame(id, 1, path, key);
    return id;
  }
};

TEST_F(DisplayTest, OpenDisplayAcceptsSaneSizesOnly) {
  struct Case {
    int32_t w, h, bits;
    bool ok;
  };
  const Case cases[] = {
      {800, 600, 16, true},  {1, 1, 32, true},      {640, 480, 24, true},  {0, 600, 16, false},
      {800, 0, 16, false},   {-800, 600, 16, false}, {800, -600, 16, false}, {SoftwareDisplay::kMaxDisplaySide + 1, 600, 16, false},
      {800, INT32_MAX, 16, false}, {800, 600, 0, false}, {800, 600, 7, false}, {800, 600, -16, false},
  };
  for (const auto& c : cases) {
    SoftwareDisplay d(clock, files, presenter, nullptr);
    EXPECT_EQ(d.OpenDisplay(c.w, c.h, c.bits, ""), c.ok) << c.w << "x" << c.h << "x" << c.bits;
    EXPECT_EQ(d.is_open(), c.ok);
    if (c.ok) {
      EXPECT_EQ(d.back_buffer().width, c.w);
      EXPECT_EQ(d.back_buffer().height, c.h);
    }
  }
  // a failed reopen keeps the open display
  ASSERT_TRUE(display.OpenDisplay(800, 600, 16, ""));
  EXPECT_FALSE(display.OpenDisplay(0, 0, 16, ""));
  EXPECT_EQ(screen().width, 800);
}

TEST_F(DisplayTest, CallsBeforeOpenAreHarmless) {
  files.Add("a.bmp", Pattern(4, 4));
  SpriteId id = SpriteOf("a.bmp");
  display.Fill(kWhite);
  display.Draw(id);
  display.DrawString("x", 0, 0, 0);
  display.Flip();
  EXPECT_EQ(presenter.presents, 0);
  EXPECT_TRUE(screen().empty());
  EXPECT_EQ(display.GetWidth(id), 4);  // sprites themselves work
}

TEST_F(DisplayTest, UnknownSpritesAreHarmless) {
  ASSERT_TRUE(display.OpenDisplay(8, 8, 16, ""));
  files.Add("a.bmp", Pattern(2, 2));
  SpriteId real = SpriteOf("a.bmp");
  for (SpriteId id : {0, -1, real + 1, 1000, INT32_MIN, INT32_MAX}) {
    display.LoadFrame(id, 1, "a.bmp", -1);
    display.SetX(id, 3);
    display.SetY(id, 3);
    display.SetWidth(id, 5);
    display.SetHeight(id, 5);
    display.SetFrameDelay(id, 10);
    display.NextFrame(id);
    display.SetFrame(id, 2);
    display.MoveUp(id, 4);
    display.Draw(id);
    EXPECT_EQ(display.GetWidth(id), 0);
    EXPECT_EQ(display.GetHeight(id), 0);
    EXPECT_EQ(display.GetY(id), 0);
    EXPECT_EQ(display.GetFrame(id), 0);
    EXPECT_FALSE(display.DelayElapsed(id));
  }
  EXPECT_EQ(display.GetWidth(real), 2);
  EXPECT_EQ(display.GetY(real), 0);
}

TEST_F(DisplayTest, FillConvertsShowColours) {
  ASSERT_TRUE(display.OpenDisplay(4, 4, 16, ""));
  const std::pair<Rgb, std::uint32_t> cases[] = {
      {65535, 0xFFFF00},  // yellow
      {MakeRgb(255, 0, 0), 0xFF0000},
      {MakeRgb(0, 0, 255), 0x0000FF},
      {MakeRgb(0x12, 0x34, 0x56), 0x123456},
      {0, 0},
      {-1, 0xFFFFFF},  // stray high bits are ignored
  };
  for (auto [rgb, pixel] : cases) {
    display.Fill(rgb);
    for (auto p : screen().pixels) ASSERT_EQ(p, pixel) << rgb;
  }
}

TEST_F(DisplayTest, FlipHandsThePictureToThePresenter) {
  ASSERT_TRUE(display.OpenDisplay(6, 4, 16, ""));
  files.Add("a.bmp", Pattern(2, 2));
  SpriteId id = SpriteOf("a.bmp");
  display.SetX(id, 1);
  display.SetY(id, 2);
  display.Fill(MakeRgb(0, 0, 255));
  display.Draw(id);
  display.Flip();
  ASSERT_EQ(presenter.presents, 1);
  ASSERT_EQ(presenter.last.width, 6);
  ASSERT_EQ(presenter.last.height, 4);
  EXPECT_EQ(presenter.last.at(0, 0), kBlue);
  EXPECT_EQ(presenter.last.at(1, 2), Pattern(2, 2).at(0, 0));
  EXPECT_EQ(presenter.last.at(2, 3), Pattern(2, 2).at(1, 1));
  EXPECT_EQ(presenter.last.at(3, 3), kBlue);
}

// Where the sprite lands, checked pixel by pixel against a plain model of clipping.
TEST_F(DisplayTest, DrawClipsAtEveryEdge) {
  const int W = 10, H = 8;
  ASSERT_TRUE(display.OpenDisplay(W, H, 16, ""));
  const Image art = Pattern(4, 3);
  files.Add("a.bmp", art);
  SpriteId id = SpriteOf("a.bmp");
  const std::pair<int32_t, int32_t> positions[] = {
      {0, 0},   {3, 2},   {-2, -1}, {8, 6},   {-3, 5},  {7, -2},  {-4, 0},         {10, 0},
      {0, -3},  {0, 8},   {9, 7},   {-3, -2}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {0, INT32_MAX},
      {INT32_MAX - 1, INT32_MAX - 1},
  };
  for (auto [x, y] : positions) {
    display.Fill(kBlack);
    display.SetX(id, x);
    display.SetY(id, y);
    display.Draw(id);
    for (int sy = 0; sy < H; ++sy) {
      for (int sx = 0; sx < W; ++sx) {
        const std::int64_t ax = std::int64_t(sx) - x, ay = std::int64_t(sy) - y;
        const bool inside = ax >= 0 && ay >= 0 && ax < art.width && ay < art.height;
        const std::uint32_t want = inside ? art.at(int(ax), int(ay)) : kBlack;
        ASSERT_EQ(screen().at(sx, sy), want) << "sprite at " << x << "," << y << " pixel " << sx << "," << sy;
      }
    }
  }
}

// What each key does to a row of three pixels over a green fill: a key whose colour is black
// makes light, which adds; any other key colour is cut out of an opaque picture.
TEST_F(DisplayTest, ColourKeysCutOutOrAddLight) {
  ASSERT_TRUE(display.OpenDisplay(3, 1, 16, ""));
  const std::uint32_t bg = 0x00FF00;
  struct Case {
    std::vector<std::uint32_t> art;
    int32_t key;
    std::vector<std::uint32_t> expected;
  };
  const Case cases[] = {
      // top-left red: red is cut out, black and near-black are opaque
      {{kRed, kBlack, 0x010000}, kKeyTopLeft, {bg, kBlack, 0x010000}},
      {{kRed, kBlack, 0x010000}, MakeRgb(1, 0, 0), {kRed, kBlack, bg}},  // an explicit colour
      {{kRed, kBlack, 0x010000}, -7, {kRed, kBlack, 0x010000}},          // no transparency
      // black as the key colour, however named: light
      {{kRed, kBlack, 0x010000}, kKeyBlack, {0xFFFF00, bg, 0x01FF00}},
      {{kBlack, kRed, 0x200010}, kKeyTopLeft, {bg, 0xFFFF00, 0x20FF10}},
      {{kRed, kBlack, 0x010000}, MakeRgb(0, 0, 0), {0xFFFF00, bg, 0x01FF00}},
      // a near-black corner is a colour like any other: cut out, not light
      {{0x000001, kBlack, 0x102030}, kKeyTopLeft, {bg, kBlack, 0x102030}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Image art(3, 1);
    art.pixels.assign(c.art.begin(), c.art.end());
    const std::string name = "k" + std::to_string(i) + ".bmp";
    files.Add(name, art);
    SpriteId id = SpriteOf(name, c.key);
    display.Fill(MakeRgb(0, 255, 0));
    display.Draw(id);
    const std::vector<std::uint32_t> shown(screen().pixels.begin(), screen().pixels.end());
    EXPECT_EQ(shown, c.expected) << "case " << i << " key " << c.key;
  }
}

TEST(FrameLookTest, OnlyABlackKeyColourMakesLight) {
  using K = FrameLook::Kind;
  struct Case {
    int32_t key;
    std::uint32_t top_left;
    FrameLook want;
  };
  const Case cases[] = {
      {kKeyBlack, 0xFFFFFF, {K::kLight, 0}},
      {kKeyTopLeft, 0x000000, {K::kLight, 0}},
      {kKeyTopLeft, 0xFF000000, {K::kLight, 0}},  // only the colour counts
      {MakeRgb(0, 0, 0), 0x123456, {K::kLight, 0}},
      {kKeyTopLeft, 0xFFFFFF, {K::kKeyed, 0xFFFFFF}},
      {kKeyTopLeft, 0x000001, {K::kKeyed, 0x000001}},
      {MakeRgb(255, 0, 128), 0, {K::kKeyed, 0xFF0080}},
      {-3, 0, {K::kOpaque, 0}},
      {INT32_MIN, 0, {K::kOpaque, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameLookFor(c.key, c.top_left), c.want) << "key " << c.key << " corner " << std::hex << c.top_left;
  }
}

// Two dots of light over each other add up, channel by channel, and stop at 255.
TEST_F(DisplayTest, OverlappingLightAddsUpAndSaturates) {
  ASSERT_TRUE(display.OpenDisplay(5, 1, 16, ""));
  struct Case {
    std::uint32_t a, b, under, want;
  };
  const Case cases[] = {
      {0x604020, 0x303030, 0x000000, 0x907050},
      {0xC0C0C0, 0x808080, 0x000000, 0xFFFFFF},
      {0xF01000, 0x20F000, 0x000000, 0xFFFF00},  // each channel on its own, no carry
      {0x101010, 0x101010, 0xF0E0D0, 0xFFFFF0},  // over a lit fill
      {0x000000, 0x000000, 0x405060, 0x405060},  // black adds nothing
  };
  for (const Case& c : cases) {
    // each dot a black-cornered 3 x 1 strip, its light in the middle
    Image a(3, 1, kBlack), b(3, 1, kBlack);
    a.at(1, 0) = c.a;
    b.at(1, 0) = c.b;
    const std::string na = "a" + std::to_string(c.a), nb = "b" + std::to_string(c.b);
    files.Add(na, a);
    files.Add(nb, b);
    SpriteId ia = SpriteOf(na, kKeyTopLeft), ib = SpriteOf(nb, kKeyBlack);
    display.SetX(ia, 1);
    display.SetX(ib, 1);
    display.Fill(ShowColour(c.under));
    display.Draw(ia);
    display.Draw(ib);
    EXPECT_THAT(screen().pixels, ElementsAre(c.under, c.under, c.want, c.under, c.under))
        << std::hex << c.a << " + " << c.b << " over " << c.under;
  }
}

// A glow fading to black, keyed by its black corner, over a bright sky: where it is dim it adds a
// little, nowhere does it darken what is below, and its edge shows no rim, drawn at its size or
// scaled either way.
TEST_F(DisplayTest, ABlackCorneredGlowLeavesNoRim) {
  constexpr int kSize = 21;
  Image glow(kSize, kSize, kBlack);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double d = std::hypot(x - 10.0, y - 10.0);
      const auto v = std::uint32_t(std::lround(255 * std::exp(-d * d / 18.0)));
      glow.at(x, y) = v << 16 | (v * 3 / 4) << 8 | v / 2;  // 1, 2, 3 ... at the fringe
    }
  files.Add("glow", glow);
  const std::uint32_t sky = 0xC08040;
  ASSERT_TRUE(display.OpenDisplay(64, 64, 16, ""));
  SpriteId id = SpriteOf("glow", kKeyTopLeft);
  display.SetX(id, 3);
  display.SetY(id, 3);
  for (int size : {kSize, 9, 55}) {
    SCOPED_TRACE(size);
    display.SetWidth(id, size);
    display.SetHeight(id, size);
    display.Fill(ShowColour(sky));
    display.Draw(id);
    int brighter = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const std::uint32_t p = screen().at(x, y);
        for (int shift : {0, 8, 16}) ASSERT_GE(Channel(p, shift), Channel(sky, shift)) << x << "," << y;
        if (size == kSize && x >= 3 && y >= 3 && x < 3 + kSize && y < 3 + kSize) {
          // at its own size every pixel adds exactly its colour
          const std::uint32_t g = glow.at(x - 3, y - 3);
          std::uint32_t want = 0;
          for (int shift : {0, 8, 16})
            want |= std::min<std::uint32_t>(255, Channel(sky, shift) + Channel(g, shift)) << shift;
          ASSERT_EQ(p, want) << x << "," << y;
        }
        brighter += p != sky;
      }
    EXPECT_GT(brighter, size * size / 3) << "the glow shows, dim parts too";
  }
}

// The sky and town are drawn with black as their key right after a black fill: as light they
// must look exactly as they did as a cut-out, at their own size and scaled.
TEST_F(DisplayTest, ASkylineAsLightOverBlackLooksAsTheCutOutDid) {
  Image town(40, 20, kBlack);
  std::uint32_t state = 11;
  for (int y = 8; y < 20; ++y)
    for (int x = 0; x < 40; ++x) town.at(x, y) = Lcg(state) % 5 == 0 ? kBlack : (0x203040 + Lcg(state) % 0x101010) & 0xFFFFFF;
  files.Add("bg", town);
  const Picture cut_out = MakePicture(town, {true, 0});
  for (auto [w, h] : {std::pair{40, 20}, std::pair{96, 48}, std::pair{23, 11}}) {
    SCOPED_TRACE(w);
    ASSERT_TRUE(display.OpenDisplay(w, h, 16, ""));
    SpriteId id = SpriteOf("bg", kKeyBlack);
    display.SetWidth(id, w);
    display.SetHeight(id, h);
    display.Fill(kBlack);
    display.Draw(id);
    display.Flip();
    Image want(w, h, kBlack);
    Composite(want, Scale(cut_out, w, h), 0, 0);
    EXPECT_EQ(presenter.last.pixels, want.pixels);
  }
}

// A logo on white, keyed by its white corner: painted art, not light. Where it is not white it
// covers the sky completely, black included; where it is white the sky shows.
TEST_F(DisplayTest, AWhiteCorneredLogoStaysKeyedAndOpaque) {
  ASSERT_TRUE(display.OpenDisplay(6, 1, 16, ""));
  Image logo(6, 1);
  logo.pixels = {kWhite, kBlack, 0x102030, kWhite, 0x808080, kRed};
  files.Add("logo", logo);
  SpriteId id = SpriteOf("logo", kKeyTopLeft);
  const std::uint32_t sky = 0x4060A0;
  display.Fill(ShowColour(sky));
  display.Draw(id);
  EXPECT_THAT(screen().pixels, ElementsAre(sky, kBlack, 0x102030u, sky, 0x808080u, kRed));
}

TEST_F(DisplayTest, FramesStepAndWrap) {
  ASSERT_TRUE(display.OpenDisplay(1, 1, 16, ""));
  const std::uint32_t colours[] = {0x110000, 0x220000, 0x330000};
  for (int i = 0; i < 3; ++i) files.Add("f" + std::to_string(i + 1), Image(1, 1, colours[i]));
  SpriteId id = display.CreateSprite();
  EXPECT_EQ(display.GetFrame(id), 1);
  display.NextFrame(id);  // no frames yet: stays on 1
  EXPECT_EQ(display.GetFrame(id), 1);
  for (int f = 1; f <= 3; ++f) display.LoadFrame(id, f, "f" + std::to_string(f), kNoKey);
  std::vector<int> seen;
  std::vector<std::uint32_t> drawn;
  for (int i = 0; i < 4; ++i) {
    display.Draw(id);
    drawn.push_back(screen().at(0, 0));
    display.NextFrame(id);
    seen.push_back(display.GetFrame(id));
  }
  EXPECT_THAT(seen, ElementsAre(2, 3, 1, 2));
  EXPECT_THAT(drawn, ElementsAre(0x110000u, 0x220000u, 0x330000u, 0x110000u));
  display.SetFrame(id, 3);
  EXPECT_EQ(display.GetFrame(id), 3);
  for (int bad : {0, -1, SoftwareDisplay::kMaxFrames + 1, INT32_MAX}) {
    display.SetFrame(id, bad);
    EXPECT_EQ(display.GetFrame(id), 3);
  }
  // a frame beyond those loaded draws nothing and steps on to frame 1
  display.SetFrame(id, 7);
  display.Fill(MakeRgb(0, 0, 255));
  display.Draw(id);
  EXPECT_EQ(screen().at(0, 0), kBlue);
  EXPECT_EQ(display.GetWidth(id), 0);
  display.NextFrame(id);
  EXPECT_EQ(display.GetFrame(id), 1);
  // frame numbers out of range are not loaded and do not grow the frame count
  display.LoadFrame(id, 0, "f1", -2);
  display.LoadFrame(id, SoftwareDisplay::kMaxFrames + 1, "f1", -2);
  display.SetFrame(id, 3);
  display.NextFrame(id);
  EXPECT_EQ(display.GetFrame(id), 1);
}

TEST_F(DisplayTest, DelayRunsOnTheInjectedClock) {
  struct Case {
    std::string name;
    std::uint32_t start;      // clock at the last frame change
    int32_t delay;
    std::uint32_t after;      // milliseconds later
    bool elapsed;
  };
  const Case cases[] = {
      {"just short", 1000, 100, 99, false},
      {"exactly", 1000, 100, 100, true},
      {"later", 1000, 100, 5000, true},
      {"across the 32-bit wrap, short", 0xFFFFFFF0u, 100, 99, false},
      {"across the 32-bit wrap, due", 0xFFFFFFF0u, 100, 100, true},
      {"zero delay", 1000, 0, 0, true},
      {"negative delay", 1000, -5, 0, true},
  };
  for (const auto& c : cases) {
    clock.now = c.start;
    SpriteId id = display.CreateSprite();
    display.SetFrameDelay(id, c.delay);
    display.SetFrame(id, 1);
    clock.now = c.start + c.after;
    EXPECT_EQ(display.DelayElapsed(id), c.elapsed) << c.name;
  }
}

TEST_F(DisplayTest, DelayRestartsAtEachFrameChange) {
  files.Add("f", Image(1, 1, kRed));
  clock.now = 5000;
  SpriteId id = SpriteOf("f");
  display.LoadFrame(id, 2, "f", -2);
  EXPECT_TRUE(display.DelayElapsed(id)) << "no delay set";
  display.SetFrameDelay(id, 125);
  EXPECT_FALSE(display.DelayElapsed(id)) << "counted from creation";
  clock.now += 125;
  ASSERT_TRUE(display.DelayElapsed(id));
  display.NextFrame(id);
  EXPECT_FALSE(display.DelayElapsed(id));
  clock.now += 124;
  EXPECT_FALSE(display.DelayElapsed(id));
  clock.now += 1;
  EXPECT_TRUE(display.DelayElapsed(id));
  EXPECT_TRUE(display.DelayElapsed(id)) << "asking does not restart it";
}

TEST_F(DisplayTest, SharesDecodedBitmapsByPathAndKey) {
  ASSERT_TRUE(display.OpenDisplay(8, 8, 16, ""));
  for (const char* name : {"01trailer.bmp", "02trailer.bmp", "03trailer.bmp"}) files.Add(name, Pattern(3, 6));
  const char* table[] = {"02trailer.bmp", "03trailer.bmp", "01trailer.bmp"};
  std::vector<SpriteId> ids;
  for (int i = 0; i < 189; ++i) ids.push_back(SpriteOf(table[i % 3]));
  EXPECT_EQ(files.reads["01trailer.bmp"], 0) << "nothing is read until a frame is measured or drawn";
  EXPECT_EQ(display.GetWidth(ids[2]), 3);
  EXPECT_EQ(display.GetWidth(ids[5]), 3);
  EXPECT_EQ(files.reads["01trailer.bmp"], 1) << "read once, for its size";
  EXPECT_EQ(display.stats().decodes, 0u) << "pixels are decoded when first drawn";
  auto draw_all = [&] {
    display.Fill(0);
    for (SpriteId id : ids) display.Draw(id);
    display.Flip();
  };
  draw_all();
  EXPECT_EQ(display.stats().decodes, 3u);
  ids.push_back(SpriteOf("01trailer.bmp", kKeyTopLeft));  // another key is another picture
  draw_all();
  EXPECT_EQ(display.stats().decodes, 4u);
  // a missing file is asked for again by the next sprite naming it: it may appear later
  const SpriteId missing = SpriteOf("missing.bmp");
  EXPECT_EQ(display.GetWidth(missing), 0);
  EXPECT_EQ(display.GetWidth(missing), 0);
  EXPECT_EQ(files.reads["missing.bmp"], 1);
  files.Add("missing.bmp", Pattern(5, 2));
  EXPECT_EQ(display.GetWidth(missing), 0) << "a sprite keeps what its frame was when measured";
  EXPECT_EQ(display.GetWidth(SpriteOf("missing.bmp")), 5);
  EXPECT_EQ(files.reads["missing.bmp"], 2);
}

TEST_F(DisplayTest, MissingOrBrokenFramesAreEmpty) {
  ASSERT_TRUE(display.OpenDisplay(4, 4, 16, ""));
  files.files["broken.bmp"] = {'B', 'M', 1, 2, 3};
  // a sound header, but the rows end early: found out before any pixel is wanted
  files.Add("truncated.bmp", Pattern(4, 4));
  files.files["truncated.bmp"].resize(files.files["truncated.bmp"].size() - 5);
  for (const char* path : {"missing.bmp", "broken.bmp", "truncated.bmp", ""}) {
    SpriteId id = SpriteOf(path, kKeyTopLeft);
    EXPECT_NE(id, 0);
    EXPECT_EQ(display.GetWidth(id), 0) << path;
    EXPECT_EQ(display.GetHeight(id), 0) << path;
    display.Fill(MakeRgb(0, 0, 255));
    display.Draw(id);
    display.SetWidth(id, 50);
    display.SetHeight(id, 50);
    display.Draw(id);
    for (auto p : screen().pixels) ASSERT_EQ(p, kBlue) << path;
  }
}

TEST_F(DisplayTest, DrawnSizeDefaultsToTheFrameSize) {
  files.Add("a", Pattern(30, 20));
  files.Add("b", Pattern(5, 7));
  SpriteId id = SpriteOf("a");
  display.LoadFrame(id, 2, "b", -2);
  EXPECT_EQ(display.GetWidth(id), 30);
  EXPECT_EQ(display.GetHeight(id), 20);
  display.NextFrame(id);
  EXPECT_EQ(display.GetWidth(id), 5) << "follows the current frame";
  display.SetWidth(id, 12);
  EXPECT_EQ(display.GetWidth(id), 12);
  EXPECT_EQ(display.GetHeight(id), 7) << "height still natural";
  display.SetHeight(id, -4);
  EXPECT_EQ(display.GetHeight(id), 0);
}

TEST_F(DisplayTest, MoveUpLowersY) {
  SpriteId id = display.CreateSprite();
  display.SetY(id, 400);
  display.MoveUp(id, 16);
  display.MoveUp(id, 32);
  EXPECT_EQ(display.GetY(id), 352);
  display.MoveUp(id, -2);
  EXPECT_EQ(display.GetY(id), 354);
  display.SetY(id, INT32_MIN + 5);
  display.MoveUp(id, 100);
  EXPECT_EQ(display.GetY(id), INT32_MIN) << "saturates rather than wrapping";
}

// ---- scaling ----

Image Checkerboard(int size) {
  Image img(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) img.at(x, y) = ((x + y) & 1) ? kWhite : 0x000001;  // dark, not keyed
  return img;
}

// A white disc on black, black as its key: light, the kind of picture a burst frame is.
Image Disc(int size) {
  Image img(size, size);
  const double r = size * 0.4, c = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) img.at(x, y) = (x - c) * (x - c) + (y - c) * (y - c) <= r * r ? kWhite : kBlack;
  return img;
}

TEST_F(DisplayTest, ShrinkingAveragesInsteadOfAliasing) {
  ASSERT_TRUE(display.OpenDisplay(300, 300, 16, ""));
  files.Add("board", Checkerboard(440));
  SpriteId id = SpriteOf("board", kKeyBlack);
  for (int size : {220, 73, 1}) {
    display.Fill(kBlack);
    display.SetWidth(id, size);
    display.SetHeight(id, size);
    display.Draw(id);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const std::uint32_t g = Channel(screen().at(x, y), 8);
        ASSERT_NEAR(int(g), 128, 3) << "size " << size << " at " << x << "," << y;
      }
    EXPECT_EQ(screen().at(size, 0), kBlack) << "drawn exactly size wide";
  }
}

TEST_F(DisplayTest, LightEdgesScaleWithoutDarkFringes) {
  ASSERT_TRUE(display.OpenDisplay(240, 240, 16, ""));
  files.Add("disc", Disc(260));
  SpriteId id = SpriteOf("disc", kKeyBlack);
  for (int size : {220, 97, 13, 1, 300}) {
    display.Fill(MakeRgb(0, 0, 255));
    display.SetWidth(id, size);
    display.SetHeight(id, size);
    display.Draw(id);
    // white over blue: blue stays full wherever the edge blends; black leaking in would dim it
    std::uint32_t min_blue = 255, max_red = 0;
    for (int y = 0; y < std::min(size, 240); ++y)
      for (int x = 0; x < std::min(size, 240); ++x) {
        const std::uint32_t p = screen().at(x, y);
        min_blue = std::min(min_blue, Channel(p, 0));
        max_red = std::max(max_red, Channel(p, 16));
        ASSERT_EQ(Channel(p, 16), Channel(p, 8)) << "red and green move together";
      }
    EXPECT_GE(min_blue, 254u) << "size " << size;
    EXPECT_GT(max_red, 0u) << "the disc shows at size " << size;
  }
}

TEST_F(DisplayTest, EnlargingIsBilinear) {
  ASSERT_TRUE(display.OpenDisplay(4, 1, 16, ""));
  Image art(2, 1);
  art.pixels = {kRed, kBlue};
  files.Add("two", art);
  SpriteId id = SpriteOf("two", -5);
  display.SetWidth(id, 4);
  display.Draw(id);
  EXPECT_THAT(screen().pixels, ElementsAre(kRed, 0xBF0040u, 0x4000BFu, kBlue));
}

TEST_F(DisplayTest, ScaledPicturesAreReused) {
  ASSERT_TRUE(display.OpenDisplay(300, 300, 16, ""));
  files.Add("burst", Disc(220));
  SpriteId a = SpriteOf("burst", kKeyTopLeft);
  SpriteId b = SpriteOf("burst", kKeyTopLeft);
  display.SetWidth(a, 150), display.SetHeight(a, 151);
  display.SetWidth(b, 60), display.SetHeight(b, 60);
  for (int frame = 0; frame < 5; ++frame) {
    display.Draw(a);
    display.Draw(b);
  }
  EXPECT_EQ(display.stats().scales, 2u) << "held sizes are scaled once";
  display.SetWidth(a, 151);
  display.Draw(a);
  EXPECT_EQ(display.stats().scales, 3u);
  // natural size and sprites wholly off screen scale nothing
  SpriteId c = SpriteOf("burst", kKeyTopLeft);
  display.Draw(c);
  display.SetX(a, -1000);
  display.SetWidth(a, 90);
  display.Draw(a);
  EXPECT_EQ(display.stats().scales, 3u);
}

// Which drawn sizes are scaled again: the cache keeps the recent sizes of each bitmap, by count
// and by pixels.
TEST_F(DisplayTest, ScaledSizesAreKeptWithinBounds) {
  ASSERT_TRUE(display.OpenDisplay(64, 64, 16, ""));
  files.Add("big", Disc(1200));
  // enlarged to a million pixels: only the scaled sizes, not the file, weigh in the cache
  files.Add("small", Disc(40));
  struct Case {
    const char* file;
    const char* name;
    std::vector<std::pair<int, int>> sizes;  // drawn in this order
    std::uint64_t scales;
  };
  const std::vector<std::pair<int, int>> growth = {{6, 6}, {36, 36}, {66, 66}, {96, 96}, {126, 126}, {156, 156}, {150, 151}};
  std::vector<std::pair<int, int>> growth_twice = growth;
  growth_twice.insert(growth_twice.end(), growth.begin(), growth.end());
  std::vector<std::pair<int, int>> nine_then_first;
  for (int i = 1; i <= 9; ++i) nine_then_first.push_back({i, i});
  nine_then_first.push_back({1, 1});
  const Case cases[] = {
      {"big", "a burst's growth, twice: the second comes from the cache", growth_twice, 7},
      {"big", "nine sizes push the first one out", nine_then_first, 10},
      {"small", "three sizes of nearly a million pixels do not all stay", {{1000, 1000}, {1001, 1000}, {1002, 1000}, {1000, 1000}}, 4},
      {"small", "two of them do", {{1000, 1000}, {1001, 1000}, {1000, 1000}, {1001, 1000}}, 2},
  };
  for (const auto& c : cases) {
    SoftwareDisplay d(clock, files, presenter, nullptr);
    // large enough that every size drawn lies wholly on it: only the part on the output is kept
    ASSERT_TRUE(d.OpenDisplay(1024, 1024, 16, ""));
    SpriteId id = d.CreateSprite();
    d.LoadFrame(id, 1, c.file, kKeyBlack);
    for (auto [w, h] : c.sizes) {
      d.SetWidth(id, w);
      d.SetHeight(id, h);
      d.Draw(id);
    }
    EXPECT_EQ(d.stats().scales, c.scales) << c.name;
  }
}

// A scaled picture reaching past the output's edges: only its part on the output is made and
// kept, and that part draws exactly as the same place of the whole picture does.
TEST_F(DisplayTest, OnlyThePartOfAScaledPictureOnTheOutputIsKept) {
  files.Add("p", Pattern(40, 30));
  auto draw = [&](SoftwareDisplay& d, int x, int y) {
    const SpriteId id = d.CreateSprite();
    d.LoadFrame(id, 1, "p", kKeyBlack);
    d.SetX(id, x);
    d.SetY(id, y);
    d.SetWidth(id, 400);
    d.SetHeight(id, 300);
    d.Fill(0);
    d.Draw(id);
    d.Flip();
  };
  SoftwareDisplay whole(clock, files, presenter, nullptr);
  ASSERT_TRUE(whole.OpenDisplay(400, 300, 32, ""));
  draw(whole, 0, 0);
  const Image all = whole.back_buffer();
  const std::pair<int, int> places[] = {{-150, -100}, {-350, -260}, {30, 20}, {-10, 250}};
  for (const auto& [x, y] : places) {
    SoftwareDisplay part(clock, files, presenter, nullptr);
    ASSERT_TRUE(part.OpenDisplay(64, 48, 32, ""));
    draw(part, x, y);
    const Image& shown = part.back_buffer();
    for (int py = 0; py < 48; ++py) {
      for (int px = 0; px < 64; ++px) {
        const int ax = px - x, ay = py - y;
        const bool inside = ax >= 0 && ay >= 0 && ax < 400 && ay < 300;
        ASSERT_EQ(shown.at(px, py), inside ? all.at(ax, ay) : 0u) << x << "," << y << " at " << px << "," << py;
      }
    }
    // the file's pixels and at most a screenful scaled, not the 480 kB of the whole size
    EXPECT_LT(part.cached_bytes(), 2 * (40 * 30 + 64 * 48) * 4) << x << "," << y;
  }
}

TEST_F(DisplayTest, AbsurdDrawnSizesAreBoundedAndClipped) {
  ASSERT_TRUE(display.OpenDisplay(40, 30, 16, ""));
  files.Add("dot", Image(3, 3, 0x336699));
  SpriteId id = SpriteOf("dot", kKeyBlack);
  const std::pair<int32_t, int32_t> positions[] = {{-1000000, -1000000}, {0, 0}, {-7, 5}};
  for (auto [x, y] : positions) {
    display.Fill(kBlack);
    display.SetX(id, x);
    display.SetY(id, y);
    display.SetWidth(id, INT32_MAX);
    display.SetHeight(id, INT32_MAX);
    display.Draw(id);
    for (int sy = std::max(0, y); sy < 30; ++sy)
      for (int sx = std::max(0, x); sx < 40; ++sx) ASSERT_EQ(screen().at(sx, sy), 0x336699u);
  }
  display.Fill(kBlack);
  display.SetWidth(id, 0);
  display.Draw(id);
  EXPECT_EQ(screen().at(0, 0), kBlack) << "zero width draws nothing";
}

TEST_F(DisplayTest, TextGoesThroughTheRasterizer) {
  display.SelectFont("Arial", 16, 1, false, false, false);
  display.DrawString("early", 0, 0, 65535);  // display closed: no drawing
  ASSERT_TRUE(display.OpenDisplay(800, 600, 16, ""));
  display.SelectFont("Arial", 20, 1, true, true, true);
  display.DrawString("9:05:07 PM", 500, 570, 65535);
  display.DrawString("", -3, 0, MakeRgb(255, 255, 255));
  display.Flip();
  // the rasterizer hears of a font when text is drawn in it
  EXPECT_THAT(text.calls, ElementsAre("font Arial 20 1 b i u", "text 9:05:07 PM 500,570 FFFF00 on 800x600",
                                      "text  -3,0 FFFFFF on 800x600"));
  // text drawn before any font in a frame uses the font selected earlier, even one selected
  // while the display was closed
  SoftwareDisplay early(clock, files, presenter, &text);
  early.SelectFont("Arial", 16, 1, false, false, false);
  ASSERT_TRUE(early.OpenDisplay(8, 8, 16, ""));
  text.calls.clear();
  auto frame = [&] {
    early.Fill(0);
    early.DrawString("a", 1, 2, 0);
    early.Flip();
  };
  frame();
  frame();  // unchanged: not drawn again
  EXPECT_THAT(text.calls, ElementsAre("font Arial 16 1", "text a 1,2 000000 on 8x8"));
  // a font chosen before the fill changes the frame's text all the same
  early.SelectFont("Arial", 20, 1, false, false, false);
  frame();
  EXPECT_THAT(text.calls, ElementsAre("font Arial 16 1", "text a 1,2 000000 on 8x8", "font Arial 20 1",
                                      "text a 1,2 000000 on 8x8"));
  SoftwareDisplay without_text(clock, files, presenter, nullptr);
  ASSERT_TRUE(without_text.OpenDisplay(4, 4, 16, ""));
  without_text.SelectFont("Arial", 20, 1, false, false, false);
  without_text.DrawString("x", 0, 0, 0xFFFFFF);
  for (auto p : without_text.back_buffer().pixels) EXPECT_EQ(p, kBlack);
}

TEST_F(DisplayTest, EventHelpersReachTheSink) {
  display.RaiseFrame();  // no sink yet: nothing happens
  Events events;
  display.SetEventSink(&events);
  EXPECT_EQ(display.event_sink(), &events);
  display.RaiseFrame();
  display.RaiseMouseMove(0, 0, 17, 4);
  display.RaiseMouseDown(1, 0, 2, 3);
  display.RaiseKeyDown(32, 0);
  display.SetEventSink(nullptr);
  display.RaiseKeyDown(33, 0);
  EXPECT_THAT(events.seen, ElementsAre("frame", "move 17", "down 1", "key 32"));
  display.SetVisible(false);
  EXPECT_FALSE(display.visible());
}


// ---- lazy fill ----

// Sees the back buffer as it is when text is drawn.
struct PeekingText : TextRasterizer {
  std::vector<std::uint32_t> seen;
  void SelectFont(const std::string&, int32_t, int32_t, bool, bool, bool, double) override {}
  PixelRect TextExtent(const std::string&, int32_t x, int32_t y) override { return PixelRect{x, y, 1, 1}; }
  void RenderText(Image& target, const std::string&, int32_t x, int32_t y, std::uint32_t pixel,
                  const PixelRect& /*clip*/) override {
    seen.push_back(target.at(x, y));
    target.at(x, y) = pixel;
  }
};

TEST_F(DisplayTest, FillShowsWhereverNothingIsDrawnLater) {
  ASSERT_TRUE(display.OpenDisplay(6, 5, 16, ""));
  Image art(3, 2, kRed);
  art.at(1, 0) = kBlue;  // keyed: the fill shows through
  files.Add("a", art);
  SpriteId id = SpriteOf("a", MakeRgb(0, 0, 255));
  display.SetX(id, 2);
  display.SetY(id, 1);
  display.Fill(MakeRgb(0, 0, 255));
  display.Draw(id);
  display.Fill(MakeRgb(255, 255, 255));  // a second fill wins over everything before it
  display.Draw(id);
  display.Flip();
  ASSERT_EQ(presenter.presents, 1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool sprite = x >= 2 && x < 5 && y >= 1 && y < 3 && !(x == 3 && y == 1);
      ASSERT_EQ(presenter.last.at(x, y), sprite ? kRed : kWhite) << x << "," << y;
    }
  // reading the buffer between frames settles an owed fill too
  display.Fill(MakeRgb(0, 0, 255));
  EXPECT_EQ(screen().at(0, 0), kBlue);
  EXPECT_EQ(screen().at(4, 4), kBlue);
  // reopening forgets an owed fill: the new buffer is black
  display.Fill(MakeRgb(255, 0, 0));
  ASSERT_TRUE(display.OpenDisplay(3, 3, 16, ""));
  display.Flip();
  for (auto p : presenter.last.pixels) EXPECT_EQ(p, kBlack);
}

TEST_F(DisplayTest, TextIsDrawnOverTheFill) {
  PeekingText peek;
  SoftwareDisplay d(clock, files, presenter, &peek);
  ASSERT_TRUE(d.OpenDisplay(8, 8, 16, ""));
  d.Fill(MakeRgb(0, 0, 255));
  d.DrawString("x", 5, 6, MakeRgb(255, 255, 255));
  d.Flip();
  EXPECT_THAT(peek.seen, ElementsAre(kBlue));
  EXPECT_EQ(presenter.last.at(5, 6), kWhite) << "the owed fill must not cover the text afterwards";
  EXPECT_EQ(presenter.last.at(0, 0), kBlue);
}

// ---- frames that cannot have changed ----

// One frame of a small show: a fill, a two-frame sprite, a line of text.
struct Scene {
  Rgb fill = MakeRgb(0, 0, 255);
  int32_t frame = 1;
  int32_t x = 2, y = 3;
  int32_t width = 4, height = 3;  // the first frame's own size
  bool drawn = true;
  std::string frame2 = "b";  // the file of the sprite's second frame
  std::string text = "12:00";
  Rgb text_colour = MakeRgb(255, 255, 0);
  int32_t font_size = 16;
};

class UnchangedFrameTest : public DisplayTest {
 protected:
  void SetUp() override {
    files.Add("a", Pattern(4, 3));
    files.Add("b", Image(5, 2, kRed));
    files.Add("c", Image(5, 2, kWhite));
  }
  // Draws `scene` on `d` and flips; `sprite` 0 creates the sprite first.
  SpriteId Show(SoftwareDisplay& d, const Scene& scene, SpriteId sprite = 0) {
    if (sprite == 0) {
      sprite = d.CreateSprite();
      d.LoadFrame(sprite, 1, "a", -5);
    }
    d.LoadFrame(sprite, 2, scene.frame2, -5);
    d.SetFrame(sprite, scene.frame);
    d.SetX(sprite, scene.x);
    d.SetY(sprite, scene.y);
    d.SetWidth(sprite, scene.width);
    d.SetHeight(sprite, scene.height);
    d.Fill(scene.fill);
    if (scene.drawn) d.Draw(sprite);
    d.SelectFont("Arial", scene.font_size, 1, false, false, false);
    d.DrawString(scene.text, 1, 1, scene.text_colour);
    d.Flip();
    return sprite;
  }
};

TEST_F(UnchangedFrameTest, AnUnchangedFrameIsNeitherComposedNorPresented) {
  ASSERT_TRUE(display.OpenDisplay(12, 8, 32, ""));
  const Scene scene;
  SpriteId id = Show(display, scene);
  ASSERT_EQ(presenter.presents, 1);
  const Image first = presenter.last;
  const std::size_t text_calls = text.calls.size();
  // the same file loaded again, the sprite moved while it is not drawn, a sprite wholly off
  // screen: none of these changes a pixel
  Show(display, scene, id);
  display.Draw(display.CreateSprite());
  SpriteId away = SpriteOf("a", -5);
  display.SetX(away, 500);
  Scene same = scene;
  display.Fill(same.fill);  // a second fill hides the off-screen draw and the empty sprite anyway
  display.Draw(away);
  Show(display, same, id);
  EXPECT_EQ(presenter.presents, 1);
  EXPECT_EQ(text.calls.size(), text_calls) << "an unchanged frame draws no text";
  EXPECT_EQ(display.stats().frames_presented, 1u);
  EXPECT_EQ(display.stats().frames_unchanged, 2u);
  EXPECT_EQ(screen().pixels, first.pixels);
  // a frame drawing nothing at all leaves the picture as it is
  display.Flip();
  EXPECT_EQ(presenter.presents, 1);
  EXPECT_EQ(screen().pixels, first.pixels);
  // the host may ask for the picture again
  display.Invalidate();
  Show(display, scene, id);
  EXPECT_EQ(presenter.presents, 2);
  EXPECT_EQ(presenter.last.pixels, first.pixels);
}

TEST_F(UnchangedFrameTest, EveryChangeIsPresentedAsIfComposedAfresh) {
  struct Case {
    const char* name;
    void (*change)(Scene&);
  };
  const Case cases[] = {
      {"sprite frame", [](Scene& s) { s.frame = 2; }},
      {"x", [](Scene& s) { s.x = 3; }},
      {"y", [](Scene& s) { s.y = 2; }},
      {"drawn width", [](Scene& s) { s.width = 6; }},
      {"drawn height", [](Scene& s) { s.height = 5; }},
      {"fill colour", [](Scene& s) { s.fill = MakeRgb(0, 255, 0); }},
      {"no longer drawn", [](Scene& s) { s.drawn = false; }},
      {"text", [](Scene& s) { s.text = "12:01"; }},
      {"text colour", [](Scene& s) { s.text_colour = MakeRgb(255, 255, 1); }},
      {"font size", [](Scene& s) { s.font_size = 17; }},
  };
  for (const auto& c : cases) {
    for (bool reverse : {false, true}) {  // changed to base as well: a sprite drawn again, ...
      Scene before, after;
      c.change(reverse ? before : after);
      RecordingPresenter seen;
      RecordingText calls;
      SoftwareDisplay d(clock, files, seen, &calls);
      ASSERT_TRUE(d.OpenDisplay(12, 8, 32, ""));
      SpriteId id = Show(d, before);
      calls.calls.clear();
      Show(d, after, id);
      EXPECT_EQ(seen.presents, 2) << c.name << (reverse ? " reversed" : "");
      EXPECT_EQ(d.stats().frames_unchanged, 0u) << c.name;
      EXPECT_FALSE(calls.calls.empty()) << c.name << ": the text is drawn again";
      // the picture is the one a fresh display makes of the same frame
      RecordingPresenter fresh_seen;
      SoftwareDisplay fresh(clock, files, fresh_seen, nullptr);
      ASSERT_TRUE(fresh.OpenDisplay(12, 8, 32, ""));
      Show(fresh, after);
      EXPECT_EQ(seen.last.pixels, fresh_seen.last.pixels) << c.name;
    }
  }
}

TEST_F(UnchangedFrameTest, AReloadedFrameIsPresented) {
  ASSERT_TRUE(display.OpenDisplay(12, 8, 32, ""));
  Scene scene;
  scene.frame = 2;
  SpriteId id = Show(display, scene);
  scene.frame2 = "c";
  Show(display, scene, id);
  ASSERT_EQ(presenter.presents, 2);
  EXPECT_EQ(presenter.last.at(2, 3), kWhite);
}

TEST_F(UnchangedFrameTest, FramesWithoutAFillAreAlwaysPresented) {
  // drawing over the last picture can change it even when the drawing is the same: blending twice
  ASSERT_TRUE(display.OpenDisplay(4, 4, 32, ""));
  files.Add("grey", Image(1, 1, 0x808080));
  SpriteId id = SpriteOf("grey");
  display.Draw(id);
  display.Flip();
  display.Draw(id);
  display.Flip();
  EXPECT_EQ(presenter.presents, 2);
  EXPECT_EQ(display.stats().frames_unchanged, 0u);
}

TEST_F(UnchangedFrameTest, TheFirstFrameAfterOpeningIsPresented) {
  ASSERT_TRUE(display.OpenDisplay(12, 8, 32, ""));
  display.Flip();  // nothing drawn: still the new black picture is shown
  EXPECT_EQ(presenter.presents, 1);
  const Scene scene;
  SpriteId id = Show(display, scene);
  ASSERT_EQ(presenter.presents, 2);
  ASSERT_TRUE(display.OpenDisplay(12, 8, 32, ""));
  Show(display, scene, id);
  EXPECT_EQ(presenter.presents, 3);
  EXPECT_EQ(presenter.last.at(2, 3), Pattern(4, 3).at(0, 0));
  ASSERT_TRUE(display.OpenDisplay(12, 8, 32, ""));
  display.Flip();
  EXPECT_EQ(presenter.presents, 4);
  EXPECT_THAT(presenter.last.pixels, ::testing::Each(kBlack));
}

TEST_F(UnchangedFrameTest, ReadingThePictureMidFrameSeesTheDrawingAndKeepsItWhole) {
  ASSERT_TRUE(display.OpenDisplay(12, 8, 32, ""));
  files.Add("dot", Image(1, 1, kWhite));
  SpriteId dot = SpriteOf("dot");
  const Scene scene;
  SpriteId id = 0;
  for (int frame = 0; frame < 2; ++frame) {
    if (id == 0) id = display.CreateSprite(), display.LoadFrame(id, 1, "a", -5);
    display.LoadFrame(id, 2, "b", -5);
    display.SetX(id, scene.x), display.SetY(id, scene.y);
    display.SetX(dot, 11);
    display.Fill(scene.fill);
    display.Draw(id);
    EXPECT_EQ(screen().at(2, 3), Pattern(4, 3).at(0, 0)) << "drawn before Flip, seen at once";
    EXPECT_EQ(screen().at(11, 0), kBlue);
    display.Draw(dot);
    display.Flip();
    // the second, unchanged, frame was half composed by the read: it is finished all the same
    EXPECT_EQ(screen().at(11, 0), kWhite) << frame;
    EXPECT_EQ(screen().pixels, presenter.last.pixels) << frame;
  }
  EXPECT_EQ(presenter.presents, 1);
  EXPECT_EQ(display.stats().frames_unchanged, 1u);
}

// ---- drawing and scaling against plain references ----

// Every kernel path the processor has, each limited in turn; the widest again afterwards.
class KernelPaths {
 public:
  std::vector<Simd> Available() {
    std::vector<Simd> paths;
    for (Simd s : {Simd::kNone, Simd::kSse2, Simd::kAvx2}) {
      LimitSimd(s);
      if (ActiveSimd() == s) paths.push_back(s);
    }
    LimitSimd(Simd::kAvx2);
    return paths;
  }
  ~KernelPaths() { LimitSimd(Simd::kAvx2); }
};

// What a test picture's runs are made of.
enum class Runs {
  kKeyed,  // transparent and opaque
  kAll,    // transparent, opaque, partly transparent and light
  kLight,  // transparent and light
};

// A premultiplied picture whose rows mix runs of every length from 1 to 20 of the kinds `runs`
// names, the way keyed, light and scaled frames do.
Picture MixedPicture(int w, int h, std::uint32_t seed, Runs runs) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(std::size_t(w) * std::size_t(h));
  std::uint32_t state = seed;
  std::size_t i = 0;
  while (i < p.pixels.size()) {
    std::uint32_t kind = Lcg(state) % (runs == Runs::kAll ? 4 : 2);
    if (runs == Runs::kLight && kind == 1) kind = 3;
    const std::size_t run = 1 + Lcg(state) % 20;
    for (std::size_t k = 0; k < run && i < p.pixels.size(); ++k, ++i) {
      const std::uint32_t colour = Lcg(state) & 0xFFFFFF;
      if (kind == 3) {
        p.pixels[i] = kTransparentPixel | colour;  // light
        continue;
      }
      const std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : Lcg(state) % 256;
      p.pixels[i] = PremultipliedPixel(colour, alpha);
    }
  }
  BuildSpans(p);
  return p;
}

// src over dst, each channel dst * T / 255 rounded to nearest, plus the premultiplied colour,
// at most 255.
std::uint32_t ReferenceOver(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t t = src >> 24;
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const std::uint32_t d = dst >> shift & 0xFF;
    out |= std::min<std::uint32_t>(255, (src >> shift & 0xFF) + (2 * d * t + 255) / 510) << shift;
  }
  return out;
}

TEST(PictureTest, SpansListEveryVisiblePixelWithTheCheapestKind) {
  struct Case {
    const char* row;  // . transparent, O opaque, p partly transparent, L light
    std::vector<std::tuple<int, int, SpanKind>> spans;
  };
  const Case cases[] = {
      {"OOOO", {{0, 4, SpanKind::kOpaque}}},
      {"..OO..", {{2, 2, SpanKind::kOpaque}}},
      {"O.O", {{0, 3, SpanKind::kKeyed}}},
      {"O....O", {{0, 6, SpanKind::kKeyed}}},  // a gap of four stays inside
      {"O.....O", {{0, 1, SpanKind::kOpaque}, {6, 1, SpanKind::kOpaque}}},
      {"OpO", {{0, 3, SpanKind::kBlend}}},
      {"p..O", {{0, 4, SpanKind::kBlend}}},
      {"OO...", {{0, 2, SpanKind::kOpaque}}},
      {"....", {}},
      {"LLL", {{0, 3, SpanKind::kLight}}},
      {".L..L", {{1, 4, SpanKind::kLight}}},  // black between light is light too
      {"LpL", {{0, 3, SpanKind::kBlend}}},
      {"LO", {{0, 2, SpanKind::kBlend}}},
      {"L.....O", {{0, 1, SpanKind::kLight}, {6, 1, SpanKind::kOpaque}}},
  };
  for (const auto& c : cases) {
    Picture p;
    p.width = int(std::strlen(c.row));
    p.height = 1;
    for (const char* ch = c.row; *ch != 0; ++ch) {
      p.pixels.push_back(*ch == '.'   ? kTransparentPixel
                         : *ch == 'O' ? 0x123456u
                         : *ch == 'L' ? 0xFF102030u
                                      : PremultipliedPixel(0xFFFFFF, 100));
    }
    BuildSpans(p);
    std::vector<std::tuple<int, int, SpanKind>> got;
    for (const Span& s : p.spans) got.emplace_back(s.x, s.length, s.kind);
    EXPECT_EQ(got, c.spans) << c.row;
    EXPECT_EQ(p.row_first.back(), p.spans.size()) << c.row;
  }
}

// Spans the plain way: pixel by pixel, a gap of up to four transparent pixels kept inside.
std::vector<std::tuple<int, int, int, SpanKind>> ReferenceSpans(const Picture& p) {
  std::vector<std::tuple<int, int, int, SpanKind>> spans;
  for (int y = 0; y < p.height; ++y) {
    auto at = [&](int x) { return p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)]; };
    int x = 0;
    while (x < p.width) {
      if (at(x) == kTransparentPixel) {
        ++x;
        continue;
      }
      int end = x;
      bool gaps = false, partial = false, covering = false;
      while (true) {
        while (end < p.width && at(end) != kTransparentPixel) {
          partial |= (at(end) >> 24) != 0;
          covering |= (at(end) >> 24) != 0xFF;
          ++end;
        }
        int next = end;
        while (next < p.width && at(next) == kTransparentPixel) ++next;
        if (next == p.width || next - end > 4) break;
        gaps = true;
        end = next;
      }
      spans.emplace_back(y, x, end - x,
                         !covering ? SpanKind::kLight
                         : partial ? SpanKind::kBlend
                         : gaps    ? SpanKind::kKeyed
                                   : SpanKind::kOpaque);
      x = end;
    }
  }
  return spans;
}

TEST(PictureTest, SpansMatchThePlainScanOnLongRows) {
  KernelPaths kernels;
  for (int width : {1, 63, 64, 65, 130, 257}) {
    for (Runs runs : {Runs::kKeyed, Runs::kAll, Runs::kLight}) {
      Picture p = MixedPicture(width, 7, std::uint32_t(width), runs);
      const auto want = ReferenceSpans(p);
      for (Simd path : kernels.Available()) {
        LimitSimd(path);
        BuildSpans(p);
        std::vector<std::tuple<int, int, int, SpanKind>> got;
        for (int y = 0; y < p.height; ++y)
          for (std::uint32_t i = p.row_first[std::size_t(y)]; i < p.row_first[std::size_t(y) + 1]; ++i)
            got.emplace_back(y, p.spans[i].x, p.spans[i].length, p.spans[i].kind);
        EXPECT_EQ(got, want) << "width " << width << " runs " << int(runs) << " path " << int(path);
      }
    }
  }
}

// Every span kind, every run length and every clipping, on each kernel path, to the exact pixel;
// over a written row and over a row whose fill is still owed.
TEST(PictureTest, CompositeMatchesThePlainBlend) {
  KernelPaths kernels;
  Image base(48, 40);
  std::uint32_t state = 99;
  for (auto& p : base.pixels) p = Lcg(state) & 0xFFFFFF;
  const std::pair<std::int64_t, std::int64_t> places[] = {{0, 0}, {5, 3}, {-7, -2}, {30, 25}, {-30, 10}, {20, -31},
                                                          {47, 39}, {-36, 0}, {48, 0}, {INT32_MIN, 0}};
  for (Runs runs : {Runs::kKeyed, Runs::kAll, Runs::kLight}) {
    const Picture picture = MixedPicture(37, 33, 5 + std::uint32_t(runs), runs);
    for (Simd path : kernels.Available()) {
      LimitSimd(path);
      // a black fill owed is written the cheap way: every pixel over black is its own colour
      for (auto [owed_fill, fill] : {std::pair{false, 0u}, std::pair{true, 0x4080C0u}, std::pair{true, 0u}}) {
        for (auto [x, y] : places) {
          Image target = base;
          std::vector<std::uint8_t> owed(std::size_t(target.height), owed_fill ? 1 : 0);
          Composite(target, picture, x, y, OwedFill{owed_fill ? owed.data() : nullptr, fill});
          const bool visible = x < target.width && x + picture.width > 0 && y < target.height && y + picture.height > 0;
          for (int ty = 0; ty < target.height; ++ty) {
            const bool row_drawn = visible && ty >= y && ty < y + picture.height;
            // an owed row the picture crosses is settled: the fill under everything
            const bool settled = owed_fill && row_drawn;
            ASSERT_EQ(owed[std::size_t(ty)], owed_fill && !settled ? 1 : 0) << "row " << ty;
            for (int tx = 0; tx < target.width; ++tx) {
              const std::int64_t px = tx - x, py = ty - y;
              const bool inside = px >= 0 && py >= 0 && px < picture.width && py < picture.height;
              const std::uint32_t under = settled ? fill : base.at(tx, ty);
              const std::uint32_t want =
                  inside ? ReferenceOver(picture.pixels[std::size_t(py * picture.width + px)], under) : under;
              ASSERT_EQ(target.at(tx, ty), want) << "path " << int(path) << " runs " << int(runs) << " owed "
                                                 << owed_fill << " fill " << fill << " at " << x << "," << y
                                                 << " pixel " << tx << "," << ty;
            }
          }
        }
      }
    }
  }
}

TEST(PictureTest, CompositeFillsOwedRowsFirst) {
  Image target(6, 4, 0x777777);
  std::vector<std::uint8_t> owed = {1, 1, 0, 1};
  Picture dot = MixedPicture(2, 3, 1, Runs::kKeyed);
  for (auto& p : dot.pixels) p = kTransparentPixel;
  dot.pixels[0] = 0x0000FF;
  BuildSpans(dot);
  Composite(target, dot, 2, 1, OwedFill{owed.data(), 0xABCDEF});
  EXPECT_THAT(owed, ElementsAre(1, 0, 0, 0)) << "the rows the picture covers are settled";
  EXPECT_EQ(target.at(0, 0), 0x777777u) << "row 0 is still owed, so untouched";
  EXPECT_EQ(target.at(0, 1), 0xABCDEFu);
  EXPECT_EQ(target.at(2, 1), 0x0000FFu);
  EXPECT_EQ(target.at(5, 1), 0xABCDEFu);
  EXPECT_EQ(target.at(0, 2), 0x777777u) << "row 2 owed nothing";
  EXPECT_EQ(target.at(4, 3), 0xABCDEFu) << "a transparent row of the picture still gets its fill";
}

// The plain definition of the scalers: the area average of the covered source when shrinking,
// bilinear between source centres when enlarging, per axis, in double precision.
std::vector<std::pair<int, double>> ReferenceTaps(int source, std::int64_t dst, std::int64_t i) {
  std::vector<std::pair<int, double>> taps;
  const double ratio = double(source) / double(dst);
  if (dst <= source) {
    const double a = double(i) * ratio, b = double(i + 1) * ratio;
    for (int j = int(a); j < source && j < b; ++j) {
      const double overlap = std::min(b, j + 1.0) - std::max(a, double(j));
      if (overlap > 0) taps.emplace_back(j, overlap / (b - a));
    }
  } else {
    const double centre = (double(i) + 0.5) * ratio - 0.5;
    const int j = int(std::floor(centre));
    const double f = centre - j;
    taps.emplace_back(std::clamp(j, 0, source - 1), 1 - f);
    taps.emplace_back(std::clamp(j + 1, 0, source - 1), f);
  }
  return taps;
}

// Channels of the exact result at (x, y) of the whole scaled picture: T, r, g, b.
std::array<double, 4> ReferenceScaled(const Picture& src, std::int64_t w, std::int64_t h, std::int64_t x, std::int64_t y) {
  std::array<double, 4> sum = {0, 0, 0, 0};
  for (auto [sy, wy] : ReferenceTaps(src.height, h, y))
    for (auto [sx, wx] : ReferenceTaps(src.width, w, x)) {
      const std::uint32_t p = src.pixels[std::size_t(sy) * std::size_t(src.width) + std::size_t(sx)];
      for (int c = 0; c < 4; ++c) sum[std::size_t(c)] += wx * wy * double(p >> (24 - 8 * c) & 0xFF);
    }
  return sum;
}

TEST(PictureTest, ScalingIsWithinOneOfExactArithmetic) {
  KernelPaths kernels;
  struct Case {
    int src_w, src_h;
    std::int64_t w, h;                  // the whole scaled size
    std::int64_t rx, ry, rw, rh;        // the region made of it
  };
  const Case cases[] = {
      {40, 37, 23, 19, 0, 0, 23, 19},     // shrink, uneven ratios
      {40, 37, 40, 37, 0, 0, 40, 37},     // same size
      {21, 17, 55, 38, 0, 0, 55, 38},     // enlarge
      {40, 37, 13, 60, 0, 0, 13, 60},     // shrink one way, enlarge the other
      {40, 37, 1, 1, 0, 0, 1, 1},         // everything into one pixel
      {37, 40, 5, 4, 0, 0, 5, 4},         // a shrink with many taps a pixel
      {1, 1, 7, 3, 0, 0, 7, 3},           // a source smaller than the taps
      {3, 2, 2, 1, 0, 0, 2, 1},
      {40, 37, 600, 500, 300, 250, 17, 9},  // a window into a huge enlargement
      {40, 37, 31, 29, 7, 5, 13, 11},       // a window into a shrink
  };
  for (const auto& c : cases) {
    const Picture src = MixedPicture(c.src_w, c.src_h, std::uint32_t(c.src_w * 31 + c.w), Runs::kAll);
    PixelVector first_path;
    for (Simd path : kernels.Available()) {
      LimitSimd(path);
      const Picture out = ScaleRegion(src, c.w, c.h, c.rx, c.ry, int(c.rw), int(c.rh));
      ASSERT_EQ(out.width, c.rw);
      ASSERT_EQ(out.height, c.rh);
      if (first_path.empty()) first_path = out.pixels;
      EXPECT_EQ(out.pixels, first_path) << "every path gives the same pixels, path " << int(path);
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
          const std::uint32_t p = out.pixels[std::size_t(y) * std::size_t(out.width) + std::size_t(x)];
          const auto want = ReferenceScaled(src, c.w, c.h, c.rx + x, c.ry + y);
          for (int ch = 0; ch < 4; ++ch) {
            ASSERT_NEAR(double(p >> (24 - 8 * ch) & 0xFF), want[std::size_t(ch)], 1.0)
                << c.src_w << "x" << c.src_h << " to " << c.w << "x" << c.h << " pixel " << x << "," << y << " channel "
                << ch;
          }
        }
    }
  }
}

// Regions of a million pixels and more are made in two halves on two threads; the rows must be
// exactly those of regions small enough to be made in one pass (strips of the same scaled size).
TEST(PictureTest, LargeRegionsMadeInHalvesEqualOnePass) {
  KernelPaths kernels;
  struct Case {
    int src_w, src_h;
    std::int64_t w, h;            // the whole scaled size
    std::int64_t rx, ry, rw, rh;  // the region made of it, at least a million pixels
  };
  const Case cases[] = {
      {300, 250, 1200, 1000, 0, 0, 1200, 1000},        // enlarge
      {2100, 1700, 1050, 1000, 0, 0, 1050, 1000},      // shrink
      {64, 48, 6000, 4500, 1000, 700, 1100, 1000},     // a window into a huge enlargement
      {800, 400, 2880, 1440, 7, 3, 1031, 1019},        // an odd number of rows, off the corner
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.src_w) + "x" + std::to_string(c.src_h) + " to " + std::to_string(c.w) + "x" +
                 std::to_string(c.h));
    ASSERT_GE(c.rw * c.rh, std::int64_t(1) << 20);
    const Picture src = MixedPicture(c.src_w, c.src_h, std::uint32_t(c.src_w + c.h), Runs::kAll);
    for (Simd path : kernels.Available()) {
      LimitSimd(path);
      const Picture whole = ScaleRegion(src, c.w, c.h, c.rx, c.ry, int(c.rw), int(c.rh));
      ASSERT_EQ(whole.width, c.rw);
      ASSERT_EQ(whole.height, c.rh);
      // four strips, each well under a million pixels
      std::vector<std::uint32_t> strips;
      const std::int64_t strip = (c.rh + 3) / 4;
      for (std::int64_t y = 0; y < c.rh; y += strip) {
        const int rows = int(std::min(strip, c.rh - y));
        ASSERT_LT(c.rw * rows, std::int64_t(1) << 20);
        const Picture part = ScaleRegion(src, c.w, c.h, c.rx, c.ry + y, int(c.rw), rows);
        strips.insert(strips.end(), part.pixels.begin(), part.pixels.end());
      }
      EXPECT_TRUE(std::equal(whole.pixels.begin(), whole.pixels.end(), strips.begin(), strips.end()))
          << "path " << int(path);
      // and the spans describe the whole picture
      ASSERT_EQ(whole.row_first.size(), std::size_t(c.rh) + 1);
      EXPECT_EQ(whole.row_first.back(), whole.spans.size());
    }
  }
}

// Scaled light stays light (it covers nothing anywhere) and keeps its brightness: the light of
// the whole picture goes with its area, so a glow neither dims nor flares as a burst grows.
TEST(PictureTest, LightStaysLightWhenScaled) {
  KernelPaths kernels;
  Image glow(41, 41, 0);
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) {
      const double d2 = (x - 20.0) * (x - 20.0) + (y - 20.0) * (y - 20.0);
      const auto v = std::uint32_t(std::lround(250 * std::exp(-d2 / 60.0)));
      glow.at(x, y) = v << 16 | v / 2 << 8 | v / 4;
    }
  const Picture light = MakeLightPicture(glow);
  auto total_red = [](const Picture& p) {
    double sum = 0;
    for (std::uint32_t px : p.pixels) sum += double(px >> 16 & 0xFF);
    return sum;
  };
  const double source_light = total_red(light) / (41.0 * 41.0);
  for (Simd path : kernels.Available()) {
    LimitSimd(path);
    for (int size : {7, 20, 33, 41, 62, 123}) {
      const Picture out = Scale(light, size, size);
      for (std::uint32_t px : out.pixels) ASSERT_EQ(px >> 24, 0xFFu) << "size " << size << " path " << int(path);
      EXPECT_NEAR(total_red(out) / (double(size) * size), source_light, source_light * 0.03)
          << "size " << size << " path " << int(path);
    }
  }
}

TEST(PictureTest, OpaqueStaysExactlyOpaqueWhenScaled) {
  Picture solid;
  solid.width = 205;
  solid.height = 205;
  solid.pixels.assign(205 * 205, 0x336699);
  BuildSpans(solid);
  for (int size : {1, 36, 66, 102, 156, 220, 411}) {
    const Picture out = Scale(solid, size, size + 3);
    for (auto p : out.pixels) ASSERT_EQ(p, 0x336699u) << size;
    ASSERT_EQ(out.spans.size(), std::size_t(size + 3)) << "one opaque span a row";
    EXPECT_EQ(out.spans.front().kind, SpanKind::kOpaque);
  }
}

// Shrinking through halved levels, as sprites do, looks like shrinking the original at once: a
// level's pixel edges need not fall where the original's boxes do, which blurs a little, so the
// comparison allows small differences per pixel but not the smearing of a level too small.
TEST_F(DisplayTest, ShrinkingThroughHalvedLevelsStaysCloseToTheOriginal) {
  ASSERT_TRUE(display.OpenDisplay(220, 220, 16, ""));
  Image art(205, 205, 0);
  std::uint32_t state = 3;
  for (int ray = 0; ray < 60; ++ray) {  // bright rays on black, drawn as light: a burst frame
    const double angle = ray * 6.2831853 / 60;
    const std::uint32_t colour = Lcg(state) | 0x404040;
    for (double r = 3; r < 100; r += 0.5) art.at(102 + int(r * std::cos(angle)), 102 + int(r * std::sin(angle))) = colour & 0xFFFFFF;
  }
  files.Add("burst", art);
  SpriteId id = SpriteOf("burst", kKeyBlack);
  const Picture natural = MakePicture(art, {true, 0});
  for (int size : {3, 6, 12, 25, 36, 51, 66}) {
    display.Fill(kBlack);
    display.SetWidth(id, size);
    display.SetHeight(id, size);
    display.Draw(id);
    Image want(220, 220, 0);
    Composite(want, Scale(natural, size, size), 0, 0);
    double light = 0, difference = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        for (int shift : {0, 8, 16}) {
          const int got = int(screen().at(x, y) >> shift & 0xFF), exact = int(want.at(x, y) >> shift & 0xFF);
          light += got - exact;
          difference += std::abs(got - exact);
        }
    const double channels = 3.0 * size * size;
    EXPECT_LE(std::abs(light) / channels, 0.5) << "as bright on average, at " << size;
    EXPECT_LE(difference / channels, 3.0) << "mean difference at " << size;
  }
}
}  // namespace
}  // namespace lumivane

#include "engines/software_display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <map>

#include "engines/bmp.h"

namespace lumivane {
namespace {

using ::testing::ElementsAre;

struct FakeClock : Clock {
  std::uint32_t now = 1000;
  std::uint32_t NowMs() override { return now; }
};

// Files from memory, counting every read.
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
};

struct RecordingPresenter : Presenter {
  int presents = 0;
  Image last;
  void Present(const Image& picture) override {
    ++presents;
    last = picture;
  }
};

struct RecordingText : TextRasterizer {
  std::vector<std::string> calls;
  void SelectFont(const std::string& face, int32_t size, int32_t weight, bool bold, bool italic,
                  bool underline) override {
    calls.push_back("font " + face + " " + std::to_string(size) + " " + std::to_string(weight) +
                    (bold ? " b" : "") + (italic ? " i" : "") + (underline ? " u" : ""));
  }
  void RenderText(Image& target, const std::string& text, int32_t x, int32_t y, std::uint32_t pixel) override {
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

class DisplayTest : public ::testing::Test {
 protected:
  FakeClock clock;
  MemoryFiles files;
  RecordingPresenter presenter;
  RecordingText text;
  SoftwareDisplay display{clock, files, presenter, &text};

  const Image& screen() const { return display.back_buffer(); }

  SpriteId SpriteOf(const std::string& path, int32_t key = -2) {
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

TEST_F(DisplayTest, ColourKeysMakeTheirColourTransparent) {
  ASSERT_TRUE(display.OpenDisplay(3, 1, 16, ""));
  Image art(3, 1);
  art.pixels = {kRed, kBlack, 0x010000};  // top-left red; black; a near-black that is not black
  files.Add("k.bmp", art);
  const std::uint32_t bg = 0x00FF00;
  struct Case {
    int32_t key;
    std::vector<std::uint32_t> expected;
  };
  const Case cases[] = {
      {kKeyTopLeft, {bg, kBlack, 0x010000}},
      {kKeyBlack, {kRed, bg, 0x010000}},
      {MakeRgb(1, 0, 0), {kRed, kBlack, bg}},   // an explicit colour
      {-7, {kRed, kBlack, 0x010000}},          // no transparency
  };
  for (const auto& c : cases) {
    SpriteId id = SpriteOf("k.bmp", c.key);
    display.Fill(MakeRgb(0, 255, 0));
    display.Draw(id);
    EXPECT_EQ(screen().pixels, c.expected) << "key " << c.key;
  }
}

TEST_F(DisplayTest, FramesStepAndWrap) {
  ASSERT_TRUE(display.OpenDisplay(1, 1, 16, ""));
  const std::uint32_t colours[] = {0x110000, 0x220000, 0x330000};
  for (int i = 0; i < 3; ++i) files.Add("f" + std::to_string(i + 1), Image(1, 1, colours[i]));
  SpriteId id = display.CreateSprite();
  EXPECT_EQ(display.GetFrame(id), 1);
  display.NextFrame(id);  // no frames yet: stays on 1
  EXPECT_EQ(display.GetFrame(id), 1);
  for (int f = 1; f <= 3; ++f) display.LoadFrame(id, f, "f" + std::to_string(f), -2);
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
  for (const char* name : {"01trailer.bmp", "02trailer.bmp", "03trailer.bmp"}) files.Add(name, Pattern(3, 6));
  const char* table[] = {"02trailer.bmp", "03trailer.bmp", "01trailer.bmp"};
  for (int i = 0; i < 189; ++i) SpriteOf(table[i % 3]);
  EXPECT_EQ(display.stats().decodes, 3u);
  EXPECT_EQ(files.reads["01trailer.bmp"], 1);
  SpriteOf("01trailer.bmp", kKeyTopLeft);  // another key is another picture
  EXPECT_EQ(display.stats().decodes, 4u);
  // a missing file is asked for again each time: it may appear later
  SpriteOf("missing.bmp");
  SpriteOf("missing.bmp");
  EXPECT_EQ(files.reads["missing.bmp"], 2);
}

TEST_F(DisplayTest, MissingOrBrokenFramesAreEmpty) {
  ASSERT_TRUE(display.OpenDisplay(4, 4, 16, ""));
  files.files["broken.bmp"] = {'B', 'M', 1, 2, 3};
  for (const char* path : {"missing.bmp", "broken.bmp", ""}) {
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

// A white disc on black, keyed on black: the kind of picture a burst frame is.
Image Disc(int size) {
  Image img(size, size);
  const double r = size * 0.4, c = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) img.at(x, y) = (x - c) * (x - c) + (y - c) * (y - c) <= r * r ? kWhite : kBlack;
  return img;
}

std::uint32_t Channel(std::uint32_t p, int shift) { return p >> shift & 0xFF; }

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

TEST_F(DisplayTest, KeyedEdgesScaleWithoutDarkFringes) {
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
  EXPECT_THAT(text.calls, ElementsAre("font Arial 16 1", "font Arial 20 1 b i u",
                                      "text 9:05:07 PM 500,570 FFFF00 on 800x600", "text  -3,0 FFFFFF on 800x600"));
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

}  // namespace
}  // namespace lumivane

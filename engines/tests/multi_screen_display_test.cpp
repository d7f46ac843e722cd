// One show on several screens: each screen's picture must be what a display of that size alone
// would show, the show's reads must not depend on how many screens there are, and files are
// decoded once for all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engines/multi_screen_display.h"
#include "engines/software_display.h"
#include "engines/tests/support/block_text.h"
#include "engines/tests/support/memory_files.h"

namespace lumivane {
namespace {

using test_support::BlockText;
using test_support::MemoryFiles;

// The time moves only when PlayScene adds 17 ms per frame, so the shared run and each single run
// see the same times and make the same frame-delay decisions.
struct SteppingClock : Clock {
  std::uint32_t now = 5000;
  std::uint32_t NowMs() override { return now; }
};

// Keeps a copy of the last picture and counts presents, ignoring the changed rectangles, so a
// screen's final picture and present count can be compared with a single display's.
struct KeepingPresenter : Presenter {
  Image last;
  int presents = 0;
  void Present(const Image& picture, const std::vector<PixelRect>&) override {
    last = picture;
    ++presents;
  }
};

// Each call builds fresh in-memory files, so every run counts its own reads. The star's 5x5 middle
// is coloured and its edge black, for kKeyBlack. The ground's top-left pixel is keyed out by
// kKeyTopLeft. star2 differs in one pixel, so a frame change shows in the picture.
MemoryFiles SceneFiles() {
  MemoryFiles files;
  Image star(9, 7, 0x000000);
  for (int y = 1; y < 6; ++y)
    for (int x = 2; x < 7; ++x) star.at(x, y) = 0xF0C040 + std::uint32_t(x * 3 + y);
  Image ground(40, 12, 0x204060);
  ground.at(0, 0) = 0xFF00FF;  // keyed corner
  files.Add("star.bmp", star);
  files.Add("ground.bmp", ground);
  Image star2 = star;
  star2.at(4, 3) = 0xFFFFFF;
  files.Add("star2.bmp", star2);
  return files;
}

// A few frames of a show: sprites moved, resized, animated on a delay, and text.
void PlayScene(DisplayEngine& d, SteppingClock& clock, int frames, std::vector<int32_t>* reads) {
  d.OpenDisplay(800, 600, 32, "");
  const SpriteId star = d.CreateSprite();
  const SpriteId ground = d.CreateSprite();
  d.LoadFrame(star, 1, "star.bmp", kKeyBlack);
  d.LoadFrame(star, 2, "star2.bmp", kKeyBlack);
  d.LoadFrame(ground, 1, "ground.bmp", kKeyTopLeft);
  d.SetFrameDelay(star, 40);
  d.SetY(ground, 560);
  d.SetWidth(ground, 800);
  // Each frame moves the star 13 right and 11 up and grows it by 3x2. At f = 11 it is at x 243, y
  // 279 and is 42x29.
  for (int f = 0; f < frames; ++f) {
    clock.now += 17;
    d.Fill(MakeRgb(0, 0, 20));
    d.Draw(ground);
    d.SetX(star, 100 + f * 13);
    d.SetY(star, 400 - f * 11);
    d.SetWidth(star, 9 + f * 3);
    d.SetHeight(star, 7 + f * 2);
    if (d.DelayElapsed(star)) d.NextFrame(star);
    d.Draw(star);
    d.SelectFont("Sans", 12, 400, false, false, false);
    d.DrawString("12:00", 700 - f, 20, MakeRgb(255, 255, 255));
    d.Flip();
    // Six values per frame, so 12 frames give 72 values, and these must match the single display's
    // list.
    if (reads != nullptr) {
      reads->insert(reads->end(), {d.GetWidth(star), d.GetHeight(star), d.GetY(star), d.GetFrame(star),
                                   d.GetWidth(ground), d.GetHeight(ground)});
    }
  }
}

TEST(MultiScreenDisplay, EachScreenShowsWhatADisplayOfItsSizeAloneWould) {
  const std::vector<std::pair<int, int>> sizes = {{800, 600}, {1920, 1080}, {1280, 1024}};
  MemoryFiles shared_files = SceneFiles();
  SteppingClock clock;
  MultiScreenDisplay multi(clock, shared_files);
  // These vectors are sized up front and never grown, so the objects handed to AddScreen keep
  // fixed addresses.
  std::vector<KeepingPresenter> presenters(sizes.size());
  std::vector<BlockText> texts(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    multi.AddScreen(presenters[i], &texts[i], sizes[i].first, sizes[i].second);
  }
  std::vector<int32_t> multi_reads;
  PlayScene(multi, clock, 12, &multi_reads);

  // Only the last loop's values are kept, since every single run plays the same scene from fresh
  // files.
  std::uint64_t decodes_alone = 0;
  std::map<std::string, int> reads_alone;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(testing::Message() << sizes[i].first << "x" << sizes[i].second);
    MemoryFiles files = SceneFiles();
    SteppingClock alone_clock;
    KeepingPresenter presenter;
    BlockText text;
    SoftwareDisplay alone(alone_clock, files, presenter, &text);
    // The show still opens 800x600; the output size makes this display draw at the screen's own
    // size.
    alone.SetOutputSize(sizes[i].first, sizes[i].second);
    std::vector<int32_t> alone_reads;
    PlayScene(alone, alone_clock, 12, &alone_reads);
    EXPECT_EQ(presenters[i].last.width, sizes[i].first);
    EXPECT_EQ(presenters[i].last.height, sizes[i].second);
    EXPECT_TRUE(presenters[i].last.pixels == presenter.last.pixels);
    EXPECT_EQ(presenters[i].presents, presenter.presents);
    EXPECT_EQ(multi_reads, alone_reads);
    decodes_alone = alone.stats().decodes;
    reads_alone = files.reads;
  }
  // however many screens draw them, files are read and decoded as often as for one
  EXPECT_EQ(multi.decodes(), decodes_alone);
  // The counts are compared per file name, not as a total.
  EXPECT_EQ(shared_files.reads, reads_alone);
}

TEST(MultiScreenDisplay, TheCacheIsSizedForAllScreensTogether) {
  MemoryFiles files = SceneFiles();
  SteppingClock clock;
  MultiScreenDisplay multi(clock, files);
  KeepingPresenter a, b;
  multi.AddScreen(a, nullptr, 1920, 1080);
  multi.AddScreen(b, nullptr, 1280, 1024);
  ASSERT_TRUE(multi.OpenDisplay(800, 600, 32, ""));
  // The budget follows the summed pixel counts: 2073600 + 1310720 = 3384320.
  EXPECT_EQ(multi.cache_budget(), SoftwareDisplay::CacheBudgetFor(1920 * 1080 + 1280 * 1024));
  // Index 1 is the second screen, so the sum becomes 2073600 + 307200 = 2380800.
  multi.SetScreenSize(1, 640, 480);
  EXPECT_EQ(multi.cache_budget(), SoftwareDisplay::CacheBudgetFor(1920 * 1080 + 640 * 480));
}

TEST(MultiScreenDisplay, WithoutScreensNothingOpens) {
  MemoryFiles files;
  SteppingClock clock;
  MultiScreenDisplay multi(clock, files);
  EXPECT_FALSE(multi.OpenDisplay(800, 600, 32, ""));
  // With no screen, calls give zero or false rather than reaching a display.
  EXPECT_EQ(multi.CreateSprite(), 0);
  EXPECT_EQ(multi.GetWidth(1), 0);
  EXPECT_FALSE(multi.DelayElapsed(1));
  multi.Flip();  // harmless
}

}  // namespace
}  // namespace lumivane

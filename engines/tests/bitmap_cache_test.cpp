// What the bitmap cache gives up for room: what is worth least to keep, not merely what was used
// longest ago, so pictures drawn in every cycle of the show are not made again each cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engines/bitmap_cache.h"
#include "engines/tests/support/memory_files.h"

namespace lumivane {
namespace {

using test_support::MemoryFiles;

constexpr int32_t kNoKey = -3;  // opaque

// Draws as the display does at a scale that needs no twins: a new use, then what it draws from.
const Bitmap::Scaled& DrawScaled(BitmapCache& cache, Bitmap& bitmap, int width, int height) {
  Bitmap& source = cache.SourceAt(bitmap, 1.0, double(width) / bitmap.width);
  return cache.ScaledTo(source, width, height, 0, 0, width, height);
}

std::uint32_t ColourAt(const Picture& p, int x, int y) {
  return p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] & 0xFFFFFF;
}

void DrawAtOwnSize(BitmapCache& cache, Bitmap& bitmap) { cache.Pixels(cache.SourceAt(bitmap, 1.0, 1.0)); }

TEST(BitmapCacheRoom, APictureDrawnEveryRoundOutlastsPicturesDrawnOnceBetween) {
  MemoryFiles files;
  BitmapCache cache(files);
  cache.SetBudget(1 << 20);
  files.Add("flag", Image(50, 50, 0x112233));
  const auto flag = cache.Acquire("flag", kNoKey);
  for (int round = 0; round < 6; ++round) {
    ASSERT_EQ(ColourAt(DrawScaled(cache, *flag, 100, 100).picture, 99, 99), 0x112233u);
    // three pictures of 360 KB, each drawn once: together more than the budget holds
    for (int i = 0; i < 3; ++i) {
      const std::string name = "once" + std::to_string(round) + "-" + std::to_string(i);
      files.Add(name, Image(300, 300, 0x445566));
      DrawAtOwnSize(cache, *cache.Acquire(name, kNoKey));
    }
    ASSERT_LE(cache.held_bytes(), cache.budget()) << round;
  }
  EXPECT_EQ(cache.scales(), 1u) << "the flag's size was made again";
}

// A part kept while it is on the screen but outside what is composed (the scenery beside the
// scene while rockets rise elsewhere) is there when something crosses it; one left alone ages out.
TEST(BitmapCacheRoom, APartKeptWhileUndrawnIsThereWhenNextDrawn) {
  struct Case {
    bool kept;
    std::uint64_t side_made;
  };
  for (const Case c : {Case{true, 1}, Case{false, 2}}) {
    MemoryFiles files;
    BitmapCache cache(files);
    cache.SetBudget(1 << 20);
    files.Add("side", Image(100, 100, 0x00FF00));
    const auto side = cache.Acquire("side", kNoKey);
    DrawScaled(cache, *side, 150, 150);
    int rounds = 0;
    for (; rounds < 60; ++rounds) {
      if (c.kept) cache.KeepScaled(*side, 1.0, 1.5, 150, 150, 0, 0, 150, 150);
      const std::string name = "burst" + std::to_string(rounds);
      files.Add(name, Image(200, 200, 0x0000FF));
      DrawScaled(cache, *cache.Acquire(name, kNoKey), 100, 100);
      ASSERT_LE(cache.held_bytes(), cache.budget()) << rounds;
    }
    EXPECT_EQ(ColourAt(DrawScaled(cache, *side, 150, 150).picture, 149, 149), 0x00FF00u);
    // each burst is made once; the rest is the side
    EXPECT_EQ(cache.scales() - std::uint64_t(rounds), c.side_made) << (c.kept ? "kept" : "left alone");
  }
}

// Keeping asks for nothing that is not already made: no read, no decode, no scale.
TEST(BitmapCacheRoom, KeepingWhatWasNeverDrawnMakesNothing) {
  MemoryFiles files;
  BitmapCache cache(files);
  files.Add("never", Image(40, 40, 0x123456));
  const auto never = cache.Acquire("never", kNoKey);
  const int reads = files.reads["never"];
  cache.KeepScaled(*never, 2.0, 2.0, 80, 80, 0, 0, 80, 80);  // twins not looked for yet
  cache.KeepScaled(*never, 1.0, 1.5, 60, 60, 0, 0, 60, 60);
  EXPECT_EQ(files.reads["never"], reads);
  EXPECT_EQ(cache.decodes(), 0u);
  EXPECT_EQ(cache.scales(), 0u);
  EXPECT_EQ(cache.held_bytes(), 0);
}

}  // namespace
}  // namespace lumivane

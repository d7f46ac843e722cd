// Two simulated days of the real show on the real engines: through several wraps of the
// start-up timer's 20000-second cycle, sizes, frames and positions stay in bounds and the show
// keeps bursting every hour.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engines/display_engine.h"
#include "platform/headless/runner.h"

namespace lumivane {
namespace {

TEST(Soak, FortyEightHours) {
  RunOptions o;
  o.seconds = 48 * 3600;
  o.fps = 20;               // the slowest rate at which every rocket still reaches its top line
  o.compose_every = 300;    // pixels every 15 virtual seconds; state every frame
  o.assets_dir = std::string(LUMIVANE_ASSETS_DIR) + "/";
  o.seed = 2024;
  o.tick_base = 0xffffffffu - 3600u * 1000u;  // the tick count wraps an hour in

  std::vector<std::uint64_t> plays_per_hour(48, 0);
  std::uint64_t last_plays = 0;
  int violations = 0;
  std::uint64_t checks = 0;
  // Creation order: background, 18 bursts, 189 sparks, two flags, the logo.
  auto check = [&](const FrameView& v) {
    const std::uint64_t ms = v.ms, plays = v.plays;
    DisplayEngine& d = v.display;
    ASSERT_EQ(v.sprites.size(), 211u);
    const std::size_t hour = std::min<std::size_t>(47, ms / 3600000);
    plays_per_hour[hour] += plays - last_plays;
    last_plays = plays;
    if (ms % 1000 != 0) return;  // bounds once a second of virtual time
    ++checks;
    for (int i = 1; i <= 18; ++i) {
      const SpriteId id = v.sprites[i];
      const int w = d.GetWidth(id), h = d.GetHeight(id), f = d.GetFrame(id);
      if (w < 1 || w > 250 || h < 1 || h > 250 || f < 1 || f > 6) {
        if (violations++ < 5) std::printf("burst sprite %d at %llu ms: %d x %d frame %d\n", id, (unsigned long long)ms, w, h, f);
      }
    }
    for (int i = 19; i < 19 + 189; ++i) {
      const SpriteId id = v.sprites[i];
      const int y = d.GetY(id);
      if (y > 400 || y < -40000) {
        if (violations++ < 5) std::printf("spark %d at %llu ms: y %d\n", id, (unsigned long long)ms, y);
      }
    }
  };
  const RunResult r = RunShow(o, check);
  std::printf("soak: %llu frames, %.1f s of wall time (%.1f s in frame events)\n",
              static_cast<unsigned long long>(r.frames), r.wall_seconds, r.compose_seconds);
  EXPECT_FALSE(r.show_ended);
  EXPECT_EQ(r.frames, 48ull * 3600 * 20);
  EXPECT_GT(checks, 170000u);
  EXPECT_EQ(violations, 0);
  for (std::size_t h = 0; h < plays_per_hour.size(); ++h) {
    EXPECT_GT(plays_per_hour[h], 100u) << "hour " << h;
  }
}

}  // namespace
}  // namespace lumivane

// The pure rules of the show window: frame and timer deadlines, pointer movement, picture fit.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/frame_schedule.h"
#include "platform/win32/gdi_presenter.h"
#include "platform/win32/input_filter.h"

namespace lumivane::win32 {
namespace {

// Runs the schedule against a list of wake-up times and records when events fire.
std::vector<std::int64_t> Fire(PeriodicSchedule& s, const std::vector<std::int64_t>& wakeups) {
  std::vector<std::int64_t> fired;
  for (std::int64_t now : wakeups) {
    if (s.Due(now)) {
      fired.push_back(now);
      s.Advance(now);
    }
  }
  return fired;
}

TEST(PeriodicSchedule, SixtyFramesASecondWithoutDrift) {
  PeriodicSchedule frames(60, 2);
  frames.Start(0);
  // Wake exactly at each deadline for ten seconds; the grid must stay exact (1e6 / 60 is not
  // a whole number of microseconds).
  int count = 0;
  std::int64_t now = 0;
  while (now < 10'000'000) {
    now = frames.next();
    ASSERT_TRUE(frames.Due(now));
    frames.Advance(now);
    ++count;
  }
  EXPECT_EQ(count, 600);
  EXPECT_EQ(now, 10'000'000);
  EXPECT_FALSE(frames.Due(frames.next() - 1));
}

TEST(PeriodicSchedule, JitterDoesNotChangeTheRate) {
  PeriodicSchedule frames(60, 2);
  frames.Start(0);
  for (int i = 0; i < 6000; ++i) {
    const std::int64_t now = frames.next() + (i % 7) * 900;  // woken up to 5.4 ms late
    frames.Advance(now);
  }
  // After 6000 events the deadline is still on the 60 Hz grid.
  EXPECT_EQ(frames.next(), std::int64_t(6001) * 1'000'000 / 60);
}

TEST(PeriodicSchedule, CatchesUpASmallLagButNotAStall) {
  struct Case {
    const char* name;
    std::int64_t max_lag;
    std::int64_t wake;  // first wake-up, microseconds after start
    int fired_at_once;  // events due at that same instant, including the first
  };
  const Case cases[] = {
      {"frames 1.5 periods late: one extra frame", 2, 16'667 + 25'000, 2},
      {"frames stalled one second: no burst", 2, 1'000'000, 1},
      {"timer 1.5 s late: ticks once", 0, 2'500'000, 1},
  };
  for (const Case& c : cases) {
    PeriodicSchedule s(c.max_lag == 0 ? 1 : 60, c.max_lag);
    s.Start(0);
    int fired = 0;
    while (s.Due(c.wake) && fired < 100) {
      s.Advance(c.wake);
      ++fired;
    }
    EXPECT_EQ(fired, c.fired_at_once) << c.name;
    EXPECT_GT(s.next(), c.wake) << c.name;
    EXPECT_EQ(s.restarts(), c.fired_at_once == 1 ? 1u : 0u) << c.name;
  }
}

TEST(PeriodicSchedule, TimerKeepsItsSecondGridAfterSmallDelays) {
  PeriodicSchedule timer(1, 0);
  timer.Start(500);
  EXPECT_EQ(Fire(timer, {1'000'000, 1'000'500, 1'400'000, 2'000'499, 2'000'500, 3'100'000}),
            (std::vector<std::int64_t>{1'000'500, 2'000'500, 3'100'000}));
  EXPECT_EQ(timer.next(), 4'000'500);
}

TEST(WaitMs, RoundsUpAndCaps) {
  EXPECT_EQ(WaitMs(0, 16'667, 100), 17u);
  EXPECT_EQ(WaitMs(0, 1'000, 100), 1u);
  EXPECT_EQ(WaitMs(0, 1, 100), 1u);
  EXPECT_EQ(WaitMs(5, 5, 100), 0u);
  EXPECT_EQ(WaitMs(10, 5, 100), 0u);
  EXPECT_EQ(WaitMs(0, 5'000'000, 100), 100u);
}

TEST(PointerFilter, CountsOnlyRealMovement) {
  PointerFilter filter;
  EXPECT_FALSE(filter.Moved(100, 100)) << "the first report only says where the pointer is";
  EXPECT_FALSE(filter.Moved(100, 100)) << "a report without movement";
  EXPECT_TRUE(filter.Moved(101, 100));
  EXPECT_TRUE(filter.Moved(101, 99));
  EXPECT_FALSE(filter.Moved(101, 99));
  EXPECT_TRUE(filter.Moved(100, 100));
}

TEST(FitKeepingAspect, CentresWithBars) {
  struct Case {
    int tw, th;
    FitBox expected;
  };
  const Case cases[] = {
      {800, 600, {0, 0, 800, 600}},
      {1024, 768, {0, 0, 1024, 768}},
      {1920, 1080, {240, 0, 1440, 1080}},
      {1280, 1024, {0, 32, 1280, 960}},
      {600, 800, {0, 175, 600, 450}},
      {1, 1, {0, 0, 1, 1}},
      {3, 1000, {0, 499, 3, 2}},
      {0, 600, {}},
      {800, -1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitKeepingAspect(800, 600, c.tw, c.th), c.expected) << c.tw << "x" << c.th;
  }
  EXPECT_EQ(FitKeepingAspect(0, 600, 800, 600), FitBox{});
}

}  // namespace
}  // namespace lumivane::win32

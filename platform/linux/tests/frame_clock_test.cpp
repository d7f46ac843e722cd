#include "platform/linux/frame_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumivane {
namespace {

// Beats taken when the loop looks at the clock at the given instants.
std::vector<std::uint64_t> BeatsAt(Deadline& d, const std::vector<std::uint64_t>& looks) {
  std::vector<std::uint64_t> taken;
  for (std::uint64_t now : looks)
    if (d.Take(now)) taken.push_back(now);
  return taken;
}

TEST(DeadlineTest, FiresOncePerPeriodOnTime) {
  Deadline d(1000, 100);
  EXPECT_EQ(BeatsAt(d, {1050, 1099, 1100, 1150, 1200, 1201, 1300}),
            (std::vector<std::uint64_t>{1100, 1200, 1300}));
  EXPECT_EQ(d.dropped(), 0u);
}

TEST(DeadlineTest, SlightlyLateBeatKeepsTheGrid) {
  Deadline d(0, 100);
  EXPECT_TRUE(d.Take(130));   // 30 late
  EXPECT_EQ(d.next(), 200u);  // the next beat stays on the grid, 70 later
  EXPECT_FALSE(d.Take(199));
  EXPECT_TRUE(d.Take(200));
  EXPECT_EQ(d.dropped(), 0u);
}

TEST(DeadlineTest, LongStallGivesOneBeatNotABurst) {
  Deadline d(0, 100);
  EXPECT_TRUE(d.Take(1050));  // nine and a half periods late
  // Looking again straight away must not deliver the missed beats.
  EXPECT_FALSE(d.Take(1050));
  EXPECT_FALSE(d.Take(1149));
  EXPECT_TRUE(d.Take(1150));
  EXPECT_EQ(d.dropped(), 9u);
}

TEST(DeadlineTest, ZeroPeriodIsTreatedAsOne) {
  Deadline d(5, 0);
  EXPECT_EQ(d.period(), 1u);
  EXPECT_FALSE(d.Take(5));
  EXPECT_TRUE(d.Take(6));
}

TEST(FrameClockTest, PeriodFor) {
  struct Case {
    std::uint64_t frequency;
    std::uint32_t per_second;
    std::uint64_t period;
  } cases[] = {
      {1'000'000'000, 60, 16'666'666},
      {1000, 1, 1000},
      {30, 60, 1},  // a coarse counter still moves
      {1000, 0, 1000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PeriodFor(c.frequency, c.per_second), c.period) << c.frequency << "/" << c.per_second;
}

TEST(FrameClockTest, WaitMsUntilRoundsUpAndCaps) {
  struct Case {
    std::uint64_t now, deadline, frequency;
    std::uint32_t ms;
  } cases[] = {
      {0, 16'666'666, 1'000'000'000, 17},  // 16.67 ms: sleep 17, never spin the rest
      {0, 1'000'000, 1'000'000'000, 1},
      {0, 1, 1'000'000'000, 1},            // a nanosecond still sleeps instead of spinning
      {5, 5, 1000, 0},                     // due now
      {9, 5, 1000, 0},                     // overdue
      {0, 5000, 1000, 1000},               // capped at a second
      {0, 10, 0, 0},                       // no counter
  };
  for (const Case& c : cases)
    EXPECT_EQ(WaitMsUntil(c.now, c.deadline, c.frequency), c.ms) << c.now << " " << c.deadline;
}

}  // namespace
}  // namespace lumivane

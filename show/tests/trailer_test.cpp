// The trailer step: the climb, sightings at the top line, and the end of a rise.
#include <gtest/gtest.h>

#include "support/show_rig.h"

namespace lumivane::testing {
namespace {

void PutSparks(ShowRig& rig, int rocket, int y) {
  // Sets the y of every spark of the rocket directly in the fake, so nothing is logged.
  for (const SpriteId spark : rig.state().rockets[rocket].sparks) rig.sprite(spark).y = y;
}

TEST(Trailer, EverySparkReadThenMovedUp16To32) {
  // The random draw picks the climb: 0 gives 16, 0.5 gives 24, and a draw just below 1 gives 32.
  for (const auto& [r, step] : {std::pair{0.0, 16}, std::pair{0.5, 24}, std::pair{kAlmostOne, 32}}) {
    SCOPED_TRACE(r);
    ShowRig rig;
    rig.LoadQuiet();
    rig.random.fallback = r;
    PutSparks(rig, 3, 400);
    ShowTestAccess::TrailerStep(rig.show, 3);
    CallLog expected;
    for (const SpriteId spark : rig.state().rockets[3].sparks) {
      expected.push_back("D GetY " + std::to_string(spark));
      expected.push_back("D MoveUp " + std::to_string(spark) + " " + std::to_string(step));
      EXPECT_EQ(rig.sprite(spark).y, 400 - step);
    }
    // Each spark is read with GetY before it is moved, and nothing else is logged while the sparks
    // sit at 400, below every top line.
    EXPECT_EQ(rig.log, expected);
  }
}

TEST(Trailer, SightedAtOrAboveTheRocketsTopLine) {
  // Indexed by rocket from 1; the entry at 0 is unused.
  const int top_line[] = {0, 130, 130, 130, 150, 150, 150, 150, 150, 130};
  for (int rocket = 1; rocket <= 9; ++rocket) {
    for (const auto& [y, sighted] : {std::pair{top_line[rocket], 1}, std::pair{top_line[rocket] + 1, 0}}) {
      SCOPED_TRACE(::testing::Message() << "rocket " << rocket << " y " << y);
      ShowRig rig;
      rig.LoadQuiet();
      PutSparks(rig, rocket, 400);
      // Only the first spark sits at the test height and the rest stay at 400, so the count can
      // only be 1 or 0.
      rig.sprite(rig.state().rockets[rocket].sparks[0]).y = y;
      ShowTestAccess::TrailerStep(rig.show, rocket);
      EXPECT_EQ(rig.state().rockets[rocket].sightings, sighted);
    }
  }
}

TEST(Trailer, CrossingSparkIsSightedOnTheNextCall) {
  ShowRig rig;
  rig.LoadQuiet();
  rig.random.fallback = 0;
  PutSparks(rig, 1, 400);
  // At 140 the spark is still below rocket 1's top line of 130 when it is read; the climb of 16
  // takes it to 124 only after the read.
  rig.sprite(rig.state().rockets[1].sparks[0]).y = 140;
  ShowTestAccess::TrailerStep(rig.show, 1);
  EXPECT_EQ(rig.state().rockets[1].sightings, 0);
  ShowTestAccess::TrailerStep(rig.show, 1);
  EXPECT_EQ(rig.state().rockets[1].sightings, 1);
}

TEST(Trailer, TwentiethSightingEndsTheRiseAndSendsOnlyThatSparkBack) {
  ShowRig rig;
  rig.LoadQuiet();
  rig.random.fallback = 0;
  ShowState& s = rig.state();
  s.rockets[2].rising = true;
  s.rockets[2].sightings = 5;
  s.rockets[2].burst.x = 600;
  PutSparks(rig, 2, 100);
  // The count starts at 5 and every spark is above the top line, so spark 14 brings it to 20.
  ShowTestAccess::TrailerStep(rig.show, 2);

  EXPECT_FALSE(s.rockets[2].rising);
  EXPECT_TRUE(s.rockets[2].burst.active);
  // Sparks 15 … 20 were still stepped and counted after the count was cleared.
  EXPECT_EQ(s.rockets[2].sightings, 6);
  const auto& sparks = s.rockets[2].sparks;
  const std::string s14 = std::to_string(sparks[14]);
  const int placed = IndexOf(rig.log, "D SetX " + s14 + " 601");
  ASSERT_GE(placed, 2);
  // The spark is moved up first, then placed at the burst's x plus 1 and at y 400, before the next
  // spark is read.
  EXPECT_EQ(rig.log[std::size_t(placed) - 1], "D MoveUp " + s14 + " 16");
  EXPECT_EQ(rig.log[std::size_t(placed) + 1], "D SetY " + s14 + " 400");
  EXPECT_EQ(rig.log[std::size_t(placed) + 2], "D GetY " + std::to_string(sparks[15]));
  EXPECT_EQ(Filter(rig.log, "D SetX ").size(), 1u);
  for (std::size_t i = 0; i < sparks.size(); ++i) {
    // Every other spark climbed 16 from 100, the step for a draw of 0.
    EXPECT_EQ(rig.sprite(sparks[i]).y, i == 14 ? 400 : 84) << "spark " << i;
  }
}

TEST(Trailer, RocketsRiseAndBurstInAFullShow) {
  ShowRig rig;
  rig.LoadQuiet();
  // Display lines are dropped to keep the log small over 3600 frames.
  rig.display.recording = false;
  rig.host.tick_step = 20;  // the clock moves on as the show reads it
  int bursts = 0;
  bool was_bursting = false;
  for (int second = 0; second < 120; ++second) {
    rig.show.SecondTick();
    rig.show.LaunchTick();
    for (int frame = 0; frame < 30; ++frame) {
      rig.show.OnFrame();
      const bool bursting = rig.show.state().rockets[1].burst.active;
      // Counts each change of rocket 1's burst from inactive to active, not the frames it stays
      // active.
      if (bursting && !was_bursting) ++bursts;
      was_bursting = bursting;
    }
  }
  // Rocket 1 starts at second 6 and relaunches 23 to 37 seconds after each burst ends.
  EXPECT_GE(bursts, 2);
}

}  // namespace
}  // namespace lumivane::testing

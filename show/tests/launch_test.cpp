// The launch timer: thresholds, stages, counts and spark resets.
#include <gtest/gtest.h>

#include "support/show_rig.h"

namespace lumivane::testing {
namespace {

using tables::Shell;

// Sets the enabled flag of entry n; any kind other than kRocket selects the airburst table.
void Enable(ShowRig& rig, Shell kind, int n) {
  if (kind == Shell::kRocket) {
    rig.state().rockets[n].enabled = true;
  } else {
    rig.state().airbursts[n].enabled = true;
  }
}

// A rocket counts as started once it is rising, an airburst once its burst is active.
bool Started(ShowRig& rig, Shell kind, int n) {
  return kind == Shell::kRocket ? rig.state().rockets[n].rising : rig.state().airbursts[n].burst.active;
}

// Each row gives the tick on which one shell starts, with the random source pinned at 0 (earliest)
// and at kAlmostOne (certain). The rows follow the catalogue's file-number order: rocket 9, then
// airburst 1, rocket 1, and so on.
TEST(Launch, EarliestAndCertainStarts) {
  const struct {
    Shell kind;
    int n;
    int earliest, certain;
  } cases[] = {
      {Shell::kRocket, 9, 21, 36},   {Shell::kAirburst, 1, 28, 41}, {Shell::kRocket, 1, 23, 37},
      {Shell::kAirburst, 2, 24, 37}, {Shell::kRocket, 2, 26, 38},   {Shell::kAirburst, 3, 21, 35},
      {Shell::kRocket, 3, 22, 38},   {Shell::kAirburst, 4, 24, 38}, {Shell::kRocket, 4, 25, 39},
      {Shell::kAirburst, 5, 23, 37}, {Shell::kRocket, 5, 27, 39},   {Shell::kAirburst, 6, 26, 38},
      {Shell::kRocket, 6, 24, 39},   {Shell::kAirburst, 7, 29, 39}, {Shell::kRocket, 7, 22, 35},
      {Shell::kAirburst, 8, 27, 37}, {Shell::kRocket, 8, 21, 36},   {Shell::kAirburst, 9, 20, 34},
  };
  for (const auto& c : cases) {
    // Runs every case twice, once per pinned random value, each time on a fresh rig.
    for (const auto& [r, expected] : {std::pair{0.0, c.earliest}, std::pair{kAlmostOne, c.certain}}) {
      SCOPED_TRACE(::testing::Message() << (c.kind == Shell::kRocket ? "rocket " : "airburst ")
                                        << c.n << " r " << r);
      ShowRig rig;
      rig.LoadQuiet();
      rig.display.recording = false;
      rig.random.fallback = r;
      Enable(rig, c.kind, c.n);
      int tick = 0;
      // The 100-tick cap stops a shell that never starts from looping forever; tick then reads 100
      // and the comparison fails.
      while (!Started(rig, c.kind, c.n) && tick < 100) {
        rig.show.LaunchTick();
        ++tick;
      }
      EXPECT_EQ(tick, expected);
    }
  }
}

// Entries left bursting at stage 3 but not enabled must keep a count of 0 and stage 3 through 100
// ticks. Rocket 9 is the exception and counts up anyway.
TEST(Launch, EntriesThatAreNotEnabledAreLeftAlone) {
  ShowRig rig;
  rig.LoadQuiet();
  rig.random.fallback = 0;
  ShowState& s = rig.state();
  s.rockets[1].burst.active = true;
  s.rockets[1].burst.stage = 3;
  s.airbursts[2].burst.active = true;
  s.airbursts[2].burst.stage = 3;
  for (int i = 0; i < 100; ++i) rig.show.LaunchTick();
  EXPECT_EQ(s.rockets[1].burst.count, 0);
  EXPECT_EQ(s.rockets[1].burst.stage, 3);
  EXPECT_EQ(s.airbursts[2].burst.count, 0);
  EXPECT_EQ(s.airbursts[2].burst.stage, 3);
  // Rocket 9 needs no enabling.
  EXPECT_GT(s.rockets[9].burst.count, 0);
}

// While a burst is active its stage steps once per tick and wraps after 8. An enabled entry with
// an out-of-range stage is put back to 1 even when it is not bursting.
TEST(Launch, StageRuns1To8AndAgainWhileBursting) {
  ShowRig rig;
  rig.LoadQuiet();
  rig.display.recording = false;
  ShowState& s = rig.state();
  Enable(rig, Shell::kAirburst, 2);
  Enable(rig, Shell::kRocket, 6);
  s.airbursts[2].burst.active = true;
  s.rockets[6].burst.active = true;
  s.rockets[4].burst.stage = 9;  // out of range and not bursting: still brought back to 1
  Enable(rig, Shell::kRocket, 4);
  std::vector<int> airburst, rocket;
  for (int i = 0; i < 10; ++i) {
    rig.show.LaunchTick();
    airburst.push_back(s.airbursts[2].burst.stage);
    rocket.push_back(s.rockets[6].burst.stage);
  }
  // Ten ticks give 1 to 8, then the wrap back to 1 and 2.
  const std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2};
  EXPECT_EQ(airburst, expected);
  EXPECT_EQ(rocket, expected);
  EXPECT_EQ(s.rockets[4].burst.stage, 1);
}

// Rockets 1 to 3 put their sparks back to y 400 on every tick. Rockets 4 to 9 move them only on
// the tick that launches the rocket.
TEST(Launch, SparkResets) {
  for (int rocket = 1; rocket <= 9; ++rocket) {
    SCOPED_TRACE(rocket);
    const bool every_tick = rocket <= 3;
    ShowRig rig;
    rig.LoadQuiet();
    rig.random.fallback = 0;
    ShowState& s = rig.state();
    s.rockets[rocket].enabled = true;
    const auto& sparks = s.rockets[rocket].sparks;
    // Moves every spark away to y 200, so a reset to 400 shows up.
    for (const SpriteId spark : sparks) rig.sprite(spark).y = 200;

    // A tick on which the test does not pass.
    rig.show.LaunchTick();
    EXPECT_FALSE(s.rockets[rocket].rising);
    EXPECT_EQ(rig.sprite(sparks[20]).y, every_tick ? 400 : 200);

    // A tick on which it passes: each spark gets its x, then its y, once.
    rig.log.clear();
    // A count of 100 makes this tick launch the rocket. Clearing sound_pending lets the test see
    // the launch set it again.
    s.rockets[rocket].burst.count = 100;
    s.rockets[rocket].sound_pending = false;
    // With the random source at 0 the sparks sit one pixel right of the column: 321 + 1 = 322,
    // matching the offset the catalogue test expects for r 0.
    s.rockets[rocket].burst.x = 321;
    rig.show.LaunchTick();
    EXPECT_TRUE(s.rockets[rocket].rising);
    EXPECT_TRUE(s.rockets[rocket].sound_pending);
    CallLog expected;
    for (const SpriteId spark : sparks) {
      expected.push_back("D SetX " + std::to_string(spark) + " 322");
      expected.push_back("D SetY " + std::to_string(spark) + " 400");
    }
    // Keeps only SetX and SetY lines whose id is the first argument. find(' ', 2) is the space
    // after the op name, so " 5 " must start there and cannot match a coordinate.
    CallLog placed;
    for (const auto& line : rig.log) {
      for (const SpriteId spark : sparks) {
        const std::string id = " " + std::to_string(spark) + " ";
        if ((line.rfind("D SetX ", 0) == 0 || line.rfind("D SetY ", 0) == 0) &&
            line.find(id) == line.find(' ', 2)) {
          placed.push_back(line);
        }
      }
    }
    EXPECT_EQ(placed, expected);
  }
}

// Relaunching a rocket whose burst is active sets rising and sound_pending again on every tick,
// and leaves sightings at 7.
TEST(Launch, RelaunchWhileBurstingKeepsTheSightingCount) {
  ShowRig rig;
  rig.LoadQuiet();
  rig.random.fallback = 0;
  ShowState& s = rig.state();
  s.rockets[5].enabled = true;
  s.rockets[5].burst.active = true;
  s.rockets[5].burst.count = 30;
  s.rockets[5].sightings = 7;
  for (int i = 0; i < 3; ++i) {
    // Both flags are cleared before each tick, so each of the three ticks must set them itself.
    s.rockets[5].rising = false;
    s.rockets[5].sound_pending = false;
    rig.show.LaunchTick();
    EXPECT_TRUE(s.rockets[5].rising);
    EXPECT_TRUE(s.rockets[5].sound_pending);
  }
  EXPECT_EQ(s.rockets[5].sightings, 7);
}

// After 33000 ticks every count saturates at 32767. The airburst stays active, rocket 9 keeps
// rising, and rocket 1's stage never leaves 1 to 8.
TEST(Launch, CountsStopAt32767) {
  ShowRig rig;
  rig.LoadQuiet();
  rig.display.recording = false;
  rig.random.fallback = kAlmostOne;
  ShowState& s = rig.state();
  Enable(rig, Shell::kRocket, 1);
  Enable(rig, Shell::kAirburst, 1);
  s.airbursts[1].burst.active = true;
  s.rockets[1].burst.active = true;
  for (int i = 0; i < 33000; ++i) {
    rig.show.LaunchTick();
    // ASSERT stops at the first bad stage rather than reporting up to 33000 failures.
    ASSERT_GE(s.rockets[1].burst.stage, 1);
    ASSERT_LE(s.rockets[1].burst.stage, 8);
  }
  EXPECT_EQ(s.rockets[9].burst.count, 32767);
  EXPECT_EQ(s.rockets[1].burst.count, 32767);
  EXPECT_EQ(s.airbursts[1].burst.count, 32767);
  EXPECT_TRUE(s.airbursts[1].burst.active);
  EXPECT_TRUE(s.rockets[9].rising);
}

}  // namespace
}  // namespace lumivane::testing

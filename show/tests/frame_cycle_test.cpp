// The frame cycle: order of a frame, rises and their pacing, the burst step and burst sounds.
#include <gtest/gtest.h>

#include <cmath>

#include "support/show_rig.h"

namespace lumivane::testing {
namespace {

using tables::Shell;

// Puts a burst on screen, as if its shell had just started.
void StartBurst(ShowRig& rig, Shell kind, int n) { BurstOf(rig.state(), {kind, n}).active = true; }

SpriteId BurstSprite(ShowRig& rig, Shell kind, int n) { return BurstOf(rig.state(), {kind, n}).sprite; }

TEST(Frame, WithNothingOnScreenClearsDrawsBackgroundAndFlips) {
  ShowRig rig;
  rig.LoadQuiet();
  // With nothing active the frame is only a clear to colour 0, a draw of sprite 1 and the flip.
  EXPECT_EQ(rig.Frame(), (CallLog{"D Fill 0", "D Draw 1", "D Flip"}));
}

TEST(BurstStep, GrowsThenHoldsAtItsCap) {
  const struct {
    const char* name;
    Shell kind;
    int n;
    int start_w, start_h;
    std::vector<int> widths, heights;
  } cases[] = {
      {"rocket 1", Shell::kRocket, 1, 6, 6,
       {6, 36, 66, 96, 126, 156, 150, 150}, {6, 36, 66, 96, 126, 156, 151, 151}},
      {"airburst 1", Shell::kAirburst, 1, 1, 1,
       {1, 36, 71, 106, 141, 175, 175}, {1, 32, 63, 94, 125, 157, 157}},
      {"rocket 2", Shell::kRocket, 2, 5, 4,
       {5, 35, 65, 95, 125, 150, 150}, {4, 28, 52, 76, 100, 120, 120}},
      {"rocket 9", Shell::kRocket, 9, 6, 6,
       {6, 46, 86, 126, 166, 206, 205}, {6, 46, 86, 126, 166, 206, 205}},
  };
  // Each recorded size is the one read back in that frame, so it shows the previous frame's
  // resize: rocket 1 reads 126, below 150, and grows by 30 to 156; it then reads 156, above 149,
  // and is set to its cap 150 × 151, which the last two frames read back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowRig rig;
    rig.LoadQuiet();
    const SpriteId id = BurstSprite(rig, c.kind, c.n);
    rig.sprite(id).width = c.start_w;
    rig.sprite(id).height = c.start_h;
    StartBurst(rig, c.kind, c.n);
    std::vector<int> widths, heights;
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
      rig.Frame();
      const Burst& b = BurstOf(rig.state(), {c.kind, c.n});
      widths.push_back(b.width);
      heights.push_back(b.height);
    }
    EXPECT_EQ(widths, c.widths);
    EXPECT_EQ(heights, c.heights);
  }
}

TEST(BurstStep, Rocket2LeavesWidths119And120Alone) {
  const struct {
    int width;
    CallLog resize;  // the size calls of the frame
  } cases[] = {
      {118, {"D SetHeight 6 70", "D SetWidth 6 148"}},
      {119, {}},
      {120, {}},
      {121, {"D SetHeight 6 120", "D SetWidth 6 150"}},
  };
  // Rocket 2 grows below 119 and is capped above 120, so widths 119 and 120 trigger neither; 118
  // grows to 148 × 70 (46 + 24) and 121 is capped at 150 × 120, with the height set before the
  // width.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    ShowRig rig;
    rig.LoadQuiet();
    const SpriteId id = rig.state().rockets[2].burst.sprite;
    // Pins the sprite id that the expected log lines name.
    ASSERT_EQ(id, 6);
    rig.sprite(id).width = c.width;
    rig.sprite(id).height = 46;
    StartBurst(rig, Shell::kRocket, 2);
    CallLog resize;
    for (const auto& line : rig.Frame()) {
      if (line.rfind("D SetHeight ", 0) == 0 || line.rfind("D SetWidth ", 0) == 0) resize.push_back(line);
    }
    EXPECT_EQ(resize, c.resize);
  }
}

TEST(BurstStep, CentresWithHalvesToEven) {
  const struct {
    int x, y, width, height;
    int left, top;
  } cases[] = {
      {10, 130, 35, 151, -8, 54},   // -7.5 → -8, 54.5 → 54
      {11, 130, 35, 150, -6, 55},   // -6.5 → -6
      {0, 90, 1, 1, 0, 90},         // -0.5 → 0, 89.5 → 90
      {300, 165, 175, 154, 212, 88},
      {789, 90, 205, 205, 686, -12},  // 686.5 → 686, -12.5 → -12
  };
  // The sprite is placed at the half-even rounding of the centre minus half the read-back size:
  // 300 − 175 / 2 = 212.5 gives 212, and 165 − 154 / 2 = 88.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    ShowRig rig;
    rig.LoadQuiet();
    rig.state().rockets[1].burst.x = c.x;
    rig.state().rockets[1].burst.y = std::int16_t(c.y);
    const SpriteId id = rig.state().rockets[1].burst.sprite;
    rig.sprite(id).width = c.width;
    rig.sprite(id).height = c.height;
    StartBurst(rig, Shell::kRocket, 1);
    const CallLog frame = rig.Frame();
    const std::string sid = std::to_string(id);
    const int set_x = IndexOf(frame, "D SetX " + sid + " " + std::to_string(c.left));
    ASSERT_GE(set_x, 0);
    EXPECT_EQ(frame[std::size_t(set_x) + 1], "D SetY " + sid + " " + std::to_string(c.top));
    EXPECT_EQ(frame[std::size_t(set_x) + 2], "D Draw " + sid);
  }
}

TEST(BurstStep, HugeReadBackSizesDoNotOverflow) {
  ShowRig rig;
  rig.LoadQuiet();
  const SpriteId id = rig.state().rockets[1].burst.sprite;
  rig.sprite(id).width = 6;
  // Growing by 30 would pass the 32-bit limit, so the height saturates at 2147483647; the top, 130
  // − 1073741823.5, rounds half-even to −1073741694.
  rig.sprite(id).height = 2147483647;
  StartBurst(rig, Shell::kRocket, 1);
  const CallLog frame = rig.Frame();
  EXPECT_GE(IndexOf(frame, "D SetHeight " + std::to_string(id) + " 2147483647"), 0);
  EXPECT_GE(IndexOf(frame, "D SetY " + std::to_string(id) + " -1073741694"), 0);
}

TEST(BurstStep, EndsOnItsEndFrameWhichIsNeverDrawn) {
  const struct {
    Shell kind;
    int n;
    int end_frame, reset_h, reset_w, range;
  } cases[] = {
      {Shell::kRocket, 1, 4, 6, 6, 790},   {Shell::kAirburst, 1, 5, 1, 1, 780},
      {Shell::kAirburst, 2, 5, 6, 6, 780}, {Shell::kRocket, 2, 4, 4, 5, 780},
      {Shell::kAirburst, 3, 4, 6, 8, 780}, {Shell::kRocket, 3, 4, 8, 9, 780},
      {Shell::kAirburst, 4, 4, 5, 4, 780}, {Shell::kRocket, 4, 4, 4, 8, 780},
      {Shell::kAirburst, 5, 4, 1, 1, 780}, {Shell::kRocket, 5, 4, 1, 1, 780},
      {Shell::kAirburst, 6, 4, 1, 1, 780}, {Shell::kRocket, 6, 4, 1, 1, 780},
      {Shell::kAirburst, 7, 4, 1, 1, 780}, {Shell::kRocket, 7, 4, 1, 1, 780},
      {Shell::kAirburst, 8, 4, 1, 1, 780}, {Shell::kRocket, 8, 4, 1, 1, 780},
      {Shell::kAirburst, 9, 4, 1, 1, 780}, {Shell::kRocket, 9, 6, 6, 6, 780},
  };
  for (const auto& c : cases) {
    const bool rocket = c.kind == Shell::kRocket;
    SCOPED_TRACE((rocket ? "rocket " : "airburst ") + std::to_string(c.n));
    ShowRig rig;
    rig.host.tick = 123456;
    rig.LoadQuiet();
    Burst& b = BurstOf(rig.state(), {c.kind, c.n});
    StartBurst(rig, c.kind, c.n);
    // Stage 4 animates; count 25 lets the test see the end clear it.
    b.stage = 4;
    b.count = 25;
    const SpriteId id = BurstSprite(rig, c.kind, c.n);

    Random twin = rig.random;  // the generator as the burst end will find it
    int frames = 0;
    // The 20-frame cap stops the loop if the burst never ends.
    while (b.active && frames < 20) {
      rig.Frame();
      ++frames;
    }
    std::vector<int> drawn;
    // Frames 1 up to end_frame − 1 are drawn; reaching end_frame ends the burst before any draw,
    // e.g. rocket 1 draws 1, 2, 3.
    for (int f = 1; f < c.end_frame; ++f) drawn.push_back(f);
    EXPECT_EQ(rig.sprite(id).drawn, drawn);
    EXPECT_EQ(b.stage, 0);
    EXPECT_EQ(b.count, 0);
    // The sprite is shrunk back to the row's reset size and rewound to frame 1, ready for the next
    // burst.
    EXPECT_EQ(rig.sprite(id).height, c.reset_h);
    EXPECT_EQ(rig.sprite(id).width, c.reset_w);
    EXPECT_EQ(rig.sprite(id).frame, 1);
    // Reseeding the copy with the host tick reproduces the draw made at the burst end, so the new
    // x must be floor(r × range): below 790 for rocket 1 and below 780 for the rest.
    twin.Reseed(123456);
    EXPECT_EQ(b.x, int(std::floor(twin.Next() * c.range)));
  }
}

TEST(BurstStep, AnimatesOnlyAtStage4) {
  // At every stage but 4, no frame is stepped and the burst stays active for ten frames.
  for (const std::int16_t stage : {0, 1, 3, 5, 8}) {
    SCOPED_TRACE(stage);
    ShowRig rig;
    rig.LoadQuiet();
    StartBurst(rig, Shell::kAirburst, 3);
    rig.state().airbursts[3].burst.stage = stage;
    for (int i = 0; i < 10; ++i) {
      for (const auto& line : rig.Frame()) ASSERT_EQ(line.rfind("D NextFrame", 0), std::string::npos);
    }
    EXPECT_TRUE(rig.state().airbursts[3].burst.active);
  }
  // At stage 4 a frame is stepped only when its delay has run out.
  ShowRig rig;
  rig.LoadQuiet();
  StartBurst(rig, Shell::kAirburst, 3);
  rig.state().airbursts[3].burst.stage = 4;
  // DelayElapsed false holds the frame at 1; true lets NextFrame move it to 2.
  rig.display.delay_elapsed = false;
  rig.Frame();
  EXPECT_EQ(rig.sprite(rig.state().airbursts[3].burst.sprite).frame, 1);
  rig.display.delay_elapsed = true;
  rig.Frame();
  EXPECT_EQ(rig.sprite(rig.state().airbursts[3].burst.sprite).frame, 2);
}

TEST(BurstSounds, OneSoundPerBurstInItsFirstFrame) {
  ShowRig rig;
  rig.LoadQuiet();
  StartBurst(rig, Shell::kAirburst, 1);
  rig.state().airbursts[1].burst.stage = 4;
  std::vector<int> frames_with_sound;
  // The loop runs until the burst ends; the sound, on buffer 104, must come once, in the first
  // frame.
  for (int frame = 1; rig.state().airbursts[1].burst.active && frame < 20; ++frame) {
    const auto sounds = Filter(rig.Frame(), "S ");
    if (!sounds.empty()) {
      EXPECT_EQ(sounds, CallLog{"S Play 104 -1 -1"});
      frames_with_sound.push_back(frame);
    }
  }
  EXPECT_FALSE(rig.state().airbursts[1].burst.active);
  EXPECT_EQ(frames_with_sound, std::vector<int>{1});
}

TEST(BurstSounds, SimultaneousBurstsSoundInTheirOwnOrder) {
  // Flags and clock are switched on so the sounds' place in the frame can be checked against their
  // draws.
  ShowRig rig({{"FlagsWavy", "1"}, {"Clock", "1"}});
  rig.LoadQuiet();
  // Started in reverse order, yet the sounds follow kPairs: rocket 9, airburst 1, rocket 1,
  // airburst 2, with rockets on buffer 103 and airbursts on 104.
  StartBurst(rig, Shell::kAirburst, 2);
  StartBurst(rig, Shell::kRocket, 1);
  StartBurst(rig, Shell::kAirburst, 1);
  StartBurst(rig, Shell::kRocket, 9);
  const CallLog frame = rig.Frame();
  EXPECT_EQ(Filter(frame, "S "),
            (CallLog{"S Play 103 -1 -1", "S Play 104 -1 -1", "S Play 103 -1 -1", "S Play 104 -1 -1"}));
  // Between the flags and the clock.
  const int first_sound = IndexOf(frame, "S Play 103 -1 -1");
  EXPECT_GT(first_sound, IndexOf(frame, "D Draw " + std::to_string(rig.state().right_flag_sprite)));
  EXPECT_LT(first_sound, IndexOf(frame, "D SelectFont Arial 16 1 0 0 0"));
}

TEST(BurstSounds, OffUnlessSoundExplodeIsExactly1) {
  // Any value other than 1 silences burst sounds, including 2 and −1.
  for (const char* value : {"0", "2", "-1"}) {
    SCOPED_TRACE(value);
    ShowRig rig({{"SoundExplode", value}});
    rig.LoadQuiet();
    StartBurst(rig, Shell::kAirburst, 1);
    StartBurst(rig, Shell::kRocket, 9);
    EXPECT_TRUE(Filter(rig.Frame(), "S ").empty());
  }
}

TEST(RisingPhase, LaunchSoundOncePerLaunchFromTheRocketsBuffer) {
  // Indexed by rocket number: 101 for rockets whose row has kShoot, 102 for those with kShoot2.
  const BufferId buffer[] = {0, 101, 101, 102, 102, 101, 102, 101, 101, 102};
  for (int rocket = 1; rocket <= 9; ++rocket) {
    SCOPED_TRACE(rocket);
    ShowRig rig;
    rig.LoadQuiet();
    rig.state().rockets[rocket].rising = true;
    EXPECT_EQ(Filter(rig.Frame(), "S "),
              CallLog{"S Play " + std::to_string(buffer[rocket]) + " -1 -1"});
    // The second frame is silent because the launch cleared sound_pending.
    EXPECT_TRUE(Filter(rig.Frame(), "S ").empty());
  }
}

TEST(RisingPhase, SilentLaunchIsNotReplayedWhenSoundComesBack) {
  ShowRig rig({{"SoundShoot", "0"}});
  rig.LoadQuiet();
  rig.state().rockets[4].rising = true;
  EXPECT_TRUE(Filter(rig.Frame(), "S ").empty());
  // The silent launch still clears sound_pending, so turning sound back on later plays nothing.
  EXPECT_FALSE(rig.state().rockets[4].sound_pending);
  rig.settings().SoundShoot = 1;
  EXPECT_TRUE(Filter(rig.Frame(), "S ").empty());
}

TEST(RisingPhase, DrawsSparksThenStepsAtMostEvery50Ms) {
  const struct {
    std::uint32_t last, now;
    bool steps;
  } cases[] = {
      {0, 1000000, true},
      {1000, 1049, false},
      {1000, 1050, true},
      {0xFFFFFFF0u, 0x20, false},  // 48 ms across the wrap
      {0xFFFFFFF0u, 0x22, true},   // 50 ms across the wrap
      {0x7FFFFFF0u, 0x80000022u, true},
  };
  // A step is due when the unsigned difference now − last reaches 50 ms: 0xFFFFFFF0 to 0x22 is 50
  // across the wrap, while 0x20 is only 48.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.last << " → " << c.now);
    ShowRig rig;
    rig.LoadQuiet();
    rig.state().rockets[5].rising = true;
    rig.state().rockets[5].sound_pending = false;
    rig.state().rockets[5].last_step_tick = c.last;
    rig.host.tick = c.now;
    rig.host.tick_step = 7;
    const CallLog frame = rig.Frame();
    const auto& sparks = rig.state().rockets[5].sparks;
    // Sparks 0 … 20 drawn in order, straight after the background.
    for (int i = 0; i < 21; ++i) {
      // Entries 0 and 1 are the Fill and the background draw, so the sparks sit at entries 2 to
      // 22.
      EXPECT_EQ(frame[std::size_t(2 + i)], "D Draw " + std::to_string(sparks[std::size_t(i)]));
    }
    // A step reads each spark's y, so a GetY for spark 0 marks that one happened.
    const bool stepped = IndexOf(frame, "D GetY " + std::to_string(sparks[0])) >= 0;
    EXPECT_EQ(stepped, c.steps);
    // The time stored is read after the step.
    EXPECT_EQ(rig.state().rockets[5].last_step_tick, c.steps ? c.now + 7 : c.last);
  }
}

TEST(RisingPhase, RiseEndingInAStepBurstsInTheSameFrame) {
  ShowRig rig;
  rig.LoadQuiet();
  ShowState& s = rig.state();
  s.rockets[1].rising = true;
  s.rockets[1].sound_pending = false;
  for (const SpriteId spark : s.rockets[1].sparks) rig.sprite(spark).y = 120;
  s.rockets[1].sightings = 19;
  const CallLog frame = rig.Frame();
  EXPECT_TRUE(s.rockets[1].burst.active);
  EXPECT_FALSE(s.rockets[1].rising);
  const std::string burst = std::to_string(s.rockets[1].burst.sprite);
  // The burst is drawn after the last spark's GetY, in the same frame in which the rise ended.
  EXPECT_GT(IndexOf(frame, "D Draw " + burst), IndexOf(frame, "D GetY " + std::to_string(s.rockets[1].sparks[20])));
  // Only the burst sound plays, since the test cleared sound_pending.
  EXPECT_EQ(Filter(frame, "S "), CallLog{"S Play 103 -1 -1"});
  // The sparks are not drawn while the rocket bursts.
  EXPECT_EQ(IndexOf(rig.Frame(), "D Draw " + std::to_string(s.rockets[1].sparks[0])), -1);
}

TEST(RisingPhase, RelaunchDuringABurstRisesForOneFrame) {
  ShowRig rig;
  rig.LoadQuiet();
  ShowState& s = rig.state();
  // A rocket relaunched while its burst is still showing.
  s.rockets[7].burst.active = true;
  s.rockets[7].rising = true;
  s.rockets[7].sound_pending = true;
  const CallLog frame = rig.Frame();
  // The sparks are drawn before the burst step reads its width, and the launch sound plays from
  // buffer 101 (rocket 7's kShoot); after one frame the rise is over.
  EXPECT_LT(IndexOf(frame, "D Draw " + std::to_string(s.rockets[7].sparks[20])),
            IndexOf(frame, "D GetWidth " + std::to_string(s.rockets[7].burst.sprite)));
  EXPECT_EQ(Filter(frame, "S Play 101"), CallLog{"S Play 101 -1 -1"});
  EXPECT_FALSE(s.rockets[7].rising);
  EXPECT_EQ(IndexOf(rig.Frame(), "D Draw " + std::to_string(s.rockets[7].sparks[0])), -1);
}

}  // namespace
}  // namespace lumivane::testing

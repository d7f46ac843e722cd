// Flags, logo, clock and message over the shells.
#include <gtest/gtest.h>

#include "support/show_rig.h"

namespace lumivane::testing {
namespace {

// What a frame draws between the background and the flip.
CallLog Overlays(ShowRig& rig) {
  CallLog frame = rig.Frame();
  // Drops the frame's first two calls and its last one, so only what lies between the background
  // and the flip remains; the frame must log at least three calls.
  return CallLog(frame.begin() + 2, frame.end() - 1);
}

// The clock font follows FontSize while the message keeps size 20, and a switch is on only when it
// reads 1, so 2 and -1 draw nothing.
TEST(Overlays, ClockAndMessageText) {
  const struct {
    const char* name;
    ShowRig::Overrides settings;
    CallLog calls;
  } cases[] = {
      {"all off", {}, {}},
      {"clock", {{"Clock", "1"}}, {"D SelectFont Arial 16 1 0 0 0", "D DrawString T72000 500 570 65535"}},
      {"clock size 30 and message",
       {{"Clock", "1"}, {"FontSize", "30"}, {"MessageOn", "1"}},
       {"D SelectFont Arial 30 1 0 0 0", "D DrawString T72000 500 570 65535", "D SelectFont Arial 20 1 0 0 0",
        "D DrawString Hello 0 0 16777215"}},
      {"empty message",
       {{"MessageOn", "1"}, {"Message", ""}},
       {"D SelectFont Arial 20 1 0 0 0", "D DrawString '' 0 0 16777215"}},
      {"switches other than 1 are off", {{"Clock", "2"}, {"MessageOn", "-1"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowRig rig(c.settings);
    // The fake floors to whole seconds, so 72000.4 is drawn as T72000.
    rig.host.time_of_day = 72000.4;
    rig.LoadQuiet();
    EXPECT_EQ(Overlays(rig), c.calls);
    // Chosen afresh every frame.
    EXPECT_EQ(Overlays(rig), c.calls);
  }
}

// The clock text is taken at the load and at each SecondTick, not at each frame: moving the time
// to 3601 shows nothing new until the tick.
TEST(Overlays, ClockShowsTheTimeFromLoadUntilTheFirstTick) {
  ShowRig rig({{"Clock", "1"}});
  rig.host.time_of_day = 3600;
  rig.LoadQuiet();
  rig.host.time_of_day = 3601;
  EXPECT_EQ(Filter(rig.Frame(), "D DrawString "), CallLog{"D DrawString T3600 500 570 65535"});
  rig.show.SecondTick();
  EXPECT_EQ(Filter(rig.Frame(), "D DrawString "), CallLog{"D DrawString T3601 500 570 65535"});
}

TEST(Overlays, FlagsThenLogoAnimatedWhenTheirDelayHasRunOut) {
  for (const bool elapsed : {true, false}) {
    SCOPED_TRACE(elapsed);
    ShowRig rig({{"FlagsWavy", "1"}, {"FlagsLogo", "1"}});
    rig.LoadQuiet();
    rig.display.delay_elapsed = elapsed;
    const ShowState& s = rig.show.state();
    CallLog expected;
    // Left flag, right flag, then logo; each one asks DelayElapsed, steps its frame only on a yes,
    // then draws.
    for (const SpriteId id : {s.left_flag_sprite, s.right_flag_sprite, s.logo_sprite}) {
      const std::string sid = std::to_string(id);
      expected.push_back("D DelayElapsed " + sid);
      if (elapsed) expected.push_back("D NextFrame " + sid);
      expected.push_back("D Draw " + sid);
    }
    EXPECT_EQ(Overlays(rig), expected);
    // It reads 3 when no step is taken and 4 after one NextFrame.
    EXPECT_EQ(rig.sprite(s.right_flag_sprite).frame, elapsed ? 4 : 3);
  }
}

TEST(Overlays, FlagsAndLogoSwitchedSeparately) {
  ShowRig flags({{"FlagsWavy", "1"}});
  flags.LoadQuiet();
  // Two flag sprites with three calls each, since the fake's delay_elapsed defaults to true.
  EXPECT_EQ(Overlays(flags).size(), 6u);
  // Frame clears the log first, so this searches only the frame just drawn.
  EXPECT_EQ(IndexOf(flags.log, "D Draw " + std::to_string(flags.show.state().logo_sprite)), -1);

  ShowRig logo({{"FlagsLogo", "1"}, {"LogoName", "/pics/mine.bmp"}});
  logo.LoadQuiet();
  // A one-frame logo steps back onto its only frame.
  const SpriteId id = logo.show.state().logo_sprite;
  EXPECT_EQ(Overlays(logo), (CallLog{"D DelayElapsed " + std::to_string(id), "D NextFrame " + std::to_string(id),
                                     "D Draw " + std::to_string(id)}));
  // The fake wraps NextFrame to 1 once frame reaches frames, so the single Draw records frame 1.
  EXPECT_EQ(logo.sprite(id).drawn, std::vector<int>{1});
}

}  // namespace
}  // namespace lumivane::testing

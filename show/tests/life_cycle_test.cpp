// The start-up timer, the input that ends the show, unload and shutdown.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "support/show_rig.h"

namespace lumivane::testing {
namespace {

// Ending the show stops and releases sounds 101 to 104, clears ssr and closes. It then emits
// exactly the sequence a host Unload gives (compare the Unload test), and finally H end.
const CallLog kExitCalls = {"S StopAll",     "S Release 101", "S Release 102", "S Release 103", "S Release 104",
                            "H ssr 0",       "H close",       "S Release 101", "S Release 102", "S Release 103",
                            "S Release 104", "S StopAll",     "H cursor 1",    "H end"};

// A key press or click ends the show at once, even with MouseSens 0. Afterwards every entry point,
// a second input included, logs nothing.
TEST(Exit, KeyOrClickEndsAtOnceWhateverMouseSens) {
  const std::pair<const char*, std::function<void(Show&)>> inputs[] = {
      {"key", [](Show& f) { f.OnKeyDown(65, 0); }},
      {"click", [](Show& f) { f.OnMouseDown(1, 0, 10, 10); }},
  };
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    // MouseSens 0 turns off ending by movement, so only the key or click can end the show here.
    ShowRig rig({{"MouseSens", "0"}});
    rig.LoadQuiet();
    input(rig.show);
    EXPECT_EQ(rig.log, kExitCalls);
    EXPECT_TRUE(rig.show.ended());

    rig.log.clear();
    input(rig.show);
    rig.show.OnFrame();
    rig.show.SecondTick();
    rig.show.LaunchTick();
    rig.show.Unload();
    EXPECT_TRUE(rig.log.empty());
  }
}

// Uses a full Load, so the cursor hide is logged. Repeated Unload followed by CloseDown still hide
// and show the cursor once each, and log one ssr 0 and one end.
TEST(Exit, CursorHiddenOnceAndShownOnce) {
  ShowRig rig;
  rig.show.Load();
  rig.show.Unload();
  rig.show.Unload();
  rig.show.CloseDown();
  EXPECT_EQ(Filter(rig.log, "H cursor"), (CallLog{"H cursor 0", "H cursor 1"}));
  EXPECT_EQ(Filter(rig.log, "H ssr"), CallLog{"H ssr 0"});
  EXPECT_EQ(Filter(rig.log, "H end"), CallLog{"H end"});
}

// A host unload logs only the release tail of the exit path, with no ssr, close or end. Frames and
// launch ticks after it do nothing.
TEST(Exit, UnloadByTheHostStopsTheShow) {
  ShowRig rig;
  rig.LoadQuiet();
  rig.show.Unload();
  EXPECT_EQ(rig.log, (CallLog{"S Release 101", "S Release 102", "S Release 103", "S Release 104", "S StopAll", "H cursor 1"}));
  rig.log.clear();
  rig.show.OnFrame();
  rig.show.LaunchTick();
  EXPECT_TRUE(rig.log.empty());
}

// A mouse movement at a time of day; -1 marks where the show is expected to end.
struct Move {
  // Seconds since midnight, fed to host.time_of_day before the move.
  double at;
  int count_after;  // MoveCount after the event; -1: the show ended here
};

// A window opens on the first counted move. A move more than ten seconds after the window opened
// resets the count to 0, but the count is checked first. Across midnight: a window opened at 86398
// is 7 seconds old at 5 (count 3) and 11 seconds old at 9 (reset to 0).
TEST(Exit, MouseMovementsWithinTenSeconds) {
  const struct {
    const char* name;
    const char* sens;
    std::vector<Move> moves;
  } cases[] = {
      {"four quick moves end", "4", {{100, 1}, {101, 2}, {102, 3}, {103, -1}}},
      {"a pause discards the count",
       "4",
       {{100, 1}, {101, 2}, {112, 0}, {113, 1}, {114, 2}, {115, 3}, {115.5, -1}}},
      {"the count is compared before the age", "4", {{100, 1}, {101, 2}, {102, 3}, {200, -1}}},
      {"exactly ten seconds keeps the window", "3", {{100, 1}, {110, 2}, {110.4, -1}}},
      {"sens 1 ends on the first move", "1", {{100, -1}}},
      {"sens 0 never ends", "0", {{100, 1}, {100, 2}, {100, 3}, {100, 4}, {100, 5}, {111, 0}}},
      {"negative sens never ends", "-3", {{100, 1}, {100, 2}, {100, 3}, {100, 4}}},
      // A window opened before midnight still expires ten seconds later.
      {"across midnight", "100", {{86398, 1}, {86399, 2}, {20, 0}, {21, 1}, {22, 2}}},
      {"across midnight within ten seconds", "100", {{86398, 1}, {86399.7, 2}, {5, 3}, {9, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowRig rig({{"MouseSens", c.sens}});
    rig.LoadQuiet();
    for (const Move& m : c.moves) {
      rig.host.time_of_day = m.at;
      rig.show.OnMouseMove(0, 0, 5, 5);
      if (m.count_after < 0) {
        EXPECT_TRUE(rig.show.ended()) << "at " << m.at;
        EXPECT_EQ(rig.log, kExitCalls);
      } else {
        EXPECT_FALSE(rig.show.ended()) << "at " << m.at;
        EXPECT_EQ(rig.show.move_count(), m.count_after) << "at " << m.at;
      }
    }
  }
}

// With MouseSens 0 the move counter saturates at 32767 and the show never ends.
TEST(Exit, MoveCountStopsAt32767) {
  ShowRig rig({{"MouseSens", "0"}});
  rig.LoadQuiet();
  for (int i = 0; i < 33000; ++i) rig.show.OnMouseMove(0, 0, i, i);
  EXPECT_EQ(rig.show.move_count(), 32767);
  EXPECT_FALSE(rig.show.ended());
}

// show_seconds climbs to 20000, and the next tick sets it to 40, not 1. No tick logs any engine
// call.
TEST(StartupTimer, ShowSecondsRestartAt40After20000) {
  ShowRig rig;
  rig.LoadQuiet();
  for (int i = 0; i < 20000; ++i) rig.show.SecondTick();
  EXPECT_EQ(rig.show.show_seconds(), 20000);
  rig.show.SecondTick();
  EXPECT_EQ(rig.show.show_seconds(), 40);
  EXPECT_TRUE(rig.log.empty());
}

// With SoundDis 1, both sound settings drop to 0 on tick DisableSoundIn and stay there. A value of
// 0, a negative value, or one above 20000 never cuts, because the counter restarts at 40. Any
// other SoundDis never cuts either. The run of 20100 ticks passes that restart.
TEST(StartupTimer, SoundCutOff) {
  const struct {
    const char* dis;
    const char* in;
    int cut_at;  // tick on which the sounds go off; 0: never within the run
  } cases[] = {{"1", "30", 30}, {"1", "600", 600}, {"1", "20000", 20000}, {"1", "20001", 0},
               {"1", "0", 0},   {"1", "-5", 0},    {"0", "30", 0},        {"2", "30", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("SoundDis ") + c.dis + " DisableSoundIn " + c.in);
    ShowRig rig({{"SoundDis", c.dis}, {"DisableSoundIn", c.in}});
    rig.LoadQuiet();
    for (int tick = 1; tick <= 20100; ++tick) {
      rig.show.SecondTick();
      // Sound must be on before the cut tick and off from it onward.
      const bool off = c.cut_at != 0 && tick >= c.cut_at;
      if ((rig.show.settings().SoundShoot == 0) != off ||
          (rig.show.settings().SoundExplode == 0) != off) {
        ADD_FAILURE() << "sound " << (off ? "still on" : "off") << " at tick " << tick;
        // Reports only the first mismatch, so one bad case does not flood the output.
        break;
      }
    }
  }
}

// The flags the staggered start has set, as "r<n>" and "a<n>".
std::vector<std::string> Started(const ShowState& s) {
  // Also checks that the staggered start sets each entry's enabled flag and its started flag
  // together.
  std::vector<std::string> out;
  for (int n = 1; n <= 9; ++n) {
    EXPECT_EQ(s.rockets[n].enabled, s.rockets[n].rising) << "rocket " << n;
    EXPECT_EQ(s.airbursts[n].enabled, s.airbursts[n].burst.active) << "airburst " << n;
    if (s.rockets[n].enabled) out.push_back("r" + std::to_string(n));
    if (s.airbursts[n].enabled) out.push_back("a" + std::to_string(n));
  }
  return out;
}

// The second-by-second timer brings in airburst 1, then rocket 1, and so on, alternating up to
// airburst 9. Rocket 9 is never enabled by it.
TEST(StartupTimer, BringsShellsInOneByOne) {
  const std::map<int, std::string> at = {
      {3, "a1"},  {6, "r1"},  {11, "a2"}, {14, "r2"}, {18, "a3"}, {22, "r3"},
      {26, "a4"}, {30, "r4"}, {35, "a5"}, {39, "r5"}, {44, "a6"}, {48, "r6"},
      {52, "a7"}, {56, "r7"}, {60, "a8"}, {64, "r8"}, {69, "a9"}};
  ShowRig rig;
  rig.LoadQuiet();
  std::set<std::string> expected;
  for (int tick = 1; tick <= 75; ++tick) {
    rig.show.SecondTick();
    if (at.count(tick)) expected.insert(at.at(tick));
    const auto started = Started(rig.show.state());
    EXPECT_EQ(std::set<std::string>(started.begin(), started.end()), expected) << "tick " << tick;
  }
  EXPECT_FALSE(rig.show.state().rockets[9].enabled);

  // After the restart at 40 the rows from 44 on fire again, the earlier ones do not.
  for (int tick = 76; tick <= 20000; ++tick) rig.show.SecondTick();
  // Clears every flag so the ticks after the restart show only what fires again.
  ShowState& s = rig.state();
  for (int n = 1; n <= 9; ++n) {
    s.rockets[n].enabled = s.rockets[n].rising = s.airbursts[n].enabled = s.airbursts[n].burst.active = false;
  }
  rig.show.SecondTick();  // 40
  for (int tick = 41; tick <= 70; ++tick) rig.show.SecondTick();
  const auto again = Started(rig.show.state());
  EXPECT_EQ(std::set<std::string>(again.begin(), again.end()),
            (std::set<std::string>{"a6", "r6", "a7", "r7", "a8", "r8", "a9"}));
}

// Rocket 1 starts at tick 6. On the next frame its launch sound plays, and its first spark is
// drawn straight after.
TEST(StartupTimer, RocketStartsRisingWithItsLaunchSoundDue) {
  ShowRig rig;
  rig.LoadQuiet();
  for (int tick = 1; tick <= 6; ++tick) rig.show.SecondTick();
  const CallLog frame = rig.Frame();
  // Rocket 1's launch sound, then its 21 sparks.
  const int sound = IndexOf(frame, "S Play 101 -1 -1");
  ASSERT_GE(sound, 0);
  EXPECT_EQ(frame[std::size_t(sound) + 1],
            "D Draw " + std::to_string(rig.show.state().rockets[1].sparks[0]));
}

}  // namespace
}  // namespace lumivane::testing

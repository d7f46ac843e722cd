// The show driver as every host uses it: Start with the pointer's position, input pumped in,
// Advance with the host's clock. Frame grid, catch-up and restart, the timers, the order on one
// millisecond, real pointer movement and the end of the show.
#include "show/show_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/show_rig.h"

namespace lumivane {
namespace {

// Records what the driver delivers, stamped with the time of the Advance that delivered it; can
// end itself on a chosen event, as the show does on input.
class RecordingShow : public DrivenShow {
 public:
  std::vector<std::string> log;
  DriverMs now = 0;
  std::string ends_on;  // "key", "second", …; empty: never

  void SecondTick() override { Note("second"); }
  void LaunchTick() override { Note("launch"); }
  void OnKeyDown(int32_t, int32_t) override { Note("key"); }
  void OnMouseDown(int32_t, int32_t, int32_t, int32_t) override { Note("click"); }
  void OnMouseMove(int32_t, int32_t, int32_t x, int32_t y) override {
    Note("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void OnFrame() override { Note("frame"); }
  bool ended() const override { return ended_; }

 private:
  void Note(const std::string& what) {
    ASSERT_FALSE(ended_) << what << " after the end";
    log.push_back(std::to_string(now) + " " + what);
    if (what.rfind(ends_on, 0) == 0 && !ends_on.empty()) ended_ = true;
  }
  bool ended_ = false;
};

// One step of a host's loop.
struct Op {
  enum Kind { kAdvance, kAdvanceEachMs, kKey, kClick, kPointer, kForget } kind;
  DriverMs at;
  DriverMs to = 0;        // kAdvanceEachMs: every millisecond from `at` to `to`
  ScreenPoint point{};    // kPointer
};
Op Advance(DriverMs at) { return {Op::kAdvance, at}; }
Op AdvanceEachMs(DriverMs from, DriverMs to) { return {Op::kAdvanceEachMs, from, to}; }
Op Key(DriverMs at) { return {Op::kKey, at}; }
Op Click(DriverMs at) { return {Op::kClick, at}; }
Op Pointer(DriverMs at, int x, int y) { return {Op::kPointer, at, 0, {x, y}}; }
// Clears the log: what came before is not the case's point.
Op Forget() { return {Op::kForget, 0}; }

struct Result {
  std::vector<std::string> log;
  ShowDriver::Step last{};
  std::uint64_t restarts = 0;
};

Result Drive(const std::vector<Op>& ops, std::optional<ScreenPoint> start, const std::string& ends_on = "",
             bool frames = true, bool started = true) {
  RecordingShow show;
  show.ends_on = ends_on;
  ShowDriver driver(show, 60);
  if (started) driver.Start(0, start);
  Result r;
  auto advance = [&](DriverMs now) {
    show.now = now;
    r.last = driver.Advance(now);
  };
  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::kAdvance: advance(op.at); break;
      case Op::kAdvanceEachMs:
        for (DriverMs t = op.at; t <= op.to; ++t) advance(t);
        break;
      case Op::kKey: driver.Key(op.at, 65, 0); break;
      case Op::kClick: driver.Click(op.at, 1, 0, 7, 8); break;
      case Op::kPointer: driver.Pointer(op.at, op.point, 0, 0, op.point.x, op.point.y); break;
      case Op::kForget: show.log.clear(); break;
    }
  }
  r.restarts = driver.frame_grid().restarts();
  r.log = show.log;
  if (!frames) std::erase_if(r.log, [](const std::string& s) { return s.ends_with(" frame"); });
  return r;
}

using Log = std::vector<std::string>;

TEST(ShowDriver, PacingTimersAndOrder) {
  struct Case {
    const char* name;
    std::vector<Op> ops;
    bool frames;  // false: the frames are left out of the log
    Log expected;
    std::uint32_t last_wait;
    std::uint64_t restarts = 0;  // of the frame grid
  };
  const Case cases[] = {
      {"frames on the 60 Hz grid, the first one period after the start",
       {AdvanceEachMs(0, 100)},
       true,
       {"16 frame", "33 frame", "50 frame", "66 frame", "83 frame", "100 frame"},
       16},
      {"late wake-ups keep the grid",
       {Advance(20), Advance(36), Advance(50), Advance(70)},
       true,
       {"20 frame", "36 frame", "50 frame", "70 frame"},
       13},
      {"up to two periods behind: the missed frames follow at once",
       {Advance(56), Advance(56), Advance(56), Advance(56)},
       true,
       {"56 frame", "56 frame", "56 frame"},
       10},
      {"a stall: one frame, then the grid starts again from there",
       {Advance(500), Advance(500), Advance(515), Advance(516), Advance(533)},
       true,
       {"500 frame", "516 frame", "533 frame"},
       17,
       1},
      {"both timers once a second, the start-up timer first",
       {AdvanceEachMs(0, 2000)},
       false,
       {"1000 second", "1000 launch", "2000 second", "2000 launch"},
       16},
      {"a late timer ticks once and keeps its second grid",
       {AdvanceEachMs(0, 900), Advance(1400), Advance(1999), Advance(2000)},
       false,
       {"1400 second", "1400 launch", "2000 second", "2000 launch"},
       15,
       2},
      {"a timer more than a second late ticks once, then a second after",
       {Advance(2500), Advance(3000), Advance(3499), Advance(3500)},
       false,
       {"2500 second", "2500 launch", "3500 second", "3500 launch"},
       15,
       3},
      {"on one millisecond: timers, then input, then the frame",
       {AdvanceEachMs(0, 999), Forget(), Key(1000), Advance(1000)},
       true,
       {"1000 second", "1000 launch", "1000 key", "1000 frame"},
       16},
      {"input before the timer's moment comes first even when delivered later",
       {AdvanceEachMs(0, 998), Forget(), Click(999), Advance(1001)},
       true,
       {"1001 click", "1001 second", "1001 launch", "1001 frame"},
       15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Drive(c.ops, ScreenPoint{0, 0}, "", c.frames);
    EXPECT_EQ(r.log, c.expected);
    EXPECT_EQ(r.last.wait_ms, c.last_wait);
    EXPECT_FALSE(r.last.ended);
    EXPECT_EQ(r.restarts, c.restarts);
  }
}

TEST(ShowDriver, SixtyFramesASecondWithoutDrift) {
  RecordingShow show;
  ShowDriver driver(show, 60);
  driver.Start(5000, ScreenPoint{});
  // Woken up to 6 ms late at every frame for a minute: still exactly 60 frames a second.
  DriverMs now = 5000;
  for (int i = 0; i < 3600; ++i) {
    now = driver.frame_grid().next() + DriverMs(i % 7);
    driver.Advance(now);
  }
  EXPECT_EQ(driver.frames(), 3600u);
  EXPECT_EQ(driver.frame_grid().next(), 5000u + 3601 * 1000 / 60);
  EXPECT_EQ(driver.frame_grid().restarts(), 0u);
}

// A host may have the first frame at once; the grid then keeps its period from there, and the
// timers are not moved by it.
TEST(ShowDriver, FirstFrameAtOnceWhenAsked) {
  for (const bool at_once : {false, true}) {
    SCOPED_TRACE(at_once ? "at once" : "one period on");
    RecordingShow show;
    ShowDriver driver(show, 60);
    driver.Start(100, ScreenPoint{}, at_once);
    for (DriverMs t = 100; t <= 1100; ++t) {
      show.now = t;
      driver.Advance(t);
    }
    const std::string first = at_once ? "100 frame" : "116 frame";
    ASSERT_FALSE(show.log.empty());
    EXPECT_EQ(show.log.front(), first);
    EXPECT_EQ(show.log[1], at_once ? "116 frame" : "133 frame");
    EXPECT_EQ(driver.frames(), at_once ? 61u : 60u);
    EXPECT_NE(std::find(show.log.begin(), show.log.end(), "1100 second"), show.log.end());
    EXPECT_EQ(driver.frame_grid().restarts(), 0u);
  }
}

TEST(ShowDriver, InputWaitsForTheNextAdvance) {
  RecordingShow show;
  ShowDriver driver(show, 60);
  driver.Start(0, ScreenPoint{});
  EXPECT_EQ(driver.Advance(1).wait_ms, 15u);
  driver.Key(2, 65, 0);
  EXPECT_TRUE(show.log.empty());
  show.now = 2;
  EXPECT_EQ(driver.Advance(2).wait_ms, 14u);
  EXPECT_EQ(show.log, Log{"2 key"});
}

TEST(ShowDriver, PointerFilterAndTheEnd) {
  struct Case {
    const char* name;
    std::optional<ScreenPoint> start;
    std::vector<Op> ops;
    const char* ends_on;
    Log expected;
    bool ended;
  };
  const Case cases[] = {
      {"reports at the start position and repeated ones are not movement",
       ScreenPoint{100, 100},
       {Pointer(1, 100, 100), Pointer(2, 100, 100), Pointer(3, 101, 100), Pointer(4, 101, 100),
        Pointer(5, 100, 100), Advance(5)},
       "",
       {"5 move 101,100", "5 move 100,100"},
       false},
      {"the first real movement counts",
       ScreenPoint{100, 100},
       {Pointer(1, 140, 120), Advance(1)},
       "",
       {"1 move 140,120"},
       false},
      {"without a start position the first report only becomes the reference",
       std::nullopt,
       {Pointer(1, 10, 10), Pointer(2, 0, 0), Advance(2)},
       "",
       {"2 move 0,0"},
       false},
      {"the end stops what follows and later input",
       ScreenPoint{0, 0},
       {AdvanceEachMs(0, 999), Key(1000), Click(1000), Advance(1000), Key(1001), Advance(1001)},
       "key",
       {"1000 second", "1000 launch", "1000 key"},
       true},
      {"ending in the start-up timer: no launch tick, no frame",
       ScreenPoint{0, 0},
       {Key(999), Advance(1000)},
       "second",
       {"1000 key", "1000 second"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Drive(c.ops, c.start, c.ends_on, false);
    EXPECT_EQ(r.log, c.expected);
    EXPECT_EQ(r.last.ended, c.ended);
  }
}

TEST(ShowDriver, InputBeforeTheStartIsIgnored) {
  Result r = Drive({Key(0), Pointer(0, 5, 5), Advance(0)}, ScreenPoint{0, 0}, "", true, false);
  EXPECT_TRUE(r.log.empty());
}

// With the real show: four real movements end it at the default sensitivity, the very first one
// counted, and the driver then tells the host to stop.
TEST(ShowDriver, FourRealMovementsEndTheShow) {
  testing::ShowRig rig;  // "MouseSens" 4
  rig.LoadQuiet();
  ShowDriver driver(rig.show, 60);
  driver.Start(0, ScreenPoint{400, 300});
  driver.Pointer(1, {400, 300}, 0, 0, 0, 0);  // the window appeared under the still pointer
  for (int i = 1; i <= 3; ++i) driver.Pointer(DriverMs(i), {400 + i, 300}, 0, 0, 0, 0);
  EXPECT_FALSE(driver.Advance(3).ended);
  EXPECT_EQ(rig.show.move_count(), 3);
  driver.Pointer(4, {400, 310}, 0, 0, 0, 0);
  EXPECT_TRUE(driver.Advance(4).ended);
  EXPECT_TRUE(rig.show.ended());
}

}  // namespace
}  // namespace lumivane

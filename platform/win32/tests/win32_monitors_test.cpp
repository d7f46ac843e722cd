// Which monitors get a screen of the show, and in what order; and what the system reports here.
#include "platform/win32/monitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32_test_display.h"

namespace lumivane::win32 {
namespace {

// Checks ShowMonitors, which takes a list of Monitor values, a switch for taking every monitor and
// a fallback rectangle, and returns the monitors to cover. It then checks what ListMonitors and
// VirtualScreen report on the running machine, behind LUMIVANE_REQUIRE_DISPLAY. Results are
// compared as one string per monitor, so order, rectangle and the primary flag are checked
// together.
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::vector<std::string> Rects(const std::vector<Monitor>& monitors) {
  std::vector<std::string> out;
  // The dpi is left out of the text, so it is checked separately after the cases.
  for (const Monitor& m : monitors) out.push_back(Text(m.rect) + (m.primary ? " primary" : ""));
  return out;
}

TEST(ShowMonitors, PrimaryFirstAllOrOnlyThePrimary) {
  const RECT fallback{0, 0, 640, 480};
  const Monitor left{{-1280, 0, 0, 1024}, false, 96};
  const Monitor main{{0, 0, 1920, 1080}, true, 144};
  const Monitor right{{1920, -200, 4480, 1240}, false, 96};
  // empty has zero width, and upside_down has right and bottom before left and top. Both are
  // dropped, the second even though it is marked primary.
  const Monitor empty{{100, 100, 100, 500}, false, 96};
  const Monitor upside_down{{50, 50, 10, 10}, true, 96};
  struct Case {
    const char* name;
    std::vector<Monitor> monitors;
    bool every;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"one monitor", {main}, true, {"0,0-1920,1080 primary"}},
      {"primary listed second, a monitor left of it at negative x",
       {left, main, right},
       true,
       {"0,0-1920,1080 primary", "-1280,0-0,1024", "1920,-200-4480,1240"}},
      {"switch off: only the primary", {left, main, right}, false, {"0,0-1920,1080 primary"}},
      {"empty rectangles count for nothing", {empty, main, upside_down}, true, {"0,0-1920,1080 primary"}},
      {"a mirrored pair is one screen, primary if either is",
       {right, Monitor{main.rect, false, 96}, main},
       true,
       {"0,0-1920,1080 primary", "1920,-200-4480,1240"}},
      {"none marked primary: the first listed", {right, left}, true, {"1920,-200-4480,1240 primary", "-1280,0-0,1024"}},
      {"none marked primary, switch off", {right, left}, false, {"1920,-200-4480,1240 primary"}},
      {"no monitors: the fallback", {}, true, {"0,0-640,480 primary"}},
      {"only empty monitors: the fallback", {empty}, false, {"0,0-640,480 primary"}},
  };
  // Whenever no non-empty monitor is left, the fallback comes back marked primary, whatever the
  // switch says.
  for (const Case& c : cases) {
    EXPECT_EQ(Rects(ShowMonitors(c.monitors, c.every, fallback)), c.expected) << c.name;
  }
  // The monitor's own resolution goes with it.
  const auto shown = ShowMonitors({left, main}, true, fallback);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].dpi, 144);
  EXPECT_EQ(shown[1].dpi, 96);
}

// What the system reports agrees with itself: the primary monitor is at 0,0 and every monitor
// lies inside the virtual screen.
TEST(ShowMonitors, TheSystemsMonitorsLieInTheVirtualScreen) {
  LUMIVANE_REQUIRE_DISPLAY();
  const RECT screen = VirtualScreen();
  const auto monitors = ListMonitors();
  ASSERT_FALSE(monitors.empty());
  int primaries = 0;
  for (const Monitor& m : monitors) {
    EXPECT_GE(m.rect.left, screen.left) << Text(m.rect);
    EXPECT_GE(m.rect.top, screen.top) << Text(m.rect);
    EXPECT_LE(m.rect.right, screen.right) << Text(m.rect);
    EXPECT_LE(m.rect.bottom, screen.bottom) << Text(m.rect);
    if (m.primary) {
      ++primaries;
      EXPECT_EQ(m.rect.left, 0);
      EXPECT_EQ(m.rect.top, 0);
    }
  }
  // Exactly one primary is required, and it must sit at 0,0, the origin that lets monitors to its
  // left or above have negative coordinates.
  EXPECT_EQ(primaries, 1);
}

}  // namespace
}  // namespace lumivane::win32

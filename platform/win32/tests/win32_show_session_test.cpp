// The show window driven by its real message loop, with the settings in memory and an empty
// asset folder (the show then runs black): load order, input that ends the show, pointer
// filtering and the exit path.
#include "platform/win32/show_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32/monitors.h"
#include "platform/win32/power_hook_win.h"
#include "settings/memory_store.h"
#include "win32_test_display.h"

namespace lumivane::win32 {
namespace {

namespace fs = std::filesystem;

class ShowSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LUMIVANE_REQUIRE_DISPLAY();
    dir_ = fs::temp_directory_path() / ("lumivane_session_" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    trace_path_ = (dir_ / "trace.txt").string();
  }
  void TearDown() override {
    session_.reset();
    fs::remove_all(dir_);
  }

  void Make(bool play_sound = false) {
    ShowConfig config;
    config.asset_folder = (dir_ / "no_assets").string() + "\\";
    config.store = &store_;
    config.trace = HostTrace(trace_path_);
    config.play_sound = play_sound;
    config.on_end = [this] { ++ends_; };
    session_ = std::make_unique<ShowSession>(GetModuleHandleW(nullptr), std::move(config));
    ASSERT_NE(session_->window(), nullptr);
  }

  // Posts the messages, then a quit, and runs the loop until it returns.
  void RunWith(const std::vector<std::pair<UINT, LPARAM>>& messages) {
    for (const auto& [message, lparam] : messages) PostMessageW(session_->window(), message, 0, lparam);
    PostQuitMessage(0);
    session_->Run();
  }

  std::string Trace() const {
    std::ifstream in(trace_path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::string trace_path_;
  MemoryStore store_;
  std::unique_ptr<ShowSession> session_;
  int ends_ = 0;
};

TEST_F(ShowSessionTest, LoadSeedsHooksAndLeavesTheWindowHidden) {
  Make();
  ASSERT_TRUE(session_->Load());
  EXPECT_EQ(store_.Get("System", "SetReg"), "2");
  EXPECT_FALSE(IsWindowVisible(session_->window()));
  EXPECT_EQ(GetWindowLongPtrW(session_->window(), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&PowerHookProc));
  EXPECT_EQ(Trace(), "load begin\ncursor hidden\nload end\n");
  EXPECT_FALSE(session_->ended());
}

TEST_F(ShowSessionTest, InputEndsTheShowThroughItsExitPath) {
  struct Case {
    const char* name;
    UINT message;
  };
  const Case cases[] = {{"key", WM_KEYDOWN}, {"system key", WM_SYSKEYDOWN}, {"left button", WM_LBUTTONDOWN},
                        {"right button", WM_RBUTTONDOWN}, {"middle button", WM_MBUTTONDOWN},
                        {"close", WM_CLOSE}};
  for (const Case& c : cases) {
    fs::remove(trace_path_);
    ends_ = 0;
    Make();
    ASSERT_TRUE(session_->Load());
    RunWith({{c.message, MAKELPARAM(5, 5)}, {WM_KEYDOWN, 0}});
    EXPECT_TRUE(session_->ended()) << c.name;
    EXPECT_EQ(ends_, 1) << c.name;
    EXPECT_EQ(Trace(), "load begin\ncursor hidden\nload end\nssr false\ncursor shown\nend\n") << c.name;
    session_.reset();
  }
}

// The window lies at the screen's origin, so its client positions are screen positions; the
// pointer's position at the start of the show is the reference.
LPARAM PointerAt(POINT start, int dx, int dy) { return MAKELPARAM(start.x + dx, start.y + dy); }

TEST_F(ShowSessionTest, OnlyRealPointerMovementCounts) {
  Make();
  ASSERT_TRUE(session_->Load());  // seeding sets "MouseSens" to 4
  POINT start{};
  ASSERT_TRUE(GetCursorPos(&start));
  // Reports at the start position and reports without movement do not count.
  RunWith({{WM_MOUSEMOVE, PointerAt(start, 0, 0)}, {WM_MOUSEMOVE, PointerAt(start, 0, 0)},
           {WM_MOUSEMOVE, PointerAt(start, 1, 0)}, {WM_MOUSEMOVE, PointerAt(start, 1, 0)},
           {WM_MOUSEMOVE, PointerAt(start, 2, 1)}});
  EXPECT_EQ(session_->show().move_count(), 2);
  EXPECT_FALSE(session_->ended());
  RunWith({{WM_MOUSEMOVE, PointerAt(start, 3, 1)}, {WM_MOUSEMOVE, PointerAt(start, 3, 1)},
           {WM_MOUSEMOVE, PointerAt(start, 20, 20)}});
  EXPECT_TRUE(session_->ended());
  EXPECT_EQ(ends_, 1);
}

TEST_F(ShowSessionTest, TheFirstRealMovementCounts) {
  Make();
  ASSERT_TRUE(session_->Load());
  POINT start{};
  ASSERT_TRUE(GetCursorPos(&start));
  RunWith({{WM_MOUSEMOVE, PointerAt(start, 15, 10)}});
  EXPECT_EQ(session_->show().move_count(), 1);
}

TEST_F(ShowSessionTest, InputBeforeTheLoadIsIgnored) {
  Make();
  RunWith({{WM_KEYDOWN, 0}, {WM_LBUTTONDOWN, 0}});
  EXPECT_FALSE(session_->ended());
  EXPECT_EQ(ends_, 0);
}

void CALLBACK QuitFromTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  PostQuitMessage(0);
}

TEST_F(ShowSessionTest, TheStartUpTimerTicks) {
  Make();
  ASSERT_TRUE(session_->Load());
  // Quit from a thread timer after a second and a half; the second tick is due after one second.
  SetTimer(nullptr, 0, 1500, &QuitFromTimer);
  session_->Run();
  EXPECT_GE(session_->show().show_seconds(), 1);
  EXPECT_FALSE(session_->ended());
}

TEST_F(ShowSessionTest, HostTextAndWindowCalls) {
  Make();
  ASSERT_TRUE(session_->Load());
  session_->SetWindowVisible(true);
  EXPECT_TRUE(IsWindowVisible(session_->window()));
  session_->SetWindowVisible(false);
  EXPECT_FALSE(IsWindowVisible(session_->window()));
  EXPECT_EQ(session_->FormatTime(3600), FormatTimeOfDay(3600));
  const std::uint32_t a = session_->TickCount();
  EXPECT_LE(session_->NowMs() - a, 1000u);
}

// Every monitor has a window of its own over exactly that monitor, the primary one's first; every
// monitor is a screen of the display composing at that monitor's size and filling its window,
// and the switch turned off leaves only the primary monitor's screen (the others stay black).
TEST_F(ShowSessionTest, EveryMonitorIsAScreenAtItsOwnSize) {
  for (const bool every : {true, false}) {
    store_.Save("Startup", "AllMonitors", every ? "1" : "0");
    Make();
    ASSERT_TRUE(session_->Load());
    const auto monitors = ShowMonitors(ListMonitors(), true, VirtualScreen());
    ASSERT_EQ(session_->cover_count(), monitors.size()) << every;
    EXPECT_EQ(session_->cover_window(0), session_->window());
    const std::size_t screens = every ? monitors.size() : 1;
    ASSERT_EQ(session_->screen_count(), screens) << every;
    ASSERT_EQ(session_->display().screen_count(), screens) << every;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      const RECT& m = monitors[i].rect;
      RECT window{};
      GetWindowRect(session_->cover_window(i), &window);
      EXPECT_TRUE(EqualRect(&window, &m)) << i;
      EXPECT_TRUE(EqualRect(&session_->cover_monitor(i), &m)) << i;
      EXPECT_TRUE(session_->Covers(session_->cover_window(i))) << i;
      if (i >= screens) continue;
      const RECT whole{0, 0, m.right - m.left, m.bottom - m.top};
      EXPECT_TRUE(EqualRect(&session_->screen_area(i), &whole)) << i;
      EXPECT_EQ(session_->display().screen(i).output_width(), m.right - m.left) << i;
      EXPECT_EQ(session_->display().screen(i).output_height(), m.bottom - m.top) << i;
    }
    EXPECT_FALSE(session_->Covers(GetDesktopWindow()));
    // Resized by someone else, a window keeps its picture inside it.
    SetWindowPos(session_->window(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT resized{0, 0, 300, 200};
    EXPECT_TRUE(EqualRect(&session_->screen_area(0), &resized));
    session_.reset();
  }
}

// Input on any of the windows ends the show, and the pointer is measured on the virtual screen
// whichever window reports it.
TEST_F(ShowSessionTest, AClickOnTheLastMonitorsWindowEndsTheShow) {
  Make();
  ASSERT_TRUE(session_->Load());
  const HWND last = session_->cover_window(session_->cover_count() - 1);
  PostMessageW(last, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 3));
  PostQuitMessage(0);
  session_->Run();
  EXPECT_TRUE(session_->ended());
}

// Monitors added, resized and removed while the show runs: a window per monitor again, the
// screen composing at its monitor's new size, and the show going on.
TEST_F(ShowSessionTest, FollowsMonitorsAddedResizedAndRemoved) {
  Make();
  ASSERT_TRUE(session_->Load());
  const std::size_t screens = session_->screen_count();  // what the system had at the start
  const Monitor primary{{0, 0, 1024, 768}, true, 96};
  const Monitor right{{1024, 0, 1664, 480}, false, 96};
  session_->FollowMonitors({primary, right});
  ASSERT_EQ(session_->cover_count(), 2u);
  EXPECT_EQ(session_->screen_count(), screens) << "the show's screens stay";
  RECT window{};
  GetWindowRect(session_->cover_window(1), &window);
  EXPECT_TRUE(EqualRect(&window, &right.rect));
  EXPECT_TRUE(session_->Covers(session_->cover_window(1)));
  EXPECT_FALSE(IsWindowVisible(session_->cover_window(1))) << "a hidden show stays hidden";

  const HWND gone = session_->cover_window(1);
  const Monitor smaller{{0, 0, 800, 500}, true, 96};
  session_->FollowMonitors({smaller});
  EXPECT_EQ(session_->cover_count(), 1u);
  EXPECT_FALSE(IsWindow(gone));
  MSG quit{};
  EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "a monitor's window going ends nothing";
  EXPECT_EQ(session_->cover_window(0), session_->window());
  GetWindowRect(session_->window(), &window);
  EXPECT_TRUE(EqualRect(&window, &smaller.rect));
  EXPECT_EQ(session_->display().screen(0).output_width(), 800);
  EXPECT_EQ(session_->display().screen(0).output_height(), 500);
  const RECT whole{0, 0, 800, 500};
  EXPECT_TRUE(EqualRect(&session_->screen_area(0), &whole));
  session_->FollowMonitors({});  // nothing known: nothing changes
  EXPECT_EQ(session_->cover_count(), 1u);

  // The show still ends on a key, through its exit path.
  RunWith({{WM_KEYDOWN, 0}});
  EXPECT_TRUE(session_->ended());
  EXPECT_EQ(ends_, 1);
}

// The pointer is measured on the virtual screen whichever monitor's window reports it: resting
// where the show started is no movement, seen from any window.
TEST_F(ShowSessionTest, PointerPositionsAreOnTheVirtualScreenInEveryWindow) {
  Make();
  ASSERT_TRUE(session_->Load());
  const RECT first = session_->cover_monitor(0);
  const Monitor right{{first.right, 0, first.right + 640, 480}, false, 96};
  session_->FollowMonitors({Monitor{first, true, 96}, right});
  ASSERT_EQ(session_->cover_count(), 2u);
  POINT start{};
  ASSERT_TRUE(GetCursorPos(&start));
  const HWND second = session_->cover_window(1);
  // The start position as the second window's client position, twice, then a real movement.
  const LPARAM at_start = MAKELPARAM(start.x - right.rect.left, start.y - right.rect.top);
  PostMessageW(second, WM_MOUSEMOVE, 0, at_start);
  PostMessageW(second, WM_MOUSEMOVE, 0, at_start);
  PostMessageW(second, WM_MOUSEMOVE, 0, MAKELPARAM(start.x - right.rect.left + 30, start.y - right.rect.top + 20));
  PostQuitMessage(0);
  session_->Run();
  EXPECT_EQ(session_->show().move_count(), 1);
}

HWND g_key_target = nullptr;
void CALLBACK PressKeyFromTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  PostMessageW(g_key_target, WM_KEYDOWN, VK_SPACE, 0);
}

// With sound the device is opened once the first frame is on the screen, yet the trace reads as
// if the load had opened it: "sound off" (when there is no device, as under Wine here) right
// after the load, then the rest in the order it happened.
TEST_F(ShowSessionTest, SoundOpenedAfterTheFirstFrameKeepsItsPlaceInTheTrace) {
  Make(true);
  ASSERT_TRUE(session_->Load());
  EXPECT_EQ(Trace(), "load begin\ncursor hidden\nload end\n");
  // In the program's order: the clock started, the windows shown, the saver flag set.
  session_->Start();
  session_->ShowFullScreen();
  session_->SetScreenSaverRunning(true);
  // A key well after the first frame (due 1/60 s after the start) and the device's answer.
  g_key_target = session_->window();
  SetTimer(nullptr, 0, 1500, &PressKeyFromTimer);
  session_->Run();
  ASSERT_TRUE(session_->ended());
  EXPECT_EQ(ends_, 1);

  std::vector<std::string> lines;
  std::istringstream in(Trace());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const auto sound_off = std::find(lines.begin(), lines.end(), "sound off");
  if (sound_off != lines.end()) {
    EXPECT_EQ(sound_off - lines.begin(), 3) << Trace();
    lines.erase(sound_off);
  }
  const RECT screen = VirtualScreen();
  std::vector<std::string> expected = {"load begin", "cursor hidden", "load end",
                                       "shown " + std::to_string(screen.right - screen.left) + "x" +
                                           std::to_string(screen.bottom - screen.top)};
  const std::size_t shown = expected.size();
  ASSERT_GE(lines.size(), shown + session_->cover_count());
  for (std::size_t i = 0; i < session_->cover_count(); ++i) expected.push_back(lines[shown + i]);
  for (const char* line : {"ssr true", "ssr false", "cursor shown", "end"}) expected.push_back(line);
  EXPECT_EQ(lines, expected) << Trace();
  for (std::size_t i = 0; i < session_->cover_count(); ++i) {
    EXPECT_TRUE(expected[shown + i].rfind("screen ", 0) == 0 || expected[shown + i].rfind("black ", 0) == 0)
        << expected[shown + i];
  }
}

// Lines held while the sound was pending are written however the show ends before its first
// frame; the device was never asked for then, so there is nothing to say of it.
TEST_F(ShowSessionTest, HeldTraceLinesSurviveAnEarlyEnd) {
  struct Case {
    const char* name;
    bool by_key;  // else the session is destroyed without the show ending
    const char* trace;
  };
  const Case cases[] = {
      {"key before the first frame", true, "load begin\ncursor hidden\nload end\nssr true\nssr false\ncursor shown\nend\n"},
      {"session destroyed", false, "load begin\ncursor hidden\nload end\nssr true\n"},
  };
  for (const Case& c : cases) {
    fs::remove(trace_path_);
    ends_ = 0;
    Make(true);
    ASSERT_TRUE(session_->Load());
    session_->SetScreenSaverRunning(true);
    if (c.by_key) RunWith({{WM_KEYDOWN, 0}});
    session_.reset();
    EXPECT_EQ(Trace(), c.trace) << c.name;
    EXPECT_EQ(ends_, c.by_key ? 1 : 0) << c.name;
  }
}

}  // namespace
}  // namespace lumivane::win32

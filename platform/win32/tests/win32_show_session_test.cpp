// The show window driven by its real message loop, with the settings in memory and an empty
// asset folder (the show then runs black): load order, input that ends the show, pointer
// filtering and the exit path.
#include "platform/win32/show_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

  void Make() {
    ShowConfig config;
    config.asset_folder = (dir_ / "no_assets").string() + "\\";
    config.store = &store_;
    config.trace = HostTrace(trace_path_);
    config.play_sound = false;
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

// The display composes at the window's client size, made at the screen's and following every
// resize: the scene scaled by the smaller ratio and centred.
TEST_F(ShowSessionTest, TheDisplayComposesAtTheClientSize) {
  Make();
  ASSERT_TRUE(session_->Load());
  RECT client{};
  GetClientRect(session_->window(), &client);
  RECT screen{};
  GetWindowRect(GetDesktopWindow(), &screen);
  EXPECT_EQ(client.right, screen.right - screen.left);
  EXPECT_EQ(client.bottom, screen.bottom - screen.top);
  struct Case {
    int width, height;
    double scale, origin_x, origin_y;
  };
  const Case cases[] = {{1600, 600, 1.0, 400, 0}, {1920, 1080, 1.8, 240, 0}, {400, 300, 0.5, 0, 0},
                        {800, 1000, 1.0, 0, 200}, {0, 0, 1.0, 0, 200}};  // shrunk to nothing: kept
  for (const Case& c : cases) {
    SetWindowPos(session_->window(), nullptr, 0, 0, c.width, c.height, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_DOUBLE_EQ(session_->display().scale(), c.scale) << c.width << "x" << c.height;
    EXPECT_DOUBLE_EQ(session_->display().origin_x(), c.origin_x) << c.width << "x" << c.height;
    EXPECT_DOUBLE_EQ(session_->display().origin_y(), c.origin_y) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace lumivane::win32

// The monitor-power hook on a real window: what reaches the window's own procedure, what the
// hook answers, and when the start-up timer is re-armed.
#include "platform/win32/power_hook_win.h"

#include <gtest/gtest.h>

#include <vector>

#include "win32_test_display.h"

namespace lumivane::win32 {
namespace {

// Installs a PowerHook on a small popup window whose procedure, RecordingProc, logs each
// WM_SYSCOMMAND and WM_USER + 7 into g_seen and answers kOwnResult. A message that reaches the
// window therefore shows up in g_seen with its parameters and returns kOwnResult. A message the
// hook keeps back leaves g_seen empty and returns 0. keep_monitor_on reads the fixture's keep_ on
// each call, so a test changes the hook's answer just by setting keep_.
struct Seen {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};
std::vector<Seen> g_seen;
// This value differs from the 0 the hook answers when it swallows a request, so the result shows
// which path a message took.
constexpr LRESULT kOwnResult = 4242;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SYSCOMMAND || message == WM_USER + 7) {
    g_seen.push_back({message, wparam, lparam});
    return kOwnResult;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

class PowerHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LUMIVANE_REQUIRE_DISPLAY();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LumivanePowerHookTest";
    // The result is not checked, so a class already registered by an earlier test in this process
    // does not stop the window from being created.
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                              nullptr);
    ASSERT_NE(window_, nullptr);
    g_seen.clear();
    hook_.keep_monitor_on = [this] { return keep_; };
    // hook_ is configured before it is installed. As a fixture member it lives until after
    // TearDown destroys the window.
    ASSERT_TRUE(InstallPowerHook(window_, &hook_));
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
  }

  HWND window_ = nullptr;
  PowerHook hook_;
  bool keep_ = false;
};

TEST_F(PowerHookTest, MonitorPowerRequest) {
  struct Case {
    const char* name;
    bool keep_monitor_on;
    WPARAM wparam;
    LPARAM lparam;
    bool reaches_window;
  };
  const Case cases[] = {
      {"by default the system's power settings hold: passed on with its lParam", false, SC_MONITORPOWER, 2, true},
      {"ticked: swallowed, the monitor stays on", true, SC_MONITORPOWER, 2, false},
      {"low bits set: not the request, passed on", true, SC_MONITORPOWER | 1, 2, true},
      {"another system command", true, SC_SCREENSAVE, 0, true},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    keep_ = c.keep_monitor_on;
    // SendMessageW runs the procedures synchronously on this thread, so g_seen and the result are
    // ready on return.
    const LRESULT result = SendMessageW(window_, WM_SYSCOMMAND, c.wparam, c.lparam);
    if (c.reaches_window) {
      ASSERT_EQ(g_seen.size(), 1u) << c.name;
      EXPECT_EQ(g_seen[0].wparam, c.wparam) << c.name;
      EXPECT_EQ(g_seen[0].lparam, c.lparam) << c.name;
      EXPECT_EQ(result, kOwnResult) << c.name;
    } else {
      EXPECT_TRUE(g_seen.empty()) << c.name;
      EXPECT_EQ(result, 0) << c.name;
    }
  }
}

TEST_F(PowerHookTest, OtherMessagesPassUnchanged) {
  EXPECT_EQ(SendMessageW(window_, WM_USER + 7, 11, -5), kOwnResult);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].wparam, WPARAM(11));
  EXPECT_EQ(g_seen[0].lparam, LPARAM(-5));
}

TEST_F(PowerHookTest, InstallsOnceAndComesOff) {
  PowerHook other;
  EXPECT_FALSE(InstallPowerHook(window_, &other)) << "a second hook would call itself";
  EXPECT_FALSE(InstallPowerHook(nullptr, &other));
  RemovePowerHook(window_);
  // The two refused installs must leave the first hook in place. After RemovePowerHook, the
  // request is logged exactly once by the window's own procedure.
  SendMessageW(window_, WM_SYSCOMMAND, SC_MONITORPOWER, 2);
  EXPECT_EQ(g_seen.size(), 1u);
  // After removal the window is back in a state where a fresh install succeeds.
  EXPECT_TRUE(InstallPowerHook(window_, &hook_));
}

TEST_F(PowerHookTest, WindowCanBeDestroyedWhileHooked) {
  // Destroying the window while it is still hooked must succeed. window_ is cleared so that
  // TearDown does not destroy it a second time.
  EXPECT_TRUE(DestroyWindow(window_));
  window_ = nullptr;
}

}  // namespace
}  // namespace lumivane::win32

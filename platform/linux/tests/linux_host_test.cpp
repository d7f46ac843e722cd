/*
 * Tests LinuxHost and its free helpers: time-of-day formatting under the C and en_US locales, the
 * time of day and tick count against the clocks, the routing of cursor, visibility and message
 * calls to a HostWindow, and the running and end flags. FakeWindow records each call as a line of
 * text so that order and content can be compared. Its box_works field decides what ShowMessageBox
 * reports back to the host.
 */
#include "platform/linux/linux_host.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>
#include <vector>

namespace lumivane {
namespace {

class FakeWindow : public HostWindow {
 public:
  void ShowCursor(bool show) override { calls.push_back(show ? "cursor on" : "cursor off"); }
  void SetVisible(bool visible) override { calls.push_back(visible ? "shown" : "hidden"); }
  bool ShowMessageBox(const std::string& text, const std::string& title, MessageIcon) override {
    calls.push_back("box " + title + ": " + text);
    return box_works;
  }
  bool box_works = true;
  std::vector<std::string> calls;
};

TEST(LinuxHostTest, FormatTimeInTheCLocale) {
  // LC_TIME is process-wide and the expected strings depend on it, so each test that changes it
  // sets "C" again.
  std::setlocale(LC_TIME, "C");
  struct Row {
    double seconds;
    std::string text;
  } rows[] = {
      {0, "00:00:00"},
      {21 * 3600 + 5 * 60 + 7.9, "21:05:07"},  // fractions are dropped, not rounded up
      {86399.999, "23:59:59"},
      {86400 + 61, "00:01:01"},                // past midnight wraps
      {-1, "23:59:59"},
      {std::numeric_limits<double>::quiet_NaN(), "00:00:00"},  // absurd input gives midnight
      {std::numeric_limits<double>::infinity(), "00:00:00"},
  };
  // Negative seconds wrap backwards: -1 gives the last second of the previous day.
  for (const Row& r : rows) EXPECT_EQ(FormatTimeOfDay(r.seconds), r.text) << r.seconds;
}

TEST(LinuxHostTest, FormatTimeFollowsTheLocalesTimeFormat) {
  // en_US writes a 12-hour clock; scripts/setup installs it.
  ASSERT_NE(std::setlocale(LC_TIME, "en_US.UTF-8"), nullptr) << "en_US.UTF-8 not installed: run scripts/setup";
  EXPECT_EQ(FormatTimeOfDay(21 * 3600 + 5 * 60 + 7), "09:05:07 PM");
  // Reached only when en_US was set; if the ASSERT fails, the locale was never changed.
  std::setlocale(LC_TIME, "C");
}

TEST(LinuxHostTest, TimeOfDayIsWithinADay) {
  LinuxHost host(nullptr);
  const double t = host.TimeOfDay();
  EXPECT_GE(t, 0.0);
  // The bound is 86401 rather than 86400 because a leap second shows as second 60, which reaches
  // 86400.x.
  EXPECT_LT(t, 86401.0);  // a leap second may show as 60
}

TEST(LinuxHostTest, TickCountFollowsTheMonotonicClock) {
  LinuxHost host(nullptr);
  const std::uint32_t a = host.TickCount();
  // Read between the host's two readings, so a may trail it and b may lead it by at most 5 ms.
  // Unsigned 32-bit subtraction keeps this true across the wrap: a = 0xFFFFFFFE and expected = 1
  // give a difference of 3.
  const auto expected = static_cast<std::uint32_t>(static_cast<std::uint64_t>(MonotonicMs()));
  const std::uint32_t b = host.TickCount();
  EXPECT_LE(std::uint32_t(expected - a), 5u);
  EXPECT_LE(std::uint32_t(b - expected), 5u);
}

TEST(LinuxHostTest, WindowCallsGoToTheWindowAndAreCounted) {
  FakeWindow w;
  LinuxHost host(&w);
  host.ShowCursor(false);
  host.SetWindowVisible(true);
  host.ShowCursor(true);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"cursor off", "shown", "cursor on"}));
  // These counts are kept by the host, independently of the window's own record.
  EXPECT_EQ(host.cursor_hides(), 1);
  EXPECT_EQ(host.cursor_shows(), 1);
}

TEST(LinuxHostTest, WithoutAWindowCallsAreHarmless) {
  LinuxHost host(nullptr);
  host.ShowCursor(false);
  host.SetWindowVisible(false);
  host.InstallPowerHook();
  host.CloseOtherWindows();
  // With no window, the message goes to stderr, and the empty title becomes the application's name
  // as a prefix.
  testing::internal::CaptureStderr();
  host.ShowMessage("Cannot open the display.", "", MessageIcon::kExclamation);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lumivane: Cannot open the display.\n");
}

TEST(LinuxHostTest, MessagesUseTheBoxOrFallBackToStderr) {
  struct Row {
    bool box_works, quiet;
    std::vector<std::string> calls;
    std::string stderr_text;
  } rows[] = {
      {true, false, {"box Lumivane: Hello"}, ""},
      {false, false, {"box Lumivane: Hello"}, "Lumivane: Hello\n"},  // no display: not lost
      {true, true, {}, "Lumivane: Hello\n"},
  };
  // Each row gets a new window and host, so no calls or counts carry over between rows. A failing
  // box still records its attempt and also writes to stderr. Quiet mode skips the box entirely.
  for (const Row& r : rows) {
    FakeWindow w;
    w.box_works = r.box_works;
    LinuxHost host(&w);
    host.set_quiet_messages(r.quiet);
    testing::internal::CaptureStderr();
    host.ShowMessage("Hello", "", MessageIcon::kInformation);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.stderr_text);
    EXPECT_EQ(w.calls, r.calls);
  }
}

TEST(LinuxHostTest, MessageLineKeepsOneLine) {
  // Each \n and \r becomes one space, so "\r\n" leaves two trailing spaces. An empty title becomes
  // the application's name.
  EXPECT_EQ(MessageLine("two\nlines\r\n", "Title"), "Title: two lines  ");
  EXPECT_EQ(MessageLine("", ""), "Lumivane: ");
}

TEST(LinuxHostTest, RunningFlagAndEndAreRecorded) {
  LinuxHost host(nullptr);
  EXPECT_FALSE(host.screen_saver_running());
  host.SetScreenSaverRunning(true);
  EXPECT_TRUE(host.screen_saver_running());
  host.SetScreenSaverRunning(false);
  EXPECT_FALSE(host.screen_saver_running());
  EXPECT_FALSE(host.end_requested());
  host.EndProgram();
  EXPECT_TRUE(host.end_requested());
}

}  // namespace
}  // namespace lumivane

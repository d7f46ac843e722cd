// The show's Host on Linux. The window-system side (cursor, visibility, message boxes) goes
// through HostWindow so the SDL program and the tests can each supply their own.
#pragma once

#include <cstdint>
#include <string>

#include "show/host.h"

namespace lumivane {

class HostWindow {
 public:
  virtual ~HostWindow() = default;
  virtual void ShowCursor(bool show) = 0;
  virtual void SetVisible(bool visible) = 0;
  // False when no message box could be shown (no display, for instance).
  virtual bool ShowMessageBox(const std::string& text, const std::string& title, MessageIcon icon) = 0;
};

class LinuxHost : public Host {
 public:
  // `window` may be null (no window yet, or none at all): its calls are then skipped and
  // messages go to `stderr`.
  explicit LinuxHost(HostWindow* window) : window_(window) {}

  void set_window(HostWindow* window) { window_ = window; }
  // When set, messages go to stderr only (tests, embedded modes).
  void set_quiet_messages(bool quiet) { quiet_messages_ = quiet; }

  std::uint32_t TickCount() override;
  double TimeOfDay() override;
  std::string FormatTime(double seconds_since_midnight) override;
  void ShowCursor(bool show) override;
  void SetScreenSaverRunning(bool running) override;
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
  void SetWindowVisible(bool visible) override;
  void InstallPowerHook() override {}
  void CloseOtherWindows() override {}
  void EndProgram() override { end_requested_ = true; }

  bool end_requested() const { return end_requested_; }
  // Linux has no system-wide flag to set; the value is kept so the life cycle can be checked.
  bool screen_saver_running() const { return screen_saver_running_; }
  int cursor_hides() const { return cursor_hides_; }
  int cursor_shows() const { return cursor_shows_; }

 private:
  HostWindow* window_;
  bool quiet_messages_ = false;
  bool end_requested_ = false;
  bool screen_saver_running_ = false;
  int cursor_hides_ = 0;
  int cursor_shows_ = 0;
};

// The message as one stderr line: "Lumivane: text" or "title: text"; line breaks become blanks.
std::string MessageLine(const std::string& text, const std::string& title);

// CLOCK_MONOTONIC in milliseconds.
double MonotonicMs();

// `seconds_since_midnight` (wrapped into one day, fractions dropped) in the C library's current
// LC_TIME "%X" format.
std::string FormatTimeOfDay(double seconds_since_midnight);

}  // namespace lumivane

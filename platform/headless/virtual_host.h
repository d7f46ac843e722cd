// The host of a headless run: virtual time, a fixed time-of-day start, and every host call
// recorded in the trace instead of touching a real system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engines/services.h"
#include "platform/headless/trace.h"
#include "show/host.h"

namespace lumivane {

class VirtualHost : public Host, public Clock {
 public:
  // tick_base: the system tick count at virtual 0; time_of_day: seconds since midnight at virtual 0.
  VirtualHost(Trace& trace, std::uint32_t tick_base, double time_of_day)
      : trace_(trace), tick_base_(tick_base), time_of_day_(time_of_day) {}

  void set_now(std::uint64_t ms) { now_ms_ = ms; }
  std::uint64_t now() const { return now_ms_; }

  // Host
  std::uint32_t TickCount() override { return tick_base_ + std::uint32_t(now_ms_); }
  double TimeOfDay() override;
  std::string FormatTime(double seconds_since_midnight) override;
  void ShowCursor(bool show) override;
  void SetScreenSaverRunning(bool running) override;
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
  void SetWindowVisible(bool visible) override { window_visible_ = visible; }
  void InstallPowerHook() override {}
  void CloseOtherWindows() override {}
  void EndProgram() override;

  // Clock, for the display engine's frame delays.
  std::uint32_t NowMs() override { return TickCount(); }

  bool ended() const { return ended_; }
  bool screen_saver_running() const { return screen_saver_running_; }
  int cursor_shows() const { return cursor_shows_; }
  int cursor_hides() const { return cursor_hides_; }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  Trace& trace_;
  std::uint32_t tick_base_;
  double time_of_day_;
  std::uint64_t now_ms_ = 0;
  bool ended_ = false;
  bool screen_saver_running_ = false;
  bool window_visible_ = true;
  int cursor_shows_ = 0;
  int cursor_hides_ = 0;
  std::vector<std::string> messages_;
};

// "9:05:07 PM": the time format of a system set to US English, so runs are reproducible.
std::string FormatTimeUs(double seconds_since_midnight);

}  // namespace lumivane

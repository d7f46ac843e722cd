/*
 * Runs the headless host on virtual time, recording each host call as an H trace line and in
 * counters that can be read back.
 */
#include "platform/headless/virtual_host.h"

#include <cmath>
#include <cstdio>

namespace lumivane {

// Start time plus elapsed virtual seconds, wrapped at a day: a start of 86000 s at 500000 ms gives
// 86500 mod 86400 = 100.
double VirtualHost::TimeOfDay() {
  return std::fmod(time_of_day_ + double(now_ms_) / 1000.0, 86400.0);
}

std::string VirtualHost::FormatTime(double seconds_since_midnight) {
  return FormatTimeUs(seconds_since_midnight);
}

void VirtualHost::ShowCursor(bool show) {
  (show ? cursor_shows_ : cursor_hides_)++;
  trace_.Host("cursor").Arg(show);
}

void VirtualHost::SetScreenSaverRunning(bool running) {
  screen_saver_running_ = running;
  trace_.Host("ssr").Arg(running);
}

void VirtualHost::ShowMessage(const std::string& text, const std::string& title, MessageIcon) {
  messages_.push_back(text);
  trace_.Host("msgbox").Arg(text).Arg(title.empty() ? std::string("Lumivane") : title);
}

void VirtualHost::EndProgram() {
  if (ended_) return;
  ended_ = true;
  trace_.Host("end");
}

std::string FormatTimeUs(double seconds_since_midnight) {
  double s = std::fmod(seconds_since_midnight, 86400.0);
  // A negative remainder or NaN becomes midnight. 75907.9 s gives hour 21, minute 5, second 7,
  // shown as 9:05:07 PM; hour 0 shows as 12 AM.
  if (!(s >= 0)) s = 0;  // also catches NaN
  const long whole = long(std::floor(s));
  const int h24 = int(whole / 3600), m = int(whole / 60 % 60), sec = int(whole % 60);
  const int h12 = h24 % 12 == 0 ? 12 : h24 % 12;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h12, m, sec, h24 < 12 ? "AM" : "PM");
  return buf;
}

}  // namespace lumivane

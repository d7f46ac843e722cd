/*
 * Implements the Linux Host: clocks come from clock_gettime, time of day is formatted through the
 * C library's LC_TIME, and window-side calls go to an optional HostWindow. Cursor calls are
 * counted before they are forwarded, so the counts grow even with no window. A message falls back
 * to one stderr line when no window is set, when quiet mode is on, or when the window reports that
 * no box could be shown.
 */
#include "platform/linux/linux_host.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace lumivane {

double MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

std::uint32_t LinuxHost::TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The 64-bit sum is cut to its low 32 bits, so the count wraps about every 49.7 days (2^32 ms).
  const std::uint64_t ms = std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);  // wraps like the system tick count
}

double LinuxHost::TimeOfDay() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const time_t now = ts.tv_sec;
  tm local{};
  localtime_r(&now, &local);
  // Local seconds since midnight, with the fraction taken from the same reading; for example,
  // 13:05:07.25 gives 46800 + 300 + 7 + 0.25 = 47107.25.
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
}

std::string FormatTimeOfDay(double seconds_since_midnight) {
  double s = std::floor(std::isfinite(seconds_since_midnight) ? seconds_since_midnight : 0.0);
  // fmod keeps the sign, so -1 stays -1 and the next line turns it into 86399 (23:59:59), while
  // 90000 becomes 3600.
  s = std::fmod(s, 86400.0);
  if (s < 0) s += 86400.0;
  const int whole = static_cast<int>(s);
  tm t{};
  t.tm_hour = whole / 3600;
  t.tm_min = whole / 60 % 60;
  t.tm_sec = whole % 60;
  // A date that exists, for locales whose "%X" mentions more than the time.
  t.tm_year = 100;
  t.tm_mday = 1;
  t.tm_isdst = -1;
  char buf[128];
  const std::size_t n = std::strftime(buf, sizeof buf, "%X", &t);
  return std::string(buf, n);
}

std::string LinuxHost::FormatTime(double seconds_since_midnight) {
  return FormatTimeOfDay(seconds_since_midnight);
}

void LinuxHost::ShowCursor(bool show) {
  (show ? cursor_shows_ : cursor_hides_)++;
  if (window_) window_->ShowCursor(show);
}

void LinuxHost::SetScreenSaverRunning(bool running) { screen_saver_running_ = running; }

std::string MessageLine(const std::string& text, const std::string& title) {
  std::string line = (title.empty() ? std::string("Lumivane") : title) + ": ";
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  return line;
}

void LinuxHost::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  const std::string shown_title = title.empty() ? "Lumivane" : title;
  // A false return from the window, not only a missing window, falls through to stderr.
  if (!quiet_messages_ && window_ && window_->ShowMessageBox(text, shown_title, icon)) return;
  std::fprintf(stderr, "%s\n", MessageLine(text, title).c_str());
}

void LinuxHost::SetWindowVisible(bool visible) {
  if (window_) window_->SetVisible(visible);
}

}  // namespace lumivane

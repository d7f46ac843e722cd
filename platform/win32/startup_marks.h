// Moments of the program's start-up (window made, load, first compose, first present...), in
// milliseconds from the process's creation, so the host trace can tell where the time before the
// first frame goes. Taking a mark costs a performance-counter read; only the trace shows them.
// Marks are taken on the thread that runs the show.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace lumivane::win32 {

class StartupMarks {
 public:
  static constexpr int kMost = 32;

  // The origin is the process's creation: read once here from the process times and tied to the
  // performance counter, so every later mark is as precise as the counter.
  StartupMarks() {
    LARGE_INTEGER f{}, c{};
    QueryPerformanceFrequency(&f);
    frequency_ = f.QuadPart > 0 ? f.QuadPart : 1;
    FILETIME created{}, exited{}, kernel{}, user{}, now{};
    GetSystemTimeAsFileTime(&now);
    QueryPerformanceCounter(&c);
    anchor_ticks_ = c.QuadPart;
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
      anchor_us_ = (Ticks100ns(now) - Ticks100ns(created)) / 10;
    }
  }

  // The marks of this process.
  static StartupMarks& Process() {
    static StartupMarks marks;
    return marks;
  }

  // Notes `name` (a string that outlives the marks, normally a literal) at this moment, unless a
  // mark of that name was taken already: a start-up happens once.
  void Once(const char* name) {
    if (count_ >= kMost) return;
    for (int i = 0; i < count_; ++i) {
      if (std::strcmp(marks_[i].name, name) == 0) return;
    }
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    marks_[count_++] = Mark{name, c.QuadPart};
  }

  // Milliseconds from the process's creation to the mark of that name; -1 when there is none.
  double At(const char* name) const {
    for (int i = 0; i < count_; ++i) {
      if (std::strcmp(marks_[i].name, name) == 0) return Ms(marks_[i].ticks);
    }
    return -1;
  }
  int count() const { return count_; }

  // "name 12.3, name 45.6, ..." in the order taken.
  std::string Text() const {
    std::string text;
    for (int i = 0; i < count_; ++i) {
      char figure[32];
      std::snprintf(figure, sizeof figure, " %.1f", Ms(marks_[i].ticks));
      if (i > 0) text += ", ";
      text += marks_[i].name;
      text += figure;
    }
    return text;
  }

 private:
  struct Mark {
    const char* name;
    std::int64_t ticks;
  };
  static std::int64_t Ticks100ns(const FILETIME& t) {
    return (std::int64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  }
  double Ms(std::int64_t ticks) const {
    return (double(anchor_us_) + double(ticks - anchor_ticks_) * 1e6 / double(frequency_)) / 1000.0;
  }

  std::int64_t frequency_ = 1;
  std::int64_t anchor_ticks_ = 0;
  std::int64_t anchor_us_ = 0;
  Mark marks_[kMost] = {};
  int count_ = 0;
};

}  // namespace lumivane::win32

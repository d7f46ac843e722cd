/*
 * Places deadlines at whole multiples of the period from a base time, so rounding never adds up,
 * and turns a deadline into a capped wait in milliseconds.
 */
#include "platform/win32/frame_schedule.h"

namespace lumivane::win32 {

void PeriodicSchedule::Start(std::int64_t now_us) {
  base_ = now_us;
  count_ = 1;
  next_ = Deadline(count_);
}

void PeriodicSchedule::Advance(std::int64_t now_us) {
  ++count_;
  next_ = Deadline(count_);
  const std::int64_t late = now_us - next_;
  // With 60 a second and max_lag 2, a run 33332 us late restarts.
  if (late >= 0 && late >= max_lag_ * period_us()) {
    Start(now_us);
    ++restarts_;
  }
}

std::uint32_t WaitMs(std::int64_t now_us, std::int64_t deadline_us, std::uint32_t cap_ms) {
  if (deadline_us <= now_us) return 0;
  const std::int64_t ms = (deadline_us - now_us + 999) / 1000;
  return ms > cap_ms ? cap_ms : static_cast<std::uint32_t>(ms);
}

}  // namespace lumivane::win32

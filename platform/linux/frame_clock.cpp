/*
 * Implements the deadline pacing in counter ticks, forcing zero periods and rates up to 1.
 */
#include "platform/linux/frame_clock.h"

namespace lumivane {

Deadline::Deadline(std::uint64_t start, std::uint64_t period)
    : next_(start + (period ? period : 1)), period_(period ? period : 1) {}

// With period 10 and next 100, now 105 is 5 late, so next becomes 110. Now 135 is 35 late, so 3
// beats are dropped and next becomes 145.
bool Deadline::Take(std::uint64_t now) {
  if (now < next_) return false;
  const std::uint64_t late = now - next_;
  if (late >= period_) {
    // Too far behind to catch up smoothly: restart the grid from this beat.
    dropped_ += late / period_;
    next_ = now + period_;
  } else {
    next_ += period_;
  }
  return true;
}

std::uint64_t PeriodFor(std::uint64_t frequency, std::uint32_t per_second) {
  if (per_second == 0) per_second = 1;
  const std::uint64_t p = frequency / per_second;
  return p ? p : 1;
}

std::uint32_t WaitMsUntil(std::uint64_t now, std::uint64_t deadline, std::uint64_t frequency) {
  if (now >= deadline || frequency == 0) return 0;
  const std::uint64_t gap = deadline - now;
  if (gap >= frequency) return 1000;
  // Rounded up: at 1 MHz, a 1500-tick gap waits 2 ms.
  const std::uint64_t ms = (gap * 1000 + frequency - 1) / frequency;
  return ms > 1000 ? 1000u : static_cast<std::uint32_t>(ms);
}

}  // namespace lumivane

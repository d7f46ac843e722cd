// Deadline pacing for the show's frame event and its one-second timers, on a free-running
// counter (SDL's performance counter in the program, plain numbers in tests).
#pragma once

#include <cstdint>

namespace lumivane {

// Fires at fixed multiples of a period from a start point. When the caller falls behind by more
// than one period (a stall, a suspended process) the missed beats are dropped and the schedule
// restarts from now, so a late frame is followed by a normal gap, never by a burst of frames.
class Deadline {
 public:
  Deadline(std::uint64_t start, std::uint64_t period);

  // True when the next beat is due at `now`; consumes it.
  bool Take(std::uint64_t now);
  // Counter value of the next beat.
  std::uint64_t next() const { return next_; }
  std::uint64_t period() const { return period_; }
  // Beats dropped so far because the caller was late.
  std::uint64_t dropped() const { return dropped_; }

 private:
  std::uint64_t next_;
  std::uint64_t period_;
  std::uint64_t dropped_ = 0;
};

// The period, in counter ticks, of `per_second` beats for a counter of `frequency` ticks per
// second; never 0.
std::uint64_t PeriodFor(std::uint64_t frequency, std::uint32_t per_second);

// How long to sleep, in whole milliseconds, before `deadline` when it is `now`: rounded up, so
// a waiting loop sleeps instead of spinning through the last fraction of a millisecond (the beat
// is then at most 1 ms late); 0 when the deadline has come; at most one second.
std::uint32_t WaitMsUntil(std::uint64_t now, std::uint64_t deadline, std::uint64_t frequency);

}  // namespace lumivane

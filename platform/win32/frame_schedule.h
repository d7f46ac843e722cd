// Deadlines of a periodic event on a microsecond clock. The grid stays fixed, so the rate does not
// drift with wake-up jitter; after a stall longer than the allowed lag the schedule starts again
// from now instead of firing the whole backlog in a burst.
#pragma once

#include <cstdint>

namespace lumivane::win32 {

class PeriodicSchedule {
 public:
  // `per_second` events a second; `max_lag` how many whole periods late the schedule may run
  // and still catch up (0: a late event is never repeated to catch up).
  PeriodicSchedule(std::int64_t per_second, std::int64_t max_lag)
      : per_second_(per_second > 0 ? per_second : 1), max_lag_(max_lag < 0 ? 0 : max_lag) {}

  void Start(std::int64_t now_us);
  bool Due(std::int64_t now_us) const { return now_us >= next_; }
  // Called after the event ran at `now_us`.
  void Advance(std::int64_t now_us);
  std::int64_t next() const { return next_; }
  std::int64_t period_us() const { return 1'000'000 / per_second_; }
  // How often the schedule gave up a backlog and started again from now.
  std::uint64_t restarts() const { return restarts_; }

 private:
  std::int64_t Deadline(std::int64_t count) const { return base_ + count * 1'000'000 / per_second_; }

  std::int64_t per_second_;
  std::int64_t max_lag_;
  std::int64_t base_ = 0;
  std::int64_t count_ = 1;
  std::int64_t next_ = 0;
  std::uint64_t restarts_ = 0;
};

// Milliseconds to wait from `now_us` until `deadline_us`, rounded up, 0 when it has passed, and
// never more than `cap_ms`.
std::uint32_t WaitMs(std::int64_t now_us, std::int64_t deadline_us, std::uint32_t cap_ms);

}  // namespace lumivane::win32

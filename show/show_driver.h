// Runs the show the same way on every host: the frame grid, the two one-second timers, the order
// of what falls due together, the pointer's real movement and the end of the show. A host pumps
// its input in, calls Advance with its clock and waits as long as Advance says.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "engines/display_engine.h"

namespace lumivane {

// What the driver runs: the show's display events, its two one-second timers, and whether it
// has ended. The show itself is one; a host may put its own in between (a trace, a timing).
class DrivenShow : public DisplayEvents {
 public:
  virtual void SecondTick() = 0;
  virtual void LaunchTick() = 0;
  virtual bool ended() const = 0;
};

// A pointer position in screen coordinates.
struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// Milliseconds on a clock of the host's choosing that never goes back (virtual in a headless
// run). Only differences matter.
using DriverMs = std::uint64_t;

// Beats at fixed points of a grid, base + n × 1000 / per_second ms: the rate does not drift with
// the host's wake-up jitter. A beat late by less than `catch_up` periods keeps the grid, so the
// missed beats follow at once; beyond that (a stall, a suspended process) the grid starts again
// from now, so a stall is followed by a normal gap instead of a burst.
class BeatGrid {
 public:
  BeatGrid(int per_second, int catch_up);

  // The first beat falls one period after `now`, or at `now` itself with `first_beat_now`.
  void Start(DriverMs now, bool first_beat_now = false);
  DriverMs next() const { return Deadline(beat_); }
  bool Due(DriverMs now) const { return now >= next(); }
  // Called after the beat ran at `now`.
  void Advance(DriverMs now);
  // How often the grid started again, and how many beats were given up doing so.
  std::uint64_t restarts() const { return restarts_; }
  std::uint64_t dropped() const { return dropped_; }

 private:
  DriverMs Deadline(std::uint64_t beat) const { return base_ + beat * 1000 / std::uint64_t(per_second_); }

  int per_second_;
  int catch_up_;
  DriverMs base_ = 0;
  std::uint64_t beat_ = 1;
  std::uint64_t restarts_ = 0;
  std::uint64_t dropped_ = 0;
};

class ShowDriver {
 public:
  // A frame may fall this many periods behind and still be caught up.
  static constexpr int kFrameCatchUp = 2;

  explicit ShowDriver(DrivenShow& show, int frames_per_second = 60);

  // The show starts: the frame grid and the timers begin at `now`. `pointer` is where the
  // pointer is at that moment, so the first real movement already counts; without it (the system
  // cannot tell) the first position reported only becomes the reference. The first frame is due
  // one frame period after `now`, or at once with `first_frame_now` (a host whose start-up is
  // timed to its first picture).
  void Start(DriverMs now, std::optional<ScreenPoint> pointer, bool first_frame_now = false);
  bool started() const { return started_; }

  // Input as it arrives, stamped with the host's clock; delivered by the next Advance. Input
  // before Start or after the end is ignored.
  void Key(DriverMs now, std::int32_t key_code, std::int32_t shift);
  void Click(DriverMs now, std::int32_t button, std::int32_t shift, std::int32_t x, std::int32_t y);
  // A pointer report: `screen` decides whether the pointer really moved (window systems also
  // report motion when a window appears under a still pointer); the rest is passed on.
  void Pointer(DriverMs now, ScreenPoint screen, std::int32_t buttons, std::int32_t shift, std::int32_t x,
               std::int32_t y);

  struct Step {
    bool ended = false;         // the show is over: the host stops and waits no more
    std::uint32_t wait_ms = 0;  // how long the host may wait for input before the next Advance
  };
  // Runs what is due at `now` in time order; on the same millisecond the timers come first, then
  // the input, then the frame. At most one frame per call: a frame that is still due (catching
  // up) makes the wait 0.
  Step Advance(DriverMs now);
  // The earliest moment something other than input falls due.
  DriverMs next_due() const;

  bool ended() const { return show_.ended(); }
  std::uint64_t frames() const { return frames_; }
  const BeatGrid& frame_grid() const { return frame_grid_; }

 private:
  struct Input {
    enum class Kind { kKey, kClick, kMove } kind;
    DriverMs at;
    std::int32_t code;  // the key code, or the mouse buttons
    std::int32_t shift;
    std::int32_t x, y;
  };
  bool Accepts() const { return started_ && !show_.ended(); }
  void Deliver(const Input& input);

  DrivenShow& show_;
  BeatGrid frame_grid_;
  BeatGrid second_grid_;
  std::deque<Input> input_;
  std::optional<ScreenPoint> pointer_;
  bool started_ = false;
  std::uint64_t frames_ = 0;
};

}  // namespace lumivane

/*
 * Implements the beat grid and the driver that hosts call. BeatGrid works out each deadline from a
 * base time and a beat index. When a beat runs slightly late it keeps the grid; otherwise it
 * restarts the grid from now and counts the restart and the beats dropped. ShowDriver queues key,
 * click and real-move input between calls. Advance then repeatedly runs the earliest of the
 * once-a-second timers, the oldest input and a single frame, and returns how long the host may
 * wait. Before Start, and once the show has ended, input is ignored and Advance runs nothing.
 */
#include "show/show_driver.h"

#include <algorithm>

namespace lumivane {

// The rate is clamped to 1…1000 so Deadline never divides by zero; a negative catch-up acts as 0.
BeatGrid::BeatGrid(int per_second, int catch_up)
    : per_second_(std::clamp(per_second, 1, 1000)), catch_up_(std::max(catch_up, 0)) {}

void BeatGrid::Start(DriverMs now, bool first_beat_now) {
  base_ = now;
  // Beat 0's deadline is base itself, so the first beat is due at once.
  beat_ = first_beat_now ? 0 : 1;
}

void BeatGrid::Advance(DriverMs now) {
  ++beat_;
  const DriverMs next = Deadline(beat_);
  if (now < next) return;
  const DriverMs late = now - next;
  // The allowance is catch_up periods in ms: at 60 per second with catch-up 2 it is 2000 / 60 = 33
  // ms, so a beat 20 ms late keeps the grid.
  if (late < DriverMs(catch_up_) * 1000 / DriverMs(per_second_)) return;
  // Every beat up to now is given up, the one at `next` included.
  dropped_ += (now - base_) * DriverMs(per_second_) / 1000 - beat_ + 1;
  ++restarts_;
  Start(now);
}

ShowDriver::ShowDriver(DrivenShow& show, int frames_per_second)
    : show_(show), frame_grid_(frames_per_second, kFrameCatchUp), second_grid_(1, 0) {}

void ShowDriver::Start(DriverMs now, std::optional<ScreenPoint> pointer, bool first_frame_now) {
  frame_grid_.Start(now, first_frame_now);
  second_grid_.Start(now);
  pointer_ = pointer;
  input_.clear();
  started_ = true;
}

void ShowDriver::Key(DriverMs now, std::int32_t key_code, std::int32_t shift) {
  if (Accepts()) input_.push_back({Input::Kind::kKey, now, key_code, shift, 0, 0});
}

void ShowDriver::Click(DriverMs now, std::int32_t button, std::int32_t shift, std::int32_t x, std::int32_t y) {
  if (Accepts()) input_.push_back({Input::Kind::kClick, now, button, shift, x, y});
}

void ShowDriver::Pointer(DriverMs now, ScreenPoint screen, std::int32_t buttons, std::int32_t shift,
                         std::int32_t x, std::int32_t y) {
  if (!Accepts()) return;
  // With no reference yet, the first report only sets one; a report at the same screen position is
  // dropped.
  const bool moved = pointer_.has_value() && !(*pointer_ == screen);
  pointer_ = screen;
  if (moved) input_.push_back({Input::Kind::kMove, now, buttons, shift, x, y});
}

void ShowDriver::Deliver(const Input& input) {
  switch (input.kind) {
    case Input::Kind::kKey: show_.OnKeyDown(input.code, input.shift); break;
    case Input::Kind::kClick: show_.OnMouseDown(input.code, input.shift, input.x, input.y); break;
    case Input::Kind::kMove: show_.OnMouseMove(input.code, input.shift, input.x, input.y); break;
  }
}

DriverMs ShowDriver::next_due() const { return std::min(frame_grid_.next(), second_grid_.next()); }

ShowDriver::Step ShowDriver::Advance(DriverMs now) {
  if (!started_ || show_.ended()) {
    input_.clear();
    return {show_.ended(), 0};
  }
  bool frame_done = false;
  for (;;) {
    // The earliest of what is due; on a tie the timers, then the input, then the frame.
    enum class Next { kNothing, kTimers, kInput, kFrame } next = Next::kNothing;
    DriverMs at = 0;
    if (second_grid_.Due(now)) {
      next = Next::kTimers;
      at = second_grid_.next();
    }
    if (!input_.empty() && (next == Next::kNothing || input_.front().at < at)) {
      next = Next::kInput;
      at = input_.front().at;
    }
    if (!frame_done && frame_grid_.Due(now) && (next == Next::kNothing || frame_grid_.next() < at)) {
      next = Next::kFrame;
    }
    if (next == Next::kNothing) break;

    switch (next) {
      case Next::kTimers:
        second_grid_.Advance(now);
        show_.SecondTick();
        if (!show_.ended()) show_.LaunchTick();
        break;
      case Next::kInput: {
        // Copied before pop_front, which would otherwise leave the reference dangling.
        const Input input = input_.front();
        input_.pop_front();
        Deliver(input);
        break;
      }
      case Next::kFrame:
        frame_grid_.Advance(now);
        frame_done = true;
        ++frames_;
        show_.OnFrame();
        break;
      case Next::kNothing:
        break;
    }
    // Checked after each item: once the show ends, queued input is dropped and nothing more runs.
    if (show_.ended()) {
      input_.clear();
      return {true, 0};
    }
  }
  const DriverMs due = next_due();
  // A frame held back by frame_done is still due, so the host is told not to wait.
  if (due <= now) return {false, 0};
  const DriverMs wait = due - now;
  // Capped at 1000 ms; e.g. due 1016 at now 1000 gives a 16 ms wait.
  return {false, std::uint32_t(std::min<DriverMs>(wait, 1000))};
}

}  // namespace lumivane

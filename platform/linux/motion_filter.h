// Tells real pointer movement from the motion events a window system sends on its own (when a
// window is created, mapped or raised under a still pointer): only a change of the pointer's
// screen position counts.
#pragma once

#include <optional>

namespace lumivane {

class MotionFilter {
 public:
  // `start`: the pointer's screen position when the show began, when known.
  struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
  };
  explicit MotionFilter(std::optional<Point> start = std::nullopt) : last_(start) {}

  // `now` is the pointer's screen position at a motion event. True when it has moved since the
  // last position seen; the first position seen without a start point only becomes the reference.
  bool Moved(Point now) {
    const bool moved = last_.has_value() && !(*last_ == now);
    last_ = now;
    return moved;
  }

 private:
  std::optional<Point> last_;
};

}  // namespace lumivane

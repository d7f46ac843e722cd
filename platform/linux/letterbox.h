// Where a picture goes in a window of another size: as large as fits, aspect kept, centred.
#pragma once

namespace lumivane {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// The picture's place in the window; empty (0 x 0) when either size is not positive.
constexpr Rect Letterbox(int picture_w, int picture_h, int window_w, int window_h) {
  if (picture_w <= 0 || picture_h <= 0 || window_w <= 0 || window_h <= 0) return {};
  // Compare the two aspects in 64 bits: window sides up to 2^31 times picture sides.
  const long long across = static_cast<long long>(window_w) * picture_h;
  const long long down = static_cast<long long>(window_h) * picture_w;
  int w, h;
  if (across <= down) {  // the width limits
    w = window_w;
    h = static_cast<int>(static_cast<long long>(window_w) * picture_h / picture_w);
  } else {
    h = window_h;
    w = static_cast<int>(static_cast<long long>(window_h) * picture_w / picture_h);
  }
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  return {(window_w - w) / 2, (window_h - h) / 2, w, h};
}

}  // namespace lumivane

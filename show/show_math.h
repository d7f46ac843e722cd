// Small arithmetic rules shared by the show's handlers.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "show/show_tables.h"

namespace lumivane {

// Nearest integer, an exact half going to the even neighbour; clamped to the 32-bit range so a
// wild value read back from an engine can never overflow.
inline std::int32_t RoundHalfEven(double v) {
  if (std::isnan(v)) return 0;
  double f = std::floor(v);
  const double diff = v - f;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  if (f < lo) return std::numeric_limits<std::int32_t>::min();
  if (f > hi) return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(f);
}

// Int(): the floor, as a whole number.
inline std::int32_t Floor32(double v) { return RoundHalfEven(std::floor(v)); }

// A 32-bit sum that stops at the ends of the range instead of wrapping.
inline std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = std::int64_t(a) + std::int64_t(b);
  if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return std::int32_t(sum);
}

// Counters that could run for hours without being cleared stop at 32767 instead of wrapping
// to a negative count.
inline void CountUp(std::int16_t& counter) {
  if (counter < tables::kCounterMax) ++counter;
}

}  // namespace lumivane

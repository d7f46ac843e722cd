// A small seeded generator so every build draws exactly the same pictures and sounds.
#pragma once

#include <cmath>
#include <cstdint>

namespace lumivane::assets {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  // splitmix64: tiny, fast and identical on every compiler and platform.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1), built from the top 24 bits so float results are exact.
  float Uniform() { return float(Next() >> 40) * (1.0f / 16777216.0f); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
  int Int(int n) { return n <= 0 ? 0 : int(Next() % std::uint64_t(n)); }
  // Signed noise in [-1, 1).
  float Signed() { return Uniform() * 2.0f - 1.0f; }

 private:
  std::uint64_t state_;
};

}  // namespace lumivane::assets

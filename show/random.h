// The show's one uniform random generator, results in [0, 1).
#pragma once

#include <cstdint>

namespace lumivane {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0x4c756d6976616e65ull) { Seed(seed); }
  virtual ~Random() = default;

  void Seed(std::uint64_t seed);
  // Re-seeds from a clock reading mixed with the current state, so two re-seeds with the same
  // clock reading (two bursts ending in one frame) still lead to different sequences.
  void Reseed(std::uint32_t clock);
  // Uniform in [0, 1), 53 bits. Virtual so a test can script the values the show draws.
  virtual double Next();

 private:
  std::uint64_t NextBits();
  std::uint64_t state_[4];
};

}  // namespace lumivane

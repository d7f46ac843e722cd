/*
 * Uniform random numbers: Seed spreads one 64-bit value over four state words through SplitMix,
 * NextBits advances those words xoshiro256**-style, and Next scales the top 53 bits of each output
 * into [0, 1); Reseed feeds a fresh output, mixed with the clock, back through Seed.
 */
#include "show/random.h"

namespace lumivane {
namespace {

std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// k must lie between 1 and 63; the only callers pass 7 and 45.
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::Seed(std::uint64_t seed) {
  std::uint64_t x = seed;
  for (auto& s : state_) s = SplitMix(x);
}

void Random::Reseed(std::uint32_t clock) {
  // xoshiro256** must never be all zero; SplitMix of any input cannot give four zero words.
  Seed(NextBits() ^ (std::uint64_t(clock) << 32 | clock));
}

std::uint64_t Random::NextBits() {
  const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return result;
}

// The largest result, (2^53 - 1) * 2^-53, is just below 1, so 1 itself is never returned.
double Random::Next() { return double(NextBits() >> 11) * 0x1.0p-53; }

}  // namespace lumivane

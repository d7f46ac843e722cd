// The show's shared record: nine rockets with their trailers and nine airbursts, each indexed by
// its own number, 1 to 9; element 0 is unused.
#pragma once

#include <array>
#include <cstdint>

#include "engines/display_engine.h"
#include "show/show_tables.h"

namespace lumivane {

inline constexpr int kShells = 9;
inline constexpr int kSparksPerTrailer = 21;

template <typename T>
using PerShell = std::array<T, kShells + 1>;

// One burst, whichever kind of shell owns it, so a single burst step serves all 18.
struct Burst {
  std::int32_t x = 0;  // centre
  std::int16_t y = 0;  // centre: a rocket's apex, an airburst's height
  bool active = false;  // a rocket's burst is showing; an airburst is showing
  std::int16_t stage = 0;
  // Launch-timer ticks since the last burst: compared with the shell's random threshold.
  std::int16_t count = 0;
  SpriteId sprite = 0;
  std::int32_t left = 0;
  // 32-bit rather than 16-bit: a sprite height read back from the engine must never overflow.
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t frame = 0;
};

struct Rocket {
  Burst burst;
  bool enabled = false;  // rocket 9 is always handled; its flag is not used
  bool sound_pending = false;
  // The trailer: the sparks that rise before the burst.
  std::array<SpriteId, kSparksPerTrailer> sparks{};
  bool rising = false;
  std::int32_t sightings = 0;  // sparks seen at the top line since the last burst
  // Tick count of the last trailer step; compared as an unsigned difference so the pacing
  // survives the tick counter wrapping.
  std::uint32_t last_step_tick = 0;
};

struct Airburst {
  Burst burst;
  bool enabled = false;
};

struct ShowState {
  PerShell<Rocket> rockets{};
  PerShell<Airburst> airbursts{};

  // Sprites outside the shells.
  SpriteId background_sprite = 0;
  SpriteId left_flag_sprite = 0;
  SpriteId right_flag_sprite = 0;
  SpriteId logo_sprite = 0;
};

inline Burst& BurstOf(ShowState& s, tables::ShellRef shell) {
  return shell.kind == tables::Shell::kRocket ? s.rockets[shell.number].burst : s.airbursts[shell.number].burst;
}

}  // namespace lumivane

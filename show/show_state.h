// The show's shared record: nine rockets with their trailers and nine airbursts. Every array is
// indexed by the rocket's or airburst's own number, 1 to 9; element 0 is unused.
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

struct ShowState {
  std::int16_t trailerStepMs = 0;
  // Tick count of each rocket's last trailer step; compared as an unsigned difference so the
  // pacing survives the tick counter wrapping.
  PerShell<std::uint32_t> lastTrailerStepTick{};

  // Rockets.
  PerShell<std::int32_t> rocketX{};
  PerShell<std::int16_t> rocketApexY{};
  PerShell<bool> rocketEnabled{};  // rocket 9 is always handled; its flag is not used
  PerShell<std::int16_t> rocketLaunchCount{};
  PerShell<std::int16_t> rocketStage{};
  PerShell<bool> rocketSoundPending{};
  PerShell<bool> rocketBursting{};
  PerShell<SpriteId> rocketBurstSprite{};
  PerShell<std::int32_t> rocketLeft{};
  PerShell<std::int32_t> rocketWidth{};
  PerShell<std::int32_t> rocketFrame{};
  // 32-bit rather than 16-bit: a sprite height read back from the engine must never overflow.
  PerShell<std::int32_t> rocketTop{};
  PerShell<std::int32_t> rocketHeight{};

  // Trailers, one per rocket.
  PerShell<std::array<SpriteId, kSparksPerTrailer>> trailerSparks{};
  PerShell<bool> trailerActive{};
  PerShell<std::int32_t> trailerTopCount{};
  PerShell<std::int32_t> trailerSparkY{};

  // Airbursts.
  PerShell<std::int32_t> airburstX{};
  PerShell<std::int16_t> airburstY{};
  PerShell<bool> airburstEnabled{};
  PerShell<bool> airburstActive{};
  PerShell<std::int16_t> airburstCount{};
  PerShell<std::int16_t> airburstStage{};
  PerShell<SpriteId> airburstSprite{};
  PerShell<std::int32_t> airburstLeft{};
  PerShell<std::int32_t> airburstWidth{};
  PerShell<std::int32_t> airburstFrame{};
  PerShell<std::int32_t> airburstTop{};
  PerShell<std::int32_t> airburstHeight{};

  // Sprites outside the shells.
  SpriteId backgroundSprite = 0;
  SpriteId leftFlagSprite = 0;
  SpriteId rightFlagSprite = 0;
  SpriteId logoSprite = 0;
};

// One burst's fields, whichever kind of shell owns it, so a single burst step serves all 18.
struct BurstView {
  std::int32_t& x;
  std::int32_t y;
  std::int32_t& left;
  std::int32_t& top;
  std::int32_t& width;
  std::int32_t& height;
  std::int32_t& frame;
  std::int16_t& stage;
  std::int16_t& count;
  SpriteId sprite;
  bool& active;
};

inline BurstView ViewOf(ShowState& s, tables::ShellRef shell) {
  const int n = shell.number;
  if (shell.kind == tables::Shell::kRocket) {
    return {s.rocketX[n],     s.rocketApexY[n],     s.rocketLeft[n],
            s.rocketTop[n],   s.rocketWidth[n],     s.rocketHeight[n],
            s.rocketFrame[n], s.rocketStage[n],     s.rocketLaunchCount[n],
            s.rocketBurstSprite[n], s.rocketBursting[n]};
  }
  return {s.airburstX[n],     s.airburstY[n],     s.airburstLeft[n],
          s.airburstTop[n],   s.airburstWidth[n], s.airburstHeight[n],
          s.airburstFrame[n], s.airburstStage[n], s.airburstCount[n],
          s.airburstSprite[n], s.airburstActive[n]};
}

}  // namespace lumivane

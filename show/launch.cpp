// The launch timer: counts each shell's seconds since its last burst, starts it past a random
// threshold, and advances the burst stages that release the animations.
#include "show/show.h"
#include "show/show_math.h"

namespace lumivane {

using tables::Shell;
using tables::SparkReset;

void Show::LaunchTick() {
  if (!running()) return;
  for (const auto& row : tables::kLaunches) LaunchEntry(row);
}

void Show::LaunchEntry(const tables::LaunchRow& row) {
  const int n = row.shell.number;
  const bool rocket = row.shell.kind == Shell::kRocket;
  // Rocket 9 has no enable flag: it is handled from the first tick.
  const bool enabled = rocket ? (n == 9 || s_.rockets[n].enabled) : s_.airbursts[n].enabled;
  if (!enabled) return;

  Burst& b = BurstOf(s_, row.shell);
  if (b.active) ++b.stage;
  if (b.stage > tables::kStageMax) b.stage = 1;
  CountUp(b.count);

  const int threshold = Floor32(row.threshold_spread * random_.Next()) + row.threshold_base;
  const bool starts = threshold < b.count;
  if (!rocket) {
    if (starts) b.active = true;
    return;
  }
  if (starts) {
    s_.rockets[n].rising = true;
    s_.rockets[n].sound_pending = true;
    if (row.reset == SparkReset::kAtLaunch) ResetSparks(n);
  }
  if (row.reset == SparkReset::kEveryTick) ResetSparks(n);
}

void Show::ResetSparks(int rocket) {
  for (const SpriteId spark : s_.rockets[rocket].sparks) PlaceSpark(rocket, spark);
}

// The foot of the column: one to three pixels right of the rocket's column, at y 400.
void Show::PlaceSpark(int rocket, SpriteId spark) {
  const double r = random_.Next();
  display_.SetX(spark, Floor32(3 * r + s_.rockets[rocket].burst.x + 1));
  display_.SetY(spark, tables::kColumnFoot);
}

}  // namespace lumivane

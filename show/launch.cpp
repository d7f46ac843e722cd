// The launch timer: counts each shell's seconds since its last burst, starts it past a random
// threshold, and advances the burst stages that release the animations.
#include "show/form1.h"
#include "show/show_math.h"

namespace lumivane {

using tables::Shell;
using tables::SparkReset;

void Form1::LaunchTick() {
  if (!running()) return;
  for (const auto& row : tables::kLaunches) LaunchEntry(row);
}

void Form1::LaunchEntry(const tables::LaunchRow& row) {
  const int n = row.shell.number;
  const bool rocket = row.shell.kind == Shell::kRocket;
  // Rocket 9 has no enable flag: it is handled from the first tick.
  const bool enabled = rocket ? (n == 9 || s_.rocketEnabled[n]) : s_.airburstEnabled[n];
  if (!enabled) return;

  BurstView b = ViewOf(s_, row.shell);
  if (b.active) ++b.stage;
  if (b.stage > tables::kStageMax) b.stage = 1;
  CountUp(b.count);

  const int threshold = Floor32(row.m * random_.Next()) + row.a;
  const bool starts = threshold < b.count;
  if (!rocket) {
    if (starts) b.active = true;
    return;
  }
  if (starts) {
    s_.trailerActive[n] = true;
    s_.rocketSoundPending[n] = true;
    if (row.reset == SparkReset::kAtLaunch) ResetSparks(n);
  }
  if (row.reset == SparkReset::kEveryTick) ResetSparks(n);
}

void Form1::ResetSparks(int rocket) {
  for (const SpriteId spark : s_.trailerSparks[rocket]) PlaceSpark(rocket, spark);
}

// The foot of the column: one to three pixels right of the rocket's column, at y 400.
void Form1::PlaceSpark(int rocket, SpriteId spark) {
  const double r = random_.Next();
  display_.SetX(spark, Floor32(3 * r + s_.rocketX[rocket] + 1));
  display_.SetY(spark, tables::kColumnFoot);
}

}  // namespace lumivane

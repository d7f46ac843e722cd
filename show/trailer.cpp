// The trailer step: every spark of one rocket climbs by a random amount; twenty sightings at
// the rocket's top line end the rise and start the burst.
#include "show/show.h"
#include "show/show_math.h"

namespace lumivane {

void Show::TrailerStep(int rocket) {
  const int top_line = tables::kRockets[rocket].top_line;
  Rocket& r = s_.rockets[rocket];
  for (const SpriteId spark : r.sparks) {
    // The y before this step decides the sighting, so a spark is sighted on the call after
    // the one that carried it over the line.
    const std::int32_t y = display_.GetY(spark);
    display_.MoveUp(spark, Floor32(17 * random_.Next() + 16));
    if (y > top_line) continue;
    if (++r.sightings == tables::kSightingsToBurst) {
      r.rising = false;
      r.burst.active = true;
      r.sightings = 0;
      PlaceSpark(rocket, spark);
    }
  }
}

}  // namespace lumivane

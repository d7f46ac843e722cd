// The trailer step: every spark of one rocket climbs by a random amount; twenty sightings at
// the rocket's top line end the rise and start the burst.
#include "show/form1.h"
#include "show/show_math.h"

namespace lumivane {

void Form1::MoveTrailer() { TrailerStep(1); }
void Form1::MoveTrailer2() { TrailerStep(2); }
void Form1::MoveTrailer3() { TrailerStep(3); }
void Form1::MoveTrailer4() { TrailerStep(4); }
void Form1::MoveTrailer5() { TrailerStep(5); }
void Form1::MoveTrailer6() { TrailerStep(6); }
void Form1::MoveTrailer7() { TrailerStep(7); }
void Form1::MoveTrailer8() { TrailerStep(8); }
void Form1::MoveTrailer9() { TrailerStep(9); }

void Form1::CallMoveTrailer(int rocket) {
  static constexpr void (Form1::*kSteps[])() = {
      nullptr,
      &Form1::MoveTrailer,  &Form1::MoveTrailer2, &Form1::MoveTrailer3,
      &Form1::MoveTrailer4, &Form1::MoveTrailer5, &Form1::MoveTrailer6,
      &Form1::MoveTrailer7, &Form1::MoveTrailer8, &Form1::MoveTrailer9,
  };
  (this->*kSteps[rocket])();
}

void Form1::TrailerStep(int rocket) {
  const int top_line = tables::kRockets[rocket].top_line;
  for (const SpriteId spark : s_.trailerSparks[rocket]) {
    // The y before this step decides the sighting, so a spark is sighted on the call after
    // the one that carried it over the line.
    s_.trailerSparkY[rocket] = display_.GetY(spark);
    display_.MoveUp(spark, Floor32(17 * random_.Next() + 16));
    if (s_.trailerSparkY[rocket] > top_line) continue;
    if (++s_.trailerTopCount[rocket] == tables::kSightingsToBurst) {
      s_.trailerActive[rocket] = false;
      s_.rocketBursting[rocket] = true;
      s_.trailerTopCount[rocket] = 0;
      PlaceSpark(rocket, spark);
    }
  }
}

}  // namespace lumivane

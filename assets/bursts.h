// The eighteen burst sprites: one table row per shell, rendered frame by frame from a small
// particle model (stars flying out with drag, drooping under gravity, trailing sparks).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engines/image.h"

namespace lumivane::assets {

enum class Pattern : std::uint8_t {
  Sphere,  // a shell of stars seen from the side: a filled disc, denser at the rim
  Ring,    // a flat ring seen at an angle
  Heart,
  Star,    // a five-pointed star outline
};

enum class Effect : std::uint8_t {
  None,
  Strobe,   // stars blink white, independently from frame to frame
  Glitter,  // trails are scattered bright grains instead of a continuous line
  Crackle,  // stars pop into clusters of tiny white-gold dots as they fade
  Rainbow,  // each sector of the shell has its own colour
  Split,    // each star splits into four as the burst opens
};

struct StarLayer {
  Pattern pattern = Pattern::Sphere;
  int count = 0;  // 0: layer unused
  float speed = 1;  // fraction of the burst radius reached at full bloom
  std::uint32_t colour = 0;
  std::uint32_t fade_to = 0;  // colour an ageing star turns into
  float trail = 0;            // trail length, in bloom times
  std::uint32_t trail_colour = 0;
  float head = 1;  // head radius in pixels
  float tilt = 1;  // rings: vertical squash (1 = seen face on)
  float roll = 0;  // rings: rotation in radians
  Effect effect = Effect::None;
};

struct BurstDesign {
  int number;  // file number: 1 gives "LV01.BMP"
  int width, height;  // the size the show draws it at
  int frames;
  float centre_y;  // where the shell breaks, as a fraction of the height
  float gravity;   // droop, in burst radii per bloom time squared
  float fade;      // how fast the light dies after the bloom
  std::uint32_t seed;
  std::array<StarLayer, 3> layers;
};

const std::vector<BurstDesign>& BurstDesigns();

// Frame 1 is the full flower; later frames are its decay. `frame` counts from 1. At `scale` k
// the picture is k times the design's size, drawn at that resolution.
Image RenderBurstFrame(const BurstDesign& design, int frame, int scale = 1);

// "LV07.BMP" for frame 1, "LV07b.BMP" for frame 2 and so on.
std::string BurstFileName(int number, int frame);

}  // namespace lumivane::assets

#include "assets/bursts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assets/canvas.h"
#include "assets/rng.h"

namespace lumivane::assets {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDrag = 2.6f;        // how quickly stars slow down after the break
constexpr float kDecaySpan = 1.5f;   // bloom times from the full flower to the last frame
constexpr float kSplitTime = 0.3f;  // when a splitting star divides
constexpr int kEdgeFade = 6;
// The glow round the light, in logical pixels and as a share of the light itself.
constexpr float kGlowRadius = 1.8f, kGlowStrength = 0.55f;
constexpr float kHazeRadius = 8.0f, kHazeStrength = 0.4f;
constexpr float kShortestTrail = 0.55f;  // bloom times
constexpr float kSag = 0.12f;           // burst radii per bloom time squared, after the bloom
// Light too faint to see over the sky is left out, and levels are kept in steps of two: both
// keep the glow's files small (see ToneOptions).
constexpr int kLeastLight = 3, kLevelStep = 2;
// Where the light starts to fade towards the box's inscribed ellipse, as a share of its radii.
constexpr float kRoundFrom = 0.88f;

// Colours used by the designs, as 0xRRGGBB.
enum : std::uint32_t {
  kRed = 0xFF2A1A, kOrange = 0xFF7A18, kGold = 0xFFB040, kPaleGold = 0xFFD890, kYellow = 0xFFE860,
  kGreen = 0x30FF50, kCyan = 0x30D8FF, kBlue = 0x3A60FF, kViolet = 0xA848FF, kMagenta = 0xFF38B8,
  kPink = 0xFF6A9A, kSilver = 0xE0ECFF, kWhite = 0xFFFFFF, kEmber = 0xE04808, kDeepRed = 0xC01808,
};

constexpr std::array<std::uint32_t, 6> kRainbow = {kRed, kOrange, kYellow, kGreen, kCyan, kViolet};

StarLayer Layer(Pattern p, int count, float speed, std::uint32_t colour, std::uint32_t fade_to, float trail,
                std::uint32_t trail_colour, float head, Effect effect = Effect::None, float tilt = 1, float roll = 0) {
  StarLayer l;
  l.pattern = p;
  l.count = count;
  l.speed = speed;
  l.colour = colour;
  l.fade_to = fade_to;
  l.trail = trail;
  l.trail_colour = trail_colour;
  l.head = head;
  l.effect = effect;
  l.tilt = tilt;
  l.roll = roll;
  return l;
}

using P = Pattern;
using E = Effect;

// number, width x height (the show's cap size), frames, break height, gravity, fade, seed, layers.
const std::vector<BurstDesign> kDesigns = {
    // Grand finale: rainbow-tipped chrysanthemum around a strobing silver heart.
    {1, 205, 205, 6, 0.5f, 0.10f, 0.9f, 101,
     {Layer(P::Sphere, 240, 1.0f, 0, kEmber, 0.9f, kGold, 1.2f, E::Rainbow),
      Layer(P::Sphere, 70, 0.42f, kSilver, kSilver, 0.1f, kSilver, 1.0f, E::Strobe)}},
    // Tilted cyan ring with a small gold pistil.
    {2, 175, 157, 5, 0.5f, 0.05f, 1.0f, 202,
     {Layer(P::Ring, 72, 1.0f, kCyan, kBlue, 0.22f, kCyan, 1.6f, E::None, 0.5f, -0.22f),
      Layer(P::Sphere, 40, 0.3f, kGold, kEmber, 0.15f, kGold, 1.0f)}},
    // Classic red peony with a white core.
    {3, 150, 151, 5, 0.5f, 0.06f, 1.0f, 303,
     {Layer(P::Sphere, 150, 1.0f, kRed, kDeepRed, 0.12f, kOrange, 1.5f),
      Layer(P::Sphere, 36, 0.35f, kWhite, kPaleGold, 0.08f, kPaleGold, 1.1f)}},
    // Silver strobe with glittering trails.
    {4, 135, 130, 5, 0.5f, 0.08f, 0.8f, 404,
     {Layer(P::Sphere, 120, 1.0f, kSilver, kSilver, 0.35f, kPaleGold, 1.1f, E::Strobe)}},
    // Ringed planet: violet ball inside a flat gold ring.
    {5, 150, 120, 5, 0.5f, 0.04f, 1.0f, 505,
     {Layer(P::Ring, 80, 1.0f, kGold, kEmber, 0.18f, kGold, 1.4f, E::None, 0.28f, 0.16f),
      Layer(P::Sphere, 70, 0.5f, kViolet, kMagenta, 0.12f, kViolet, 1.3f)}},
    // Crossette: comets that split in four.
    {6, 175, 136, 4, 0.5f, 0.08f, 1.0f, 606,
     {Layer(P::Ring, 9, 0.8f, kOrange, kEmber, 0.6f, kGold, 1.5f, E::Split, 0.85f, 0.2f)}},
    // Chrysanthemum: green tips on long gold trails.
    {7, 175, 154, 4, 0.5f, 0.08f, 1.0f, 707,
     {Layer(P::Sphere, 170, 1.0f, kGreen, kGold, 1.0f, kGold, 1.3f)}},
    // Palm: a few thick gold trunks curling down.
    {8, 115, 142, 4, 0.42f, 0.35f, 0.9f, 808,
     {Layer(P::Ring, 9, 1.0f, kPaleGold, kGold, 1.3f, kGold, 1.7f, E::Glitter),
      Layer(P::Sphere, 30, 0.25f, kGold, kEmber, 0.2f, kGold, 1.0f)}},
    // Willow: long drooping gold curtains.
    {9, 119, 200, 4, 0.28f, 0.85f, 1.1f, 909,
     {Layer(P::Sphere, 140, 1.0f, kPaleGold, kEmber, 1.6f, kGold, 0.9f, E::Glitter)}},
    // Pink heart with a sparkling centre.
    {10, 147, 175, 4, 0.47f, 0.05f, 1.0f, 1010,
     {Layer(P::Heart, 80, 1.0f, kPink, kDeepRed, 0.15f, kMagenta, 1.6f),
      Layer(P::Sphere, 24, 0.18f, kWhite, kPaleGold, 0.1f, kPaleGold, 0.9f, E::Strobe)}},
    // Gold crackle: stars pop into crackling dots.
    {11, 169, 169, 4, 0.5f, 0.1f, 0.9f, 1111,
     {Layer(P::Sphere, 150, 1.0f, kGold, kPaleGold, 0.3f, kGold, 1.2f, E::Crackle)}},
    // Multicolour peony.
    {12, 188, 188, 4, 0.5f, 0.07f, 1.0f, 1212,
     {Layer(P::Sphere, 230, 1.0f, 0, kEmber, 0.14f, 0, 1.6f, E::Rainbow)}},
    // Blue peony with a silver glitter pistil.
    {13, 177, 177, 4, 0.5f, 0.07f, 1.0f, 1313,
     {Layer(P::Sphere, 170, 1.0f, kBlue, kViolet, 0.2f, kSilver, 1.6f),
      Layer(P::Sphere, 60, 0.4f, kSilver, kSilver, 0.2f, kSilver, 1.0f, E::Glitter)}},
    // Big gold brocade crown.
    {14, 220, 220, 4, 0.47f, 0.2f, 0.75f, 1414,
     {Layer(P::Sphere, 260, 1.0f, kPaleGold, kEmber, 1.2f, kGold, 1.0f, E::Glitter)}},
    // Five-pointed star in yellow with a cyan core.
    {15, 198, 198, 4, 0.5f, 0.05f, 1.0f, 1515,
     {Layer(P::Star, 110, 1.0f, kYellow, kOrange, 0.15f, kGold, 1.6f),
      Layer(P::Sphere, 60, 0.3f, kCyan, kBlue, 0.12f, kCyan, 1.2f)}},
    // Double ring: green and purple at crossing angles around a gold pistil.
    {16, 200, 200, 4, 0.5f, 0.05f, 1.0f, 1616,
     {Layer(P::Ring, 80, 1.0f, kGreen, kCyan, 0.2f, kGreen, 1.5f, E::None, 0.42f, 0.5f),
      Layer(P::Ring, 70, 0.78f, kMagenta, kViolet, 0.2f, kMagenta, 1.5f, E::None, 0.42f, -0.6f),
      Layer(P::Sphere, 40, 0.25f, kGold, kEmber, 0.15f, kGold, 1.1f)}},
    // Colour-changing peony: violet stars burning into orange, green pistil.
    {17, 182, 182, 4, 0.5f, 0.07f, 1.0f, 1717,
     {Layer(P::Sphere, 180, 1.0f, kViolet, kOrange, 0.2f, kMagenta, 1.5f),
      Layer(P::Sphere, 60, 0.4f, kGreen, kYellow, 0.15f, kGreen, 1.2f)}},
    // Dahlia: a few fat orange comets that crackle as they go.
    {18, 138, 138, 4, 0.5f, 0.1f, 1.0f, 1818,
     {Layer(P::Sphere, 34, 1.0f, kOrange, kRed, 0.9f, kGold, 1.9f, E::Crackle)}},
};

// One burning star. Positions are in burst radii around the break point.
struct Star {
  float ox = 0, oy = 0;  // where it starts (0 unless it is a split-off)
  float dx = 0, dy = 0;  // direction and reach (|d| <= 1)
  float born = 0, dies = 1e9f;  // time window it burns in
  Rgbf colour, fade_to, trail_colour;
  float trail = 0, head = 1;
  Effect effect = Effect::None;
  std::uint32_t id = 0;
};

float Expansion(float u) { return u <= 0 ? 0 : (1 - std::exp(-kDrag * u)) / (1 - std::exp(-kDrag)); }

void Direction(const StarLayer& l, int i, Rng& rng, float* dx, float* dy) {
  const float n = float(l.count);
  switch (l.pattern) {
    case Pattern::Sphere: {
      // Evenly spread points on a sphere (golden spiral), seen from the side.
      const float z = 1 - 2 * (i + 0.5f) / n;
      const float r = std::sqrt(std::max(0.0f, 1 - z * z));
      const float phi = float(i) * 2.39996323f + rng.Range(-0.15f, 0.15f);
      *dx = r * std::cos(phi);
      *dy = r * std::sin(phi);
      return;
    }
    case Pattern::Ring: {
      const float a = 2 * kPi * (i + rng.Range(-0.15f, 0.15f)) / n;
      const float x = std::cos(a), y = std::sin(a) * l.tilt;
      *dx = x * std::cos(l.roll) - y * std::sin(l.roll);
      *dy = x * std::sin(l.roll) + y * std::cos(l.roll);
      return;
    }
    case Pattern::Heart: {
      const float t = 2 * kPi * i / n;
      const float s = std::sin(t);
      *dx = 16 * s * s * s / 17.0f;
      *dy = -(13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t)) / 17.0f + 0.15f;
      return;
    }
    case Pattern::Star: {
      // Walk the outline: ten corners alternating between the points and the notches.
      const float u = 10.0f * i / n;
      const int k = int(u);
      const float f = u - k;
      auto corner = [](int c, float* x, float* y) {
        const float r = (c % 2 == 0) ? 1.0f : 0.42f;
        const float a = -kPi / 2 + c * kPi / 5;
        *x = r * std::cos(a);
        *y = r * std::sin(a);
      };
      float x0, y0, x1, y1;
      corner(k, &x0, &y0);
      corner(k + 1, &x1, &y1);
      *dx = x0 + (x1 - x0) * f;
      *dy = y0 + (y1 - y0) * f;
      return;
    }
  }
}

std::vector<Star> MakeStars(const BurstDesign& d) {
  std::vector<Star> stars;
  std::uint32_t id = 0;
  for (std::size_t li = 0; li < d.layers.size(); ++li) {
    const StarLayer& l = d.layers[li];
    Rng rng(d.seed * 7919u + li);
    for (int i = 0; i < l.count; ++i) {
      Star s;
      float dx = 0, dy = 0;
      Direction(l, i, rng, &dx, &dy);
      const float reach = l.speed * rng.Range(0.94f, 1.02f);
      s.dx = dx * reach;
      s.dy = dy * reach;
      s.colour = Hex(l.colour);
      if (l.effect == Effect::Rainbow) {
        // Sectors of colour, slightly ragged at their borders.
        const float a = std::atan2(dy, dx) + kPi + rng.Range(-0.12f, 0.12f);
        s.colour = Hex(kRainbow[std::size_t(a / (2 * kPi) * kRainbow.size()) % kRainbow.size()]);
      }
      s.fade_to = Hex(l.fade_to);
      s.trail_colour = l.trail_colour ? Hex(l.trail_colour) : s.colour * 0.6f;
      // Every star moves fast enough at the break to leave a short streak behind it; the
      // designs with long trails keep theirs.
      s.trail = l.effect == Effect::Strobe ? l.trail : std::max(l.trail, kShortestTrail);
      s.head = l.head;
      s.effect = l.effect;
      s.dies = rng.Range(1.75f, 2.9f);
      s.id = id++;
      if (l.effect == Effect::Split) {
        s.dies = kSplitTime;
        stars.push_back(s);
        const float ex = s.dx * Expansion(kSplitTime), ey = s.dy * Expansion(kSplitTime);
        for (float turn : {-0.8f, 0.8f, -2.3f, 2.3f}) {
          Star c = s;
          c.ox = ex;
          c.oy = ey;
          const float len = 0.6f * l.speed;
          const float base = std::atan2(s.dy, s.dx) + turn;
          c.dx = std::cos(base) * len;
          c.dy = std::sin(base) * len;
          c.born = kSplitTime;
          c.dies = rng.Range(1.8f, 2.8f);
          c.head = l.head * 0.8f;
          c.colour = Hex(kPaleGold);
          c.id = id++;
          stars.push_back(c);
        }
        continue;
      }
      stars.push_back(s);
    }
  }
  return stars;
}

struct Frame {
  float cx, cy, rx, ry;  // break point and radii in pixels
  float gravity;         // pixels of droop per bloom time squared
  float t;               // time since the break, in bloom times
  float fade;
  int index;             // frame number from 1
};

void Position(const Star& s, const Frame& f, float t, float* x, float* y) {
  const float e = Expansion(t - s.born);
  *x = f.cx + (s.ox + s.dx * e) * f.rx;
  // Once the shell has spent its push, every star sags as it burns down, whatever its design.
  const float sag = t > 1 ? kSag * f.ry * (t - 1) * (t - 1) : 0.0f;
  *y = f.cy + (s.oy + s.dy * e) * f.ry + f.gravity * t * t + sag;
}

float Brightness(const Star& s, const Frame& f, float t) {
  if (t < s.born || t > s.dies) return 0;
  const float decay = t <= 1 ? 1 : std::exp(-(t - 1) * f.fade);
  const float burn_out = 1 - SmoothStep(s.dies - 0.25f, s.dies, t);
  return decay * burn_out;
}

void DrawTrail(Canvas& c, const Star& s, const Frame& f, Rng& rng) {
  if (s.trail <= 0) return;
  // The first instant after the break is left out: every trail starting there would
  // pile up into a white blot at the centre.
  const float from = std::max(s.born + 0.08f, f.t - s.trail);
  const float to = std::min(f.t, s.dies);
  if (to <= from) return;
  const float life = f.t <= 1 ? 1 : std::exp(-(f.t - 1) * f.fade * 1.2f);
  // Sparks shed along the path keep falling after they leave the star.
  const float shed_fall = f.gravity * 0.6f + 0.04f * f.ry;
  const int steps = 20;
  float px = 0, py = 0, pw = 0;
  for (int i = 0; i <= steps; ++i) {
    const float tau = from + (to - from) * i / steps;
    float x, y;
    Position(s, f, tau, &x, &y);
    const float age = f.t - tau;
    y += shed_fall * age * age;
    // Bright behind the star, dying away along the streak: the sparks it sheds burn out.
    const float w = std::pow(std::max(0.0f, 1 - age / s.trail), 1.7f) * life;
    if (s.effect == Effect::Glitter && i > 0) {
      // Grains scattered along the segment, some flaring brighter than the rest, a few
      // catching the eye as twinkles.
      const float len = std::hypot(x - px, y - py);
      for (int g = 0; g < 1 + int(len / 1.5f); ++g) {
        const float k = rng.Uniform();
        const float gx = px + (x - px) * k + rng.Signed() * 0.8f, gy = py + (y - py) * k + rng.Signed() * 0.8f;
        const float flare = rng.Range(0.3f, 1.5f);
        const Rgbf light = s.trail_colour * ((pw + (w - pw) * k) * flare);
        if (flare > 1.42f) {
          AddTwinkle(c, gx, gy, 2.2f, light);
        } else {
          AddSpot(c, gx, gy, 0.5f, light);
        }
      }
    } else if (i > 0) {
      const float radius = std::max(0.5f, s.head * 0.3f);
      AddStreak(c, px, py, x, y, radius, s.trail_colour * (pw * 0.75f), s.trail_colour * (w * 0.75f));
    }
    px = x;
    py = y;
    pw = w;
  }
}

void DrawHead(Canvas& c, const Star& s, const Frame& f, Rng& rng) {
  float b = Brightness(s, f, f.t);
  if (b <= 0) return;
  // A burning star sputters as it dies: each one a little brighter or dimmer from frame to frame.
  if (f.t > 1.2f) b *= 1 - 0.45f * SmoothStep(1.2f, 2.0f, f.t) * rng.Uniform();
  float x, y;
  Position(s, f, f.t, &x, &y);
  const Rgbf colour = Mix(s.colour, s.fade_to, SmoothStep(1.0f, 1.9f, f.t));
  const Rgbf white = Hex(kWhite);
  // the soft light round every star, wider than the star itself
  AddSpot(c, x, y, s.head * 2.6f, colour * (0.16f * b));
  switch (s.effect) {
    case Effect::Strobe: {
      const bool lit = rng.Uniform() < 0.45f;
      if (lit) {
        AddTwinkle(c, x, y, 1.2f + s.head, white * (1.6f * b));
      } else {
        AddSpot(c, x, y, s.head * 0.8f, colour * (0.25f * b));
      }
      return;
    }
    case Effect::Crackle: {
      if (f.t > 1.2f) {
        const float spread = 2.0f + (f.t - 1) * 6.0f;
        for (int k = 0; k < 5; ++k) {
          const float a = rng.Range(0, 2 * kPi), r = rng.Range(0, spread);
          AddSpot(c, x + std::cos(a) * r, y + std::sin(a) * r, 0.5f, Mix(white, colour, rng.Uniform()) * (1.6f * b));
        }
        return;
      }
      break;
    }
    default:
      break;
  }
  AddSpot(c, x, y, s.head, colour * (1.5f * b));
  AddSpot(c, x, y, 0.5f, white * (0.5f * b));
}

Frame MakeFrame(const BurstDesign& d, int frame) {
  Frame f;
  float head = 1;
  for (const StarLayer& l : d.layers)
    if (l.count > 0) head = std::max(head, l.head);
  const float margin = kEdgeFade + 2 * head;
  f.cx = d.width / 2.0f;
  f.cy = d.height * d.centre_y;
  f.rx = f.cx - margin;
  const float up = f.cy - margin;
  const float down = (d.height - margin - f.cy) / (1 + d.gravity * 1.2f);
  f.ry = std::min(up, down);
  f.gravity = d.gravity * f.ry;
  f.t = 1 + kDecaySpan * float(frame - 1) / float(std::max(1, d.frames - 1));
  f.fade = d.fade;
  f.index = frame;
  return f;
}

}  // namespace

const std::vector<BurstDesign>& BurstDesigns() { return kDesigns; }

Image RenderBurstFrame(const BurstDesign& design, int frame, int scale) {
  Canvas canvas(design.width, design.height, scale);
  const Frame f = MakeFrame(design, frame);
  const std::vector<Star> stars = MakeStars(design);
  Rng rng(design.seed * 104729u + std::uint64_t(frame));
  for (const Star& s : stars) DrawTrail(canvas, s, f, rng);
  for (const Star& s : stars) DrawHead(canvas, s, f, rng);
  // Light glows: a close halo round everything bright, and a faint haze over the whole flower
  // that dies with it.
  AddBloom(canvas, kGlowRadius, kGlowStrength);
  AddBloom(canvas, kHazeRadius, kHazeStrength * (f.t <= 1 ? 1.0f : std::exp(-(f.t - 1) * 1.2f)));
  // The glow dies out within an ellipse in the picture's box, so that no straight side or corner
  // of the box shows where it would be cut.
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) {
      const float u = (canvas.LogicalX(x) + 0.5f) / (design.width * 0.5f) - 1;
      const float v = (canvas.LogicalY(y) + 0.5f) / (design.height * 0.5f) - 1;
      canvas.at(x, y) = canvas.at(x, y) * (1 - SmoothStep(kRoundFrom, 1.0f, std::sqrt(u * u + v * v)));
    }
  ToneOptions tone;
  tone.edge_fade = kEdgeFade;
  tone.least_light = kLeastLight;
  tone.level_step = kLevelStep;
  return ToImage(canvas, tone);
}

std::string BurstFileName(int number, int frame) {
  char name[32];
  if (frame <= 1)
    std::snprintf(name, sizeof name, "LV%02d.BMP", number);
  else
    std::snprintf(name, sizeof name, "LV%02d%c.BMP", number, char('a' + frame - 1));
  return name;
}

}  // namespace lumivane::assets

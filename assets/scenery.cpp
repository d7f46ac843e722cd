#include "assets/scenery.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "assets/bursts.h"
#include "assets/canvas.h"
#include "assets/rng.h"
#include "engines/bitmap_cache.h"
#include "engines/picture.h"

namespace lumivane::assets {
namespace {

constexpr float kPi = 3.14159265f;

// ---------------------------------------------------------------- horizon

constexpr int kShoreY = 206;  // water line; rockets leave from just above it
constexpr int kSkyFadeTop = 28;  // rows above this stay pure black to meet the sky seamlessly

struct Building {
  int left, right, top;
};

// How tall the town grows around logical column x, 0 (low houses) to about 1.
using Density = float (*)(int x);

// Buildings side by side from `from` until `to`; the last one is cut so it ends by `to` (plus
// the few columns buildings overlap each other by).
std::vector<Building> Skyline(Rng& rng, Density centre, int from, int to, bool cut_at_end) {
  std::vector<Building> city;
  int x = from;
  while (x < to) {
    int w = 12 + rng.Int(26);
    const float h = 14 + centre(x) * 80 * rng.Range(0.45f, 1.1f) + rng.Range(0, 10);
    if (rng.Uniform() < 0.08f) {
      x += 6 + rng.Int(20);  // a gap: a park or a street
      continue;
    }
    if (cut_at_end && x + w > to + 2) {
      w = to + 2 - x;
      if (w < 6) break;
    }
    city.push_back({x, x + w, kShoreY - int(h)});
    x += w - rng.Int(4);
  }
  return city;
}

// The town behind the lake: taller towers gather in two clusters; the edges thin out into low
// houses.
float TownDensity(int x) {
  return std::exp(-std::pow((x - 430) / 150.0f, 2.0f)) + 0.55f * std::exp(-std::pow((x - 150) / 90.0f, 2.0f));
}
// The suburbs on either side, with clusters of their own.
float WestDensity(int x) {
  return 0.75f * std::exp(-std::pow((x + 390) / 120.0f, 2.0f)) + 0.3f * std::exp(-std::pow((x + 130) / 55.0f, 2.0f)) +
         0.22f * std::exp(-std::pow((x + 610) / 70.0f, 2.0f));
}
float EastDensity(int x) {
  return 0.85f * std::exp(-std::pow((x - 1190) / 110.0f, 2.0f)) + 0.35f * std::exp(-std::pow((x - 950) / 60.0f, 2.0f)) +
         0.2f * std::exp(-std::pow((x - 1400) / 50.0f, 2.0f));
}

constexpr int kStars = 70;  // over the background's 800 columns

void DrawSkyGradient(Canvas& c) {
  const Rgbf horizon{0.020f, 0.028f, 0.070f};
  const int k = c.scale();
  for (int y = 0; y < std::min(c.height(), kShoreY * k); ++y) {
    const float t = SmoothStep(float(kSkyFadeTop), float(kShoreY), c.LogicalY(y));
    for (int x = 0; x < c.width(); ++x) c.at(x, y) = horizon * (t * t);
  }
}

void DrawStars(Canvas& c, Rng& rng, int count, float from, float to) {
  for (int i = 0; i < count; ++i) {
    const float x = rng.Range(from, to), y = rng.Range(45, 150);
    const float b = rng.Range(0.04f, 0.14f) * SmoothStep(40, 80, y);
    AddSpot(c, x, y, 0.4f, Rgbf{0.8f, 0.85f, 1.0f} * b);
  }
}

void DrawHills(Canvas& c) {
  const Rgbf hill{0.006f, 0.009f, 0.020f};
  for (int x = 0; x < c.width(); ++x) {
    const float ridge = 150 + 42 * Fractal(c.LogicalX(x) / 160.0f, 0.5f, 77, 4);
    // Rows whose centre lies below the ridge (at 1x: from row int(ridge) down).
    for (int y = 0; y < kShoreY * c.scale(); ++y) {
      const float v = c.LogicalY(y);
      if (!(v > ridge - 1)) continue;
      // A faint rim where the glow of the town catches the ridge.
      const float rim = std::exp(-(v - ridge) / 2.0f) * 0.012f;
      c.at(x, y) = hill + Rgbf{rim, rim, rim * 1.6f};
    }
  }
}

void DrawBuildings(Canvas& c, Rng& rng, const std::vector<Building>& city) {
  const Rgbf wall{0.010f, 0.012f, 0.022f};
  for (const Building& b : city) {
    const float shade = rng.Range(0.7f, 1.3f);
    const int top = std::max(0, b.top);
    c.FillCells(b.left, top, b.right - b.left, kShoreY - top, wall * shade);
    const float lit = 0.10f + 0.18f * rng.Uniform();
    const bool cool = rng.Uniform() < 0.25f;
    for (int wy = b.top + 4; wy < kShoreY - 5; wy += 5) {
      for (int wx = b.left + 3; wx < b.right - 3; wx += 4) {
        if (rng.Uniform() >= lit) continue;
        const Rgbf glow = cool ? Rgbf{0.45f, 0.55f, 0.75f} : Rgbf{0.85f, 0.55f, 0.22f};
        const Rgbf col = glow * rng.Range(0.25f, 0.7f);
        c.FillCells(wx, wy, 2, 1, col);
        c.FillCells(wx, wy + 1, 2, 1, col * 0.8f);
      }
    }
    if (kShoreY - b.top > 75) {  // a mast with its red warning light
      const int mx = (b.left + b.right) / 2;
      c.FillCells(mx, b.top - 8, 1, 8, wall * 1.4f);
      AddSpot(c, mx + 0.5f, b.top - 8.5f, 0.9f, Rgbf{0.9f, 0.08f, 0.04f});
    }
  }
}

// Lamps along the quay, one every kLampStep columns all along the panorama.
constexpr int kLampStep = 23, kFirstLamp = 9;

void DrawLamps(Canvas& c) {
  const float left = c.origin_x() - 1, right = c.origin_x() + c.logical_width() + 1;
  int x = kFirstLamp + kLampStep * int(std::floor((left - kFirstLamp) / kLampStep));
  for (; x < right; x += kLampStep) {
    c.FillCells(x, kShoreY, 1, 3, Rgbf{0.03f, 0.03f, 0.04f});
    AddSpot(c, x + 0.5f, kShoreY - 0.5f, 0.8f, Rgbf{0.9f, 0.7f, 0.35f} * 0.7f);
  }
}

constexpr int kWaterTop = kShoreY + 3;

void DrawWater(Canvas& c) {
  const int top = kWaterTop;
  const int k = c.scale();
  const float bottom = float(kBackgroundHeight);
  for (int y = top * k; y < c.height(); ++y) {
    const float v = c.LogicalY(y);
    const float depth = std::max(0.0f, (v - float(top)) / (bottom - float(top)));
    const float row = std::floor(v + 0.5f);  // the logical row (v itself at 1x)
    const float row_depth = std::max(0.0f, (row - float(top)) / (bottom - float(top)));
    const Rgbf base = Mix(Rgbf{0.012f, 0.018f, 0.045f}, Rgbf{0.002f, 0.003f, 0.008f}, std::sqrt(depth));
    // The row mirrored about the shore, in device rows.
    const int sy = std::clamp((2 * top - 3) * k - y - 1, 0, top * k - 1);
    for (int x = 0; x < c.width(); ++x) {
      const float u = c.LogicalX(x);
      // Mirror the shore, broken into horizontal ripples that widen towards the viewer. A ripple
      // shifts a whole logical row, so at a larger scale reflections stay level bands instead
      // of slanting within the row.
      const float wobble = std::sin(row * 0.9f + ValueNoise(u / 40.0f, row / 3.0f, 5) * 6.0f) * (1 + 4 * row_depth);
      const int sx = std::clamp(int(std::lround(c.DeviceX(u + wobble) + float(k - 1) * 0.5f)), 0, c.width() - 1);
      const float ripple = SmoothStep(0.3f, 0.7f, ValueNoise(u / 28.0f, v / (1.2f + 3 * depth), 9));
      const float strength = 0.42f * (1 - depth) * (0.35f + 0.65f * ripple);
      c.at(x, y) = base + c.at(sx, sy) * strength;
    }
  }
}

// How far the low bank in the near corners has risen at logical column x: 1 at the
// background's edges, where the flags stand, 0 in the middle. Past the edges it falls away
// again the same way, so the bank is a smooth hummock across each join.
float BankLift(float x) {
  constexpr float kLast = kBackgroundWidth - 1;
  // Outside, the bank slopes away faster than inside, so the two sides of a join do not
  // mirror each other.
  if (x < -0.5f) return 1 - SmoothStep(0.0f, 0.55f, (-1 - x) / 290.0f);
  if (x > kLast + 0.5f) return 1 - SmoothStep(0.0f, 0.55f, (x - kBackgroundWidth) / 250.0f);
  return 1 - SmoothStep(0.0f, 0.55f, std::min(x, kLast - x) / 400.0f);
}

// Top of the near bank at column x (bank below it).
float BankLine(float x) {
  const float lift = BankLift(x);
  return kBackgroundHeight - 8 - lift * 60 - 10 * Fractal(x / 30.0f, 3.5f, 31, 3) * (0.3f + lift);
}

const Rgbf kBank{0.003f, 0.004f, 0.006f};

void DrawForeground(Canvas& c) {
  for (int x = 0; x < c.width(); ++x) {
    const float line = BankLine(c.LogicalX(x));
    for (int y = 0; y < c.height(); ++y)
      if (c.LogicalY(y) > line - 1) c.at(x, y) = kBank;
  }
}

void BlackenTopRows(Canvas& c) {
  for (int y = 0; y < std::min(c.height(), kSkyFadeTop * c.scale()); ++y)
    for (int x = 0; x < c.width(); ++x) c.at(x, y) = Rgbf{};
}

Image ToBackgroundImage(const Canvas& c) {
  ToneOptions tone;
  tone.snap_dim_to_black = false;  // drawn over black with black as its key: no rim to fear
  return ToImage(c, tone);
}

Image Crop(const Image& source, int left, int top, int width, int height) {
  Image out(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.at(x, y) = source.at(left + x, top + y);
  return out;
}

// The side pieces are drawn wider than they are, so ripples near their edges can mirror
// what stands just beyond them.
constexpr int kSideMargin = 8;

enum class Side { West, East };

Image RenderSide(Side side, int scale) {
  const int w = kBackgroundSideWidth;
  const float origin = side == Side::West ? float(-w - kSideMargin) : float(kBackgroundWidth - kSideMargin);
  Canvas c(w + 2 * kSideMargin, kBackgroundHeight, scale, origin, 0);
  // The background's own sky, stars and town are drawn too, from the same stream as the
  // background itself: whatever straddles a join goes on across it unchanged.
  Rng town(2024);
  DrawSkyGradient(c);
  DrawStars(c, town, kStars, 0, 800);
  const std::vector<Building> centre = Skyline(town, TownDensity, -4, 804, false);
  Rng own(side == Side::West ? 4049 : 6067);
  DrawStars(c, own, kStars * w / kBackgroundWidth, side == Side::West ? float(-w) : float(kBackgroundWidth),
            side == Side::West ? 0.0f : float(kBackgroundWidth + w));
  DrawHills(c);
  if (side == Side::West) {
    // Ends where the background's first building begins, or at its edge if that is a gap.
    const int until = std::min(centre.front().left, -2);
    const std::vector<Building> west = Skyline(own, WestDensity, -w - kSideMargin - 4, until, true);
    DrawBuildings(c, own, west);
    DrawBuildings(c, town, centre);
  } else {
    const int from = std::max(kBackgroundWidth, centre.back().right - own.Int(4));
    const std::vector<Building> east = Skyline(own, EastDensity, from, kBackgroundWidth + w + kSideMargin + 4, false);
    DrawBuildings(c, town, centre);
    DrawBuildings(c, own, east);
  }
  DrawLamps(c);
  DrawWater(c);
  DrawForeground(c);
  BlackenTopRows(c);
  return Crop(ToBackgroundImage(c), kSideMargin * scale, 0, w * scale, kBackgroundHeight * scale);
}

// ---------------------------------------------------------------- flag

// Height of the cloth's wave at u (0 at the pole, 1 at the fly) and loop phase t (0..1).
float FlagWave(float u, float t) {
  const float reach = std::pow(u, 0.8f);
  return reach * (4.5f * std::sin(2 * kPi * (1.2f * u - t)) + 1.3f * std::sin(2 * kPi * (2.4f * u - 2 * t) + 1.0f));
}

// Cloth colour at (u, v) in 0..1: the show's own pennant, a gold firework of dots on
// deep violet with a silver hem.
Rgbf FlagCloth(float u, float v, float width, float height) {
  const Rgbf violet{0.30f, 0.07f, 0.42f}, gold{1.0f, 0.72f, 0.22f}, pale{1.0f, 0.95f, 0.75f};
  if (v > 0.86f) return Rgbf{0.78f, 0.80f, 0.86f};
  const float x = u * width - width * 0.5f, y = v * height - height * 0.43f;
  const float r = std::hypot(x, y);
  if (r < 2.6f) return pale;
  // Two rings of sparks, the inner one turned half a step.
  for (int ring = 0; ring < 2; ++ring) {
    const int n = ring == 0 ? 6 : 10;
    const float radius = ring == 0 ? 7.0f : 13.0f, turn = ring == 0 ? 0.5f : 0.0f;
    for (int k = 0; k < n; ++k) {
      const float a = 2 * kPi * (k + turn) / n;
      if (std::hypot(x - radius * std::cos(a), y - radius * std::sin(a)) < (ring == 0 ? 1.5f : 1.9f)) return ring == 0 ? pale : gold;
    }
  }
  return violet;
}

// ---------------------------------------------------------------- banner

// Letter shapes as strokes on a 4 x 6 grid (x right, y down).
struct Stroke {
  std::vector<std::array<float, 2>> points;
};
struct Glyph {
  char letter;
  float width;
  std::vector<Stroke> strokes;
};

const std::vector<Glyph>& Glyphs() {
  static const std::vector<Glyph> glyphs = {
      {'L', 3.4f, {{{{0, 0}, {0, 6}, {3.4f, 6}}}}},
      {'U', 4, {{{{0, 0}, {0, 4.4f}, {0.5f, 5.5f}, {1.4f, 6}, {2.6f, 6}, {3.5f, 5.5f}, {4, 4.4f}, {4, 0}}}}},
      {'M', 4.6f, {{{{0, 6}, {0, 0}, {2.3f, 3.8f}, {4.6f, 0}, {4.6f, 6}}}}},
      {'I', 0, {{{{0, 0}, {0, 6}}}}},
      {'V', 4, {{{{0, 0}, {2, 6}, {4, 0}}}}},
      {'A', 4, {{{{0, 6}, {2, 0}, {4, 6}}}, {{{0.75f, 3.9f}, {3.25f, 3.9f}}}}},
      {'N', 4, {{{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}}},
      {'E', 3.4f, {{{{3.4f, 0}, {0, 0}, {0, 6}, {3.4f, 6}}}, {{{0, 3}, {2.8f, 3}}}}},
  };
  return glyphs;
}

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float vx = bx - ax, vy = by - ay;
  const float len2 = vx * vx + vy * vy;
  const float t = len2 > 0 ? std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(px - (ax + vx * t), py - (ay + vy * t));
}

struct Segment {
  float ax, ay, bx, by;
};

std::vector<Segment> LayoutText(const char* text, float scale, float left, float top) {
  std::vector<Segment> segments;
  const float gap = 1.05f;
  float x = left;
  for (const char* p = text; *p; ++p) {
    for (const Glyph& g : Glyphs()) {
      if (g.letter != *p) continue;
      for (const Stroke& s : g.strokes)
        for (std::size_t i = 1; i < s.points.size(); ++i)
          segments.push_back({x + s.points[i - 1][0] * scale, top + s.points[i - 1][1] * scale,
                              x + s.points[i][0] * scale, top + s.points[i][1] * scale});
      x += (g.width + gap) * scale;
    }
  }
  return segments;
}

float TextWidth(const char* text, float scale) {
  float w = 0;
  for (const char* p = text; *p; ++p)
    for (const Glyph& g : Glyphs())
      if (g.letter == *p) w += (g.width + 1.05f) * scale;
  return w - 1.05f * scale;
}

// ---------------------------------------------------------------- compositing

// Draws `sprite` onto `screen` the way the display engine does, under its rule for keys: a
// sprite whose key colour is black is light and adds to what is below; otherwise pixels of the
// key colour are left out and the rest replace what is below.
void Blit(Image& screen, const Image& sprite, int left, int top, bool key_top_left) {
  const FrameLook look = FrameLookFor(key_top_left ? kKeyTopLeft : kKeyBlack, sprite.at(0, 0));
  for (int y = 0; y < sprite.height; ++y)
    for (int x = 0; x < sprite.width; ++x) {
      const int sx = left + x, sy = top + y;
      if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
      const std::uint32_t p = sprite.at(x, y) & 0xFFFFFF;
      if (look.kind == FrameLook::Kind::kLight) {
        screen.at(sx, sy) = AddSaturating(screen.at(sx, sy), p);
      } else if (look.kind != FrameLook::Kind::kKeyed || p != look.key_pixel) {
        screen.at(sx, sy) = p;
      }
    }
}

}  // namespace

Image RenderBackground(int scale) {
  Canvas c(kBackgroundWidth, kBackgroundHeight, scale);
  Rng rng(2024);
  DrawSkyGradient(c);
  DrawStars(c, rng, kStars, 0, 800);
  DrawHills(c);
  const std::vector<Building> town = Skyline(rng, TownDensity, -4, 804, false);
  DrawBuildings(c, rng, town);
  DrawLamps(c);
  DrawWater(c);
  DrawForeground(c);
  BlackenTopRows(c);
  return ToBackgroundImage(c);
}

Image RenderBackgroundLeft(int scale) { return RenderSide(Side::West, scale); }
Image RenderBackgroundRight(int scale) { return RenderSide(Side::East, scale); }

Image RenderBackgroundBelow(int scale) {
  const int bottom = kBackgroundHeight;
  Canvas c(kBackgroundWidth, kBackgroundBelowHeight, scale, 0, float(bottom));
  const Rgbf deep{0.002f, 0.003f, 0.008f};
  const Rgbf glint{0.020f, 0.028f, 0.070f};  // the sky's glow at the horizon
  for (int x = 0; x < c.width(); ++x) {
    const float u = c.LogicalX(x);
    // The near bank's edge goes on a little way down before the open water.
    const float bank_end = bottom + 2 + 4 * Fractal(u / 25.0f, 7.5f, 41, 3) + 20 * BankLift(u);
    for (int y = 0; y < c.height(); ++y) {
      const float v = c.LogicalY(y);
      if (v < bank_end - 1) {
        c.at(x, y) = kBank;
        continue;
      }
      const float depth = (v - bottom) / float(kBackgroundBelowHeight);
      // Dark water fading towards the viewer, with long faint ripples catching the sky.
      const float ripple = SmoothStep(0.6f, 0.9f, ValueNoise(u / 60.0f, v / (0.9f + 1.4f * depth), 13));
      const float shore = SmoothStep(0.0f, 3.0f, v - bank_end);  // no glint right at the bank
      c.at(x, y) = deep * (1 - 0.6f * depth) + glint * (0.22f * (1 - 0.7f * depth) * ripple * shore);
    }
  }
  return ToBackgroundImage(c);
}

Image RenderTrailer(int variant, int scale) {
  struct Spark {
    int size;
    float radius;
    std::uint32_t colour;
    float strength;
  };
  static constexpr std::array<Spark, kTrailerVariants> kSparks = {{
      // A small white-gold point: below a pixel, so at 1x a single white pixel, and at a
      // larger scale a sharp dot that stays inside that pixel.
      {3, 0.35f, 0xFFD27A, 2.2f},
      {5, 1.0f, 0xFF8A2A, 2.0f},   // orange ember with a soft glow
      {4, 0.75f, 0xFFB84A, 2.4f},  // gold
  }};
  const Spark& s = kSparks[std::size_t(std::clamp(variant, 1, kTrailerVariants) - 1)];
  Canvas c(s.size, s.size, scale);
  const float mid = s.size / 2.0f;
  AddSpot(c, mid, mid, s.radius, Hex(s.colour) * s.strength);
  AddSpot(c, mid, mid, 0.45f, Rgbf{1, 1, 0.9f} * 0.8f);
  // the larger sparks climb trailing a streak that dies away below them
  if (s.size >= 4) AddStreak(c, mid, mid, mid, float(s.size) - 0.5f, 0.45f, Hex(s.colour) * 0.9f, Hex(s.colour) * 0.05f);
  // a glow round the spark that fades out before the picture's edge, so that the sparks of a
  // rising trail melt into one streak where they overlap and no square shows
  AddSpot(c, mid, mid, s.size * 0.3f, Hex(s.colour) * 0.3f);
  const float reach = std::hypot(mid - 0.5f / float(scale), mid - 0.5f / float(scale));  // to the corners' centres
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const float d = std::hypot((x + 0.5f) / float(scale) - mid, (y + 0.5f) / float(scale) - mid) / reach;
      const float window = d >= 1 ? 0.0f : (1 - d * d) * (1 - d * d);
      c.at(x, y) = c.at(x, y) * window;
    }
  return ToImage(c, {});
}

Image RenderFlag(int frame, int scale) {
  constexpr float kHoist = 7, kClothLength = 66, kClothTop = 10, kClothHeight = 38;
  constexpr int kSamples = 4;
  const float t = float(frame - 1) / kFlagFrames;
  Canvas c(kFlagWidth, kFlagHeight, scale);
  const float k = float(scale);
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      Rgbf sum;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float px = (x + (sx + 0.5f) / kSamples) / k, py = (y + (sy + 0.5f) / kSamples) / k;
          // Pole: a lit metal rod with a gold knob.
          if (px >= 3 && px < 6 && py >= 6 && py < kFlagHeight) {
            const float lit = 0.45f + 0.5f * std::sin((px - 3) / 3 * kPi);
            sum = sum + Rgbf{0.72f, 0.72f, 0.78f} * lit;
            continue;
          }
          if (std::hypot(px - 4.5f, py - 4.2f) < 2.8f) {
            sum = sum + Rgbf{1.0f, 0.8f, 0.3f} * (1.05f - 0.12f * (py - 2));
            continue;
          }
          const float u = (px - kHoist) / kClothLength;
          if (u < 0 || u > 1) continue;
          const float v = (py - kClothTop - FlagWave(u, t)) / kClothHeight;
          if (v < 0 || v > 1) continue;
          // Light the folds by their slope.
          const float slope = (FlagWave(u + 0.01f, t) - FlagWave(u - 0.01f, t)) / (0.02f * kClothLength);
          const float light = std::clamp(1.0f - 1.6f * slope, 0.5f, 1.35f);
          sum = sum + FlagCloth(u, v, kClothLength, kClothHeight) * light;
        }
      }
      c.at(x, y) = sum * (1.0f / (kSamples * kSamples));
    }
  }
  ToneOptions tone;
  tone.soft_clip = false;
  tone.snap_dim_to_black = true;  // no dark rim round the cut-out
  Image flag = ToImage(c, tone);
  for (std::uint32_t& p : flag.pixels)
    if (p == 0) p = kFlagKeyColour;
  return flag;
}

Image RenderBanner(int frame, int device_scale) {
  const char* kText = "LUMIVANE";
  const float scale = 4.6f, half_stroke = 2.1f;
  const float left = (kBannerWidth - TextWidth(kText, scale)) / 2, top = 14;
  const std::vector<Segment> segments = LayoutText(kText, scale, left, top);
  const float phase = float(frame - 1) / kBannerFrames;
  // The light sweep crosses in the first three quarters of the loop and rests off the sign.
  const float sweep = -40 + phase / 0.75f * (kBannerWidth + 80);
  Canvas c(kBannerWidth, kBannerHeight, device_scale);
  const float k = float(device_scale);
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const float px = (x + 0.5f) / k, py = (y + 0.5f) / k;
      float d = 1e9f;
      for (const Segment& s : segments) d = std::min(d, SegmentDistance(px, py, s.ax, s.ay, s.bx, s.by));
      // The stroke's edge is smoothed over one device pixel.
      const float cover = std::clamp((half_stroke + 0.5f / k - d) * k, 0.0f, 1.0f);
      const float glow = d > half_stroke ? std::exp(-(d - half_stroke) / 2.2f) * 0.28f : 0.0f;
      const float grade = std::clamp((py - top) / (6 * scale), 0.0f, 1.0f);
      Rgbf fill = Mix(Rgbf{1.0f, 0.93f, 0.62f}, Rgbf{0.98f, 0.50f, 0.12f}, grade);
      const float band = (px + 0.5f * py) - sweep;
      fill = fill + Rgbf{0.9f, 0.9f, 1.0f} * (0.75f * std::exp(-band * band / 60.0f));
      c.at(x, y) = fill * cover + Rgbf{1.0f, 0.45f, 0.08f} * (glow * (1 - cover));
    }
  }
  // A line of sparkler dots under the name, chasing along.
  const float line_y = top + 6 * scale + 8;
  int index = 0;
  for (float x = left + 2; x < left + TextWidth(kText, scale); x += 6, ++index) {
    const bool bright = (index + frame) % 4 == 0;
    AddSpot(c, x, line_y, bright ? 0.9f : 0.6f, Rgbf{1.0f, 0.7f, 0.3f} * (bright ? 1.2f : 0.45f));
  }
  // Twinkling stars round the letters, each with its own moment.
  static constexpr std::array<std::array<float, 3>, 7> kTwinkles = {{
      {10, 8, 0.0f}, {58, 6, 0.35f}, {120, 7, 0.7f}, {170, 10, 0.15f},
      {30, 52, 0.55f}, {150, 55, 0.85f}, {92, 4, 0.5f},
  }};
  for (const auto& tw : kTwinkles) {
    const float s = std::max(0.0f, std::sin(2 * kPi * (phase + tw[2])));
    if (s > 0.05f) AddTwinkle(c, tw[0], tw[1], 2 + 3 * s, Rgbf{1.0f, 0.95f, 0.8f} * (s * s));
  }
  ToneOptions tone;
  tone.soft_clip = false;
  tone.edge_fade = 1;
  return ToImage(c, tone);
}

Image ComposeScene() {
  Image screen(800, 600, 0);
  Blit(screen, RenderBackground(), 0, 200, false);
  // A handful of bursts at their show positions, a rising column and the overlays.
  struct Shown {
    int number, frame, cx, cy;
  };
  static constexpr std::array<Shown, 6> kShown = {{
      {14, 1, 400, 150}, {3, 1, 130, 190}, {12, 1, 650, 135}, {9, 1, 270, 215}, {16, 2, 560, 260}, {5, 1, 720, 300},
  }};
  for (const Shown& s : kShown) {
    for (const BurstDesign& d : BurstDesigns()) {
      if (d.number != s.number) continue;
      Blit(screen, RenderBurstFrame(d, s.frame), s.cx - d.width / 2, s.cy - d.height / 2, true);
    }
  }
  const Image spark = RenderTrailer(2);
  Rng rng(7);
  int y = 400;
  for (int i = 0; i < 21; ++i) {
    Blit(screen, spark, 470 + rng.Int(3), y, false);
    y -= 3 + rng.Int(6);
  }
  const Image flag = RenderFlag(1), flag2 = RenderFlag(3);
  Blit(screen, flag, 2, 525, true);
  Blit(screen, flag2, 720, 525, true);
  Blit(screen, RenderBanner(3), 310, 500, true);
  return screen;
}

Image Downscale(const Image& source, int width, int height) {
  Image out(width, height);
  const double sx = double(source.width) / width, sy = double(source.height) / height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
      double sum[3] = {0, 0, 0}, area = 0;
      for (int py = int(y0); py < std::min(source.height, int(std::ceil(y1))); ++py) {
        const double wy = std::min(y1, py + 1.0) - std::max(y0, double(py));
        for (int px = int(x0); px < std::min(source.width, int(std::ceil(x1))); ++px) {
          const double w = wy * (std::min(x1, px + 1.0) - std::max(x0, double(px)));
          const std::uint32_t p = source.at(px, py);
          sum[0] += w * (p >> 16 & 255);
          sum[1] += w * (p >> 8 & 255);
          sum[2] += w * (p & 255);
          area += w;
        }
      }
      std::uint32_t rgb = 0;
      for (int ch = 0; ch < 3; ++ch) rgb = rgb << 8 | std::uint32_t(std::lround(area > 0 ? sum[ch] / area : 0));
      out.at(x, y) = rgb;
    }
  }
  return out;
}

}  // namespace lumivane::assets

#include "assets/scenery.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "assets/bursts.h"
#include "assets/canvas.h"
#include "assets/rng.h"

namespace lumivane::assets {
namespace {

constexpr float kPi = 3.14159265f;

// ---------------------------------------------------------------- horizon

constexpr int kShoreY = 206;  // water line; rockets leave from just above it
constexpr int kSkyFadeTop = 28;  // rows above this stay pure black to meet the sky seamlessly

struct Building {
  int left, right, top;
};

std::vector<Building> Skyline(Rng& rng) {
  std::vector<Building> city;
  int x = -4;
  while (x < 804) {
    const int w = 12 + rng.Int(26);
    // Taller towers gather in two clusters; the edges thin out into low houses.
    const float centre = std::exp(-std::pow((x - 430) / 150.0f, 2.0f)) + 0.55f * std::exp(-std::pow((x - 150) / 90.0f, 2.0f));
    const float h = 14 + centre * 80 * rng.Range(0.45f, 1.1f) + rng.Range(0, 10);
    if (rng.Uniform() < 0.08f) {
      x += 6 + rng.Int(20);  // a gap: a park or a street
      continue;
    }
    city.push_back({x, x + w, kShoreY - int(h)});
    x += w - rng.Int(4);
  }
  return city;
}

void DrawSky(Canvas& c, Rng& rng) {
  const Rgbf horizon{0.020f, 0.028f, 0.070f};
  for (int y = 0; y < kShoreY; ++y) {
    const float t = SmoothStep(float(kSkyFadeTop), float(kShoreY), float(y));
    for (int x = 0; x < c.width(); ++x) c.at(x, y) = horizon * (t * t);
  }
  for (int i = 0; i < 70; ++i) {
    const float x = rng.Range(0, 800), y = rng.Range(45, 150);
    const float b = rng.Range(0.04f, 0.14f) * SmoothStep(40, 80, y);
    AddSpot(c, x, y, 0.4f, Rgbf{0.8f, 0.85f, 1.0f} * b);
  }
}

void DrawHills(Canvas& c) {
  const Rgbf hill{0.006f, 0.009f, 0.020f};
  for (int x = 0; x < c.width(); ++x) {
    const float ridge = 150 + 42 * Fractal(x / 160.0f, 0.5f, 77, 4);
    for (int y = int(ridge); y < kShoreY; ++y) {
      // A faint rim where the glow of the town catches the ridge.
      const float rim = std::exp(-(y - ridge) / 2.0f) * 0.012f;
      c.at(x, y) = hill + Rgbf{rim, rim, rim * 1.6f};
    }
  }
}

void DrawCity(Canvas& c, Rng& rng) {
  const Rgbf wall{0.010f, 0.012f, 0.022f};
  for (const Building& b : Skyline(rng)) {
    const float shade = rng.Range(0.7f, 1.3f);
    for (int y = std::max(0, b.top); y < kShoreY; ++y)
      for (int x = std::max(0, b.left); x < std::min(c.width(), b.right); ++x) c.at(x, y) = wall * shade;
    const float lit = 0.10f + 0.18f * rng.Uniform();
    const bool cool = rng.Uniform() < 0.25f;
    for (int wy = b.top + 4; wy < kShoreY - 5; wy += 5) {
      for (int wx = b.left + 3; wx < b.right - 3; wx += 4) {
        if (rng.Uniform() >= lit) continue;
        const Rgbf glow = cool ? Rgbf{0.45f, 0.55f, 0.75f} : Rgbf{0.85f, 0.55f, 0.22f};
        const Rgbf col = glow * rng.Range(0.25f, 0.7f);
        c.Set(wx, wy, col);
        c.Set(wx + 1, wy, col);
        c.Set(wx, wy + 1, col * 0.8f);
        c.Set(wx + 1, wy + 1, col * 0.8f);
      }
    }
    if (kShoreY - b.top > 75) {  // a mast with its red warning light
      const int mx = (b.left + b.right) / 2;
      for (int y = b.top - 8; y < b.top; ++y) c.Set(mx, y, wall * 1.4f);
      AddSpot(c, mx + 0.5f, b.top - 8.5f, 0.9f, Rgbf{0.9f, 0.08f, 0.04f});
    }
  }
  // Lamps along the quay.
  for (int x = 9; x < c.width(); x += 23) {
    for (int y = kShoreY; y < kShoreY + 3; ++y) c.Set(x, y, Rgbf{0.03f, 0.03f, 0.04f});
    AddSpot(c, x + 0.5f, kShoreY - 0.5f, 0.8f, Rgbf{0.9f, 0.7f, 0.35f} * 0.7f);
  }
}

void DrawWater(Canvas& c) {
  const int top = kShoreY + 3;
  for (int y = top; y < c.height(); ++y) {
    const float depth = float(y - top) / float(c.height() - top);
    const Rgbf base = Mix(Rgbf{0.012f, 0.018f, 0.045f}, Rgbf{0.002f, 0.003f, 0.008f}, std::sqrt(depth));
    for (int x = 0; x < c.width(); ++x) {
      // Mirror the shore, broken into horizontal ripples that widen towards the viewer.
      const float wobble = std::sin(y * 0.9f + ValueNoise(x / 40.0f, y / 3.0f, 5) * 6.0f) * (1 + 4 * depth);
      const int sx = std::clamp(int(std::lround(x + wobble)), 0, c.width() - 1);
      const int sy = std::clamp(2 * top - y - 4, 0, top - 1);
      const float ripple = SmoothStep(0.3f, 0.7f, ValueNoise(x / 28.0f, y / (1.2f + 3 * depth), 9));
      const float strength = 0.42f * (1 - depth) * (0.35f + 0.65f * ripple);
      c.at(x, y) = base + c.at(sx, sy) * strength;
    }
  }
}

void DrawForeground(Canvas& c) {
  const Rgbf bank{0.003f, 0.004f, 0.006f};
  for (int x = 0; x < c.width(); ++x) {
    // Low banks at both corners (the flags stand there), open water in the middle.
    const float edge = std::min(x, c.width() - 1 - x) / 400.0f;
    const float lift = 1 - SmoothStep(0.0f, 0.55f, edge);
    const float line = c.height() - 8 - lift * 60 - 10 * Fractal(x / 30.0f, 3.5f, 31, 3) * (0.3f + lift);
    for (int y = std::max(0, int(line)); y < c.height(); ++y) c.at(x, y) = bank;
  }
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

// Draws `sprite` onto `screen` the way the display engine does: pixels of the key colour
// are left out, the rest replace what is below.
void Blit(Image& screen, const Image& sprite, int left, int top, bool key_top_left) {
  const std::uint32_t key = key_top_left ? sprite.at(0, 0) : 0u;
  for (int y = 0; y < sprite.height; ++y)
    for (int x = 0; x < sprite.width; ++x) {
      const int sx = left + x, sy = top + y;
      if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
      const std::uint32_t p = sprite.at(x, y);
      if (p != key) screen.at(sx, sy) = p;
    }
}

}  // namespace

Image RenderBackground() {
  Canvas c(kBackgroundWidth, kBackgroundHeight);
  Rng rng(2024);
  DrawSky(c, rng);
  DrawHills(c);
  DrawCity(c, rng);
  DrawWater(c);
  DrawForeground(c);
  for (int y = 0; y < kSkyFadeTop; ++y)
    for (int x = 0; x < c.width(); ++x) c.at(x, y) = Rgbf{};
  ToneOptions tone;
  tone.snap_dim_to_black = false;  // drawn over black with black as its key: no rim to fear
  return ToImage(c, tone);
}

Image RenderTrailer(int variant) {
  struct Spark {
    int size;
    float radius;
    std::uint32_t colour;
    float strength;
  };
  static constexpr std::array<Spark, kTrailerVariants> kSparks = {{
      {3, 0.55f, 0xFFD27A, 2.2f},  // small white-gold point
      {5, 1.0f, 0xFF8A2A, 2.0f},   // orange ember with a soft glow
      {4, 0.75f, 0xFFB84A, 2.4f},  // gold
  }};
  const Spark& s = kSparks[std::size_t(std::clamp(variant, 1, kTrailerVariants) - 1)];
  Canvas c(s.size, s.size);
  const float mid = s.size / 2.0f;
  AddSpot(c, mid, mid, s.radius, Hex(s.colour) * s.strength);
  AddSpot(c, mid, mid, 0.45f, Rgbf{1, 1, 0.9f} * 0.8f);
  return ToImage(c, {});
}

Image RenderFlag(int frame) {
  constexpr float kHoist = 7, kClothLength = 66, kClothTop = 10, kClothHeight = 38;
  constexpr int kSamples = 4;
  const float t = float(frame - 1) / kFlagFrames;
  Canvas c(kFlagWidth, kFlagHeight);
  for (int y = 0; y < kFlagHeight; ++y) {
    for (int x = 0; x < kFlagWidth; ++x) {
      Rgbf sum;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float px = x + (sx + 0.5f) / kSamples, py = y + (sy + 0.5f) / kSamples;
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
  return ToImage(c, tone);
}

Image RenderBanner(int frame) {
  const char* kText = "LUMIVANE";
  const float scale = 4.6f, half_stroke = 2.1f;
  const float left = (kBannerWidth - TextWidth(kText, scale)) / 2, top = 14;
  const std::vector<Segment> segments = LayoutText(kText, scale, left, top);
  const float phase = float(frame - 1) / kBannerFrames;
  // The light sweep crosses in the first three quarters of the loop and rests off the sign.
  const float sweep = -40 + phase / 0.75f * (kBannerWidth + 80);
  Canvas c(kBannerWidth, kBannerHeight);
  for (int y = 0; y < kBannerHeight; ++y) {
    for (int x = 0; x < kBannerWidth; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      float d = 1e9f;
      for (const Segment& s : segments) d = std::min(d, SegmentDistance(px, py, s.ax, s.ay, s.bx, s.by));
      const float cover = std::clamp(half_stroke + 0.5f - d, 0.0f, 1.0f);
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

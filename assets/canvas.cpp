#include "assets/canvas.h"

#include <algorithm>
#include <cmath>

namespace lumivane::assets {
namespace {

constexpr float kSqrt2Pi = 2.5066283f;
constexpr float kPi = 3.14159265f;

void Splat(Canvas& c, float x, float y, Rgbf colour) {
  const float fx = std::floor(x - 0.5f), fy = std::floor(y - 0.5f);
  const float tx = x - 0.5f - fx, ty = y - 0.5f - fy;
  const int ix = int(fx), iy = int(fy);
  c.Add(ix, iy, colour * ((1 - tx) * (1 - ty)));
  c.Add(ix + 1, iy, colour * (tx * (1 - ty)));
  c.Add(ix, iy + 1, colour * ((1 - tx) * ty));
  c.Add(ix + 1, iy + 1, colour * (tx * ty));
}

std::uint32_t Hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = std::uint32_t(x) * 0x8DA6B343u ^ std::uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

// A Gaussian spot in device pixels, peak `colour`.
void Gaussian(Canvas& c, float x, float y, float radius, Rgbf colour) {
  const int reach = int(std::ceil(radius * 2.6f));
  const int cx = int(std::floor(x)), cy = int(std::floor(y));
  const float inv = 1.0f / (2 * radius * radius);
  for (int py = std::max(0, cy - reach); py <= std::min(c.height() - 1, cy + reach); ++py) {
    for (int px = std::max(0, cx - reach); px <= std::min(c.width() - 1, cx + reach); ++px) {
      const float dx = px + 0.5f - x, dy = py + 0.5f - y;
      const float w = std::exp(-(dx * dx + dy * dy) * inv);
      if (w > 0.002f) c.at(px, py) = c.at(px, py) + colour * w;
    }
  }
}

}  // namespace

void Canvas::FillCells(int x, int y, int w, int h, Rgbf colour) {
  const int x0 = int(std::lround(DeviceX(float(x)))), y0 = int(std::lround(DeviceY(float(y))));
  for (int py = std::max(0, y0); py < std::min(height_, y0 + h * scale_); ++py)
    for (int px = std::max(0, x0); px < std::min(width_, x0 + w * scale_); ++px) at(px, py) = colour;
}

float SmoothStep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

void AddSpot(Canvas& c, float x, float y, float radius, Rgbf colour) {
  const float k = float(c.scale());
  x = c.DeviceX(x);
  y = c.DeviceY(y);
  if (radius < 0.6f) {
    // A point of light: at 1x a splat; larger, a sharp Gaussian carrying the splat's light
    // (k * k device pixels' worth). Its width keeps most of the light inside the 1x pixel the
    // splat would have lit, as the splat does.
    const float sigma = 0.6f * radius * k;
    if (sigma < 0.6f) {
      Splat(c, x, y, colour * (k * k));
    } else {
      Gaussian(c, x, y, sigma, colour * (k * k / (2 * kPi * sigma * sigma)));
    }
    return;
  }
  Gaussian(c, x, y, radius * k, colour);
}

void AddHalo(Canvas& c, float x, float y, float radius, Rgbf colour) {
  x = c.DeviceX(x);
  y = c.DeviceY(y);
  radius *= float(c.scale());
  const int x0 = int(std::floor(x - radius)), x1 = int(std::ceil(x + radius));
  const int y0 = int(std::floor(y - radius)), y1 = int(std::ceil(y + radius));
  for (int py = y0; py <= y1; ++py) {
    for (int px = x0; px <= x1; ++px) {
      if (!c.Inside(px, py)) continue;
      const float d = std::hypot(px + 0.5f - x, py + 0.5f - y) / radius;
      if (d >= 1) continue;
      c.at(px, py) = c.at(px, py) + colour * ((1 - d) * (1 - d));
    }
  }
}

void AddStreak(Canvas& c, float x0, float y0, float x1, float y1, float radius, Rgbf from, Rgbf to) {
  const float length = std::hypot(x1 - x0, y1 - y0);
  const float step = 0.5f;
  const int n = std::max(1, int(std::ceil(length / step)));
  // Scale each spot so the streak's centre line is about as bright as `from`/`to` themselves.
  const float sigma = std::max(radius, 0.45f);
  const float k = (length / n) / (kSqrt2Pi * sigma);
  const int sub = c.scale();
  if (sub == 1) {
    for (int i = 0; i <= n; ++i) {
      const float t = float(i) / n;
      AddSpot(c, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, radius, Mix(from, to, t) * k);
    }
    return;
  }
  // Finer: each 1x spot becomes `sub` spots sharing its light, spread over its step, so the
  // streak keeps half a device pixel between spots and the same light per length.
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j < sub; ++j) {
      const float t = (float(i) + (j + 0.5f) / sub - 0.5f) / n;
      AddSpot(c, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, radius, Mix(from, to, std::clamp(t, 0.0f, 1.0f)) * (k / sub));
    }
  }
}

void AddTwinkle(Canvas& c, float x, float y, float size, Rgbf colour) {
  AddSpot(c, x, y, std::max(0.7f, size * 0.18f), colour);
  const Rgbf ray = colour * 0.55f;
  AddStreak(c, x - size, y, x + size, y, 0.45f, ray, ray);
  AddStreak(c, x, y - size, x, y + size, 0.45f, ray, ray);
  // Dim the ray tips so they taper instead of ending square.
  AddSpot(c, x, y, std::max(1.2f, size * 0.35f), colour * 0.25f);
}

namespace {

// One pass of a box blur of half-width `r` along rows (dx = 1) or columns, light beyond the
// canvas counting as black.
void BoxPass(std::vector<Rgbf>& px, int width, int height, int r, bool rows) {
  const int lines = rows ? height : width, length = rows ? width : height;
  const std::size_t step = rows ? 1 : std::size_t(width);
  std::vector<Rgbf> line(std::size_t(length) + std::size_t(2 * r) + 1);
  const float norm = 1.0f / float(2 * r + 1);
  for (int l = 0; l < lines; ++l) {
    const std::size_t base = rows ? std::size_t(l) * std::size_t(width) : std::size_t(l);
    std::fill(line.begin(), line.end(), Rgbf{});
    for (int i = 0; i < length; ++i) line[std::size_t(i + r)] = px[base + std::size_t(i) * step];
    Rgbf sum;
    for (int i = 0; i < 2 * r; ++i) sum = sum + line[std::size_t(i)];
    for (int i = 0; i < length; ++i) {
      sum = sum + line[std::size_t(i + 2 * r)];
      px[base + std::size_t(i) * step] = sum * norm;
      sum = sum + line[std::size_t(i)] * -1.0f;
    }
  }
}

}  // namespace

void AddBloom(Canvas& c, float radius, float strength) {
  const float sigma = radius * float(c.scale());
  // three box passes of width w have the variance of a Gaussian of sigma when
  // 3 (w^2 - 1) / 12 = sigma^2
  const int r = std::max(1, int(std::lround((std::sqrt(4.0f * sigma * sigma + 1.0f) - 1.0f) / 2.0f)));
  std::vector<Rgbf> blurred(std::size_t(c.width()) * std::size_t(c.height()));
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) blurred[std::size_t(y) * std::size_t(c.width()) + std::size_t(x)] = c.at(x, y);
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(blurred, c.width(), c.height(), r, true);
    BoxPass(blurred, c.width(), c.height(), r, false);
  }
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      c.at(x, y) = c.at(x, y) + blurred[std::size_t(y) * std::size_t(c.width()) + std::size_t(x)] * strength;
}

float ValueNoise(float x, float y, std::uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  auto v = [&](int dx, int dy) { return float(Hash(ix + dx, iy + dy, seed) & 0xFFFF) / 65535.0f; };
  const float a = v(0, 0) + (v(1, 0) - v(0, 0)) * tx;
  const float b = v(0, 1) + (v(1, 1) - v(0, 1)) * tx;
  return a + (b - a) * ty;
}

float Fractal(float x, float y, std::uint32_t seed, int octaves) {
  float sum = 0, amplitude = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += ValueNoise(x, y, seed + std::uint32_t(o) * 101u) * amplitude;
    total += amplitude;
    x *= 2.03f;
    y *= 2.03f;
    amplitude *= 0.5f;
  }
  return sum / total;
}

Image ToImage(const Canvas& c, const ToneOptions& options) {
  Image out(c.width(), c.height());
  auto curve = [&](float v) {
    v = std::max(0.0f, v);
    return options.soft_clip ? 1.0f - std::exp(-2.2f * v) : std::min(v, 1.0f);
  };
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      Rgbf v = c.at(x, y) * options.exposure;
      // Light beyond what a channel can show spills into the others: hot cores turn white.
      const float peak = std::max({v.r, v.g, v.b});
      if (options.soft_clip && peak > 1.0f) {
        const float spill = (peak - 1.0f) * 0.35f;
        v = v + Rgbf{spill, spill, spill};
      }
      if (options.edge_fade > 0) {
        const int d = std::min({x, y, c.width() - 1 - x, c.height() - 1 - y});
        const float logical = (float(d) + 0.5f) / float(c.scale()) - 0.5f;
        v = v * SmoothStep(0.0f, float(options.edge_fade), logical);
      }
      int r = int(std::lround(curve(v.r) * 255.0f));
      int g = int(std::lround(curve(v.g) * 255.0f));
      int b = int(std::lround(curve(v.b) * 255.0f));
      if (options.snap_dim_to_black && std::max({r, g, b}) < kBlackSnap) r = g = b = 0;
      if (std::max({r, g, b}) < options.least_light) r = g = b = 0;
      if (options.level_step > 1) {
        const int step = options.level_step;
        auto level = [step](int v) { return std::min(255, (v + step / 2) / step * step); };
        r = level(r);
        g = level(g);
        b = level(b);
      }
      out.at(x, y) = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
    }
  }
  return out;
}

}  // namespace lumivane::assets

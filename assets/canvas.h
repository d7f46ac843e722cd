// A floating-point RGB canvas with the few light-painting primitives the art is built from.
// Light adds up (fireworks are emitted light), and ToImage turns the sums into 8-bit pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "engines/image.h"

namespace lumivane::assets {

struct Rgbf {
  float r = 0, g = 0, b = 0;
};
inline Rgbf operator+(Rgbf a, Rgbf b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgbf operator*(Rgbf a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgbf Mix(Rgbf a, Rgbf b, float t) { return a * (1.0f - t) + b * t; }
// 0..255 sRGB-ish components to linear light in 0..1.
constexpr Rgbf Hex(std::uint32_t rgb) {
  return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f};
}

class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), px_(std::size_t(width) * height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Rgbf& at(int x, int y) { return px_[std::size_t(y) * width_ + x]; }
  const Rgbf& at(int x, int y) const { return px_[std::size_t(y) * width_ + x]; }
  void Add(int x, int y, Rgbf c) {
    if (Inside(x, y)) at(x, y) = at(x, y) + c;
  }
  void Set(int x, int y, Rgbf c) {
    if (Inside(x, y)) at(x, y) = c;
  }

 private:
  int width_, height_;
  std::vector<Rgbf> px_;
};

// A soft round spot of light centred at a sub-pixel position; `radius` is the Gaussian sigma.
// Very small spots fall back to a bilinear splat so a moving point keeps a constant brightness.
void AddSpot(Canvas& c, float x, float y, float radius, Rgbf colour);
// A wide, dim radial glow (flash, haze): light falls off as (1 - d/r)^2 out to `radius`.
void AddHalo(Canvas& c, float x, float y, float radius, Rgbf colour);
// A streak of light from (x0, y0) to (x1, y1), colour blended along it, made of touching spots.
void AddStreak(Canvas& c, float x0, float y0, float x1, float y1, float radius, Rgbf from, Rgbf to);
// A four-pointed twinkle: a bright core with thin horizontal and vertical rays.
void AddTwinkle(Canvas& c, float x, float y, float size, Rgbf colour);

// Smooth 2-D value noise in [0, 1], repeatable for a given seed.
float ValueNoise(float x, float y, std::uint32_t seed);
// Sum of octaves of value noise, in [0, 1].
float Fractal(float x, float y, std::uint32_t seed, int octaves);

float SmoothStep(float e0, float e1, float x);

// Pixels whose brightest channel would come out below this are written as pure black, so a
// colour key that cuts out exact black leaves no dark rim around the art.
constexpr int kBlackSnap = 20;

struct ToneOptions {
  float exposure = 1.0f;
  bool snap_dim_to_black = true;
  // Fade the outermost pixels to black so nothing touches the frame's border.
  int edge_fade = 0;
  // Off: channels are clamped as they are, for painted (not glowing) art such as cloth.
  bool soft_clip = true;
};
// Soft-clips the light sums per channel and lets overexposed light bleed to white, the way
// a bright star burns white at its core.
Image ToImage(const Canvas& c, const ToneOptions& options);

}  // namespace lumivane::assets

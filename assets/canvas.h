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

// Drawing happens in logical units (the show's 800 x 600 space); a canvas of scale k holds k x k
// pixels per logical pixel, so the same drawing code makes the 1x art and its sharper 2x and 3x
// twins. `origin` is the logical point at the canvas's top-left corner, for pieces of a larger
// picture. width(), height(), at(), Add() and Set() address device pixels.
class Canvas {
 public:
  Canvas(int width, int height) : Canvas(width, height, 1) {}
  Canvas(int logical_width, int logical_height, int scale, float origin_x = 0, float origin_y = 0)
      : width_(logical_width * scale),
        height_(logical_height * scale),
        scale_(scale),
        origin_x_(origin_x),
        origin_y_(origin_y),
        px_(std::size_t(width_) * height_) {}
  int width() const { return width_; }
  int height() const { return height_; }
  int scale() const { return scale_; }
  int logical_width() const { return width_ / scale_; }
  int logical_height() const { return height_ / scale_; }
  float origin_x() const { return origin_x_; }
  float origin_y() const { return origin_y_; }
  // The logical coordinate a device column or row stands for, in the convention of the 1x art
  // where pixel n is sampled at n (at scale 1 these return exactly n plus the origin).
  float LogicalX(int px) const { return (px + 0.5f) / scale_ - 0.5f + origin_x_; }
  float LogicalY(int py) const { return (py + 0.5f) / scale_ - 0.5f + origin_y_; }
  // Logical coordinate to device coordinate (continuous: pixel n spans n..n+1).
  float DeviceX(float x) const { return (x - origin_x_) * scale_; }
  float DeviceY(float y) const { return (y - origin_y_) * scale_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Rgbf& at(int x, int y) { return px_[std::size_t(y) * width_ + x]; }
  const Rgbf& at(int x, int y) const { return px_[std::size_t(y) * width_ + x]; }
  void Add(int x, int y, Rgbf c) {
    if (Inside(x, y)) at(x, y) = at(x, y) + c;
  }
  void Set(int x, int y, Rgbf c) {
    if (Inside(x, y)) at(x, y) = c;
  }
  // Paints the logical cells [x, x + w) x [y, y + h) (whole logical pixels) with `c`.
  void FillCells(int x, int y, int w, int h, Rgbf c);

 private:
  int width_, height_;
  int scale_;
  float origin_x_, origin_y_;
  std::vector<Rgbf> px_;
};

// Positions and sizes below are logical. At scale k a primitive lays down k * k times the light
// of its 1x self, spread the same way, so the k x picture averaged down by k matches the 1x one.
//
// A soft round spot of light centred at a sub-pixel position; `radius` is the Gaussian sigma.
// Spots smaller than a device pixel fall back to a bilinear splat so a moving point keeps a
// constant brightness; at a larger scale the same spot is drawn as a small sharp Gaussian.
void AddSpot(Canvas& c, float x, float y, float radius, Rgbf colour);
// A wide, dim radial glow (flash, haze): light falls off as (1 - d/r)^2 out to `radius`.
void AddHalo(Canvas& c, float x, float y, float radius, Rgbf colour);
// A streak of light from (x0, y0) to (x1, y1), colour blended along it, made of touching spots.
void AddStreak(Canvas& c, float x0, float y0, float x1, float y1, float radius, Rgbf from, Rgbf to);
// A four-pointed twinkle: a bright core with thin horizontal and vertical rays.
void AddTwinkle(Canvas& c, float x, float y, float size, Rgbf colour);

// The glow light makes in the air and the eye: the canvas plus a blurred copy of itself
// (`radius` logical pixels, close to a Gaussian of that sigma) times `strength`, so every star
// and streak gets a soft halo in proportion to its brightness.
void AddBloom(Canvas& c, float radius, float strength);

// Smooth 2-D value noise in [0, 1], repeatable for a given seed.
float ValueNoise(float x, float y, std::uint32_t seed);
// Sum of octaves of value noise, in [0, 1].
float Fractal(float x, float y, std::uint32_t seed, int octaves);

float SmoothStep(float e0, float e1, float x);

// Pixels whose brightest channel would come out below this are written as pure black, so a
// colour key that cuts out exact black leaves no dark rim around painted art. Light needs no
// such thing: the engine draws a black-keyed picture by adding it, and dim light adds a little.
constexpr int kBlackSnap = 20;

struct ToneOptions {
  float exposure = 1.0f;
  bool snap_dim_to_black = false;
  // Light whose brightest channel comes out below this many levels is left out: added to the sky
  // it could not be seen, and as a haze of ones and twos it would only bloat the files.
  int least_light = 0;
  // Channels rounded to a multiple of this. Glowing art at 128 levels a channel looks the same
  // as at 256 and its files pack far smaller in the installers.
  int level_step = 1;
  // Fade the outermost pixels to black so nothing touches the frame's border.
  int edge_fade = 0;  // logical pixels
  // Off: channels are clamped as they are, for painted (not glowing) art such as cloth.
  bool soft_clip = true;
};
// Soft-clips the light sums per channel and lets overexposed light bleed to white, the way
// a bright star burns white at its core.
Image ToImage(const Canvas& c, const ToneOptions& options);

}  // namespace lumivane::assets

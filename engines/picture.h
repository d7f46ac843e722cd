// Sprite pictures as the compositor keeps them: premultiplied alpha, with each row's visible
// pixels listed as spans so that drawing never looks at transparent pixels. Scaling works on the
// premultiplied values, which keeps keyed edges free of dark fringes.
//
// A pixel is 0xTTRRGGBB: the colour already multiplied by its coverage, and in the top byte the
// transparency T = 255 - alpha. An opaque pixel is therefore exactly the Image pixel 0x00RRGGBB,
// so opaque runs are drawn with a plain memory copy.
//
// Drawing a pixel gives colour + what is below * T / 255, each channel saturating at 255. That is
// "over" for a pixel that covers what is below, and for a pixel of light it is addition: light
// covers nothing (alpha 0, T = 255) and gives its colour, so 0xFF000000, the transparent pixel,
// is light that is black. A light picture's pixels are all 0xFFRRGGBB; averaging them when
// scaling averages the light, as it should, and averaging a keyed picture's edge blends coverage.
#pragma once

#include <cstdint>
#include <climits>
#include <initializer_list>
#include <vector>

#include "engines/image.h"

namespace lumivane {

// Pixels whose colour equals this (0x00RRGGBB) become transparent; none when `enabled` is false.
struct TransparentColour {
  bool enabled = false;
  std::uint32_t pixel = 0;
};

// How a span's pixels are drawn, cheapest first.
enum class SpanKind : std::uint8_t {
  kOpaque,  // every pixel opaque: copied
  kKeyed,   // every pixel opaque or fully transparent: a choice per pixel, no arithmetic
  kBlend,   // some pixels partly transparent: blended
  kLight,   // every pixel light (covering nothing): added, no multiplication
};

// A run of pixels in one row to draw. Keyed and blended runs may include a few fully transparent
// pixels where that saves starting a new run.
struct Span {
  std::int32_t x = 0;
  std::int32_t length = 0;
  SpanKind kind = SpanKind::kBlend;
};

struct Picture {
  int width = 0;
  int height = 0;
  PixelVector pixels;                    // 0xTTRRGGBB as above, rows top to bottom
  std::vector<Span> spans;               // every row's spans, left to right, rows in order
  std::vector<std::uint32_t> row_first;  // spans of row y are [row_first[y], row_first[y + 1])

  bool empty() const { return width <= 0 || height <= 0; }
  std::size_t size_bytes() const {
    return pixels.size() * sizeof(std::uint32_t) + spans.size() * sizeof(Span) +
           row_first.size() * sizeof(std::uint32_t);
  }
};

// An opaque picture of `image` with the keyed colour made fully transparent. The picture takes
// the image's pixels over: pass a decoded image by move, and no second copy is made.
Picture MakePicture(Image image, TransparentColour key);
// A picture of light: every pixel of `image` adds its colour to what is below; black adds
// nothing and is transparent. Takes the pixels over, as MakePicture.
Picture MakeLightPicture(Image image);

// Fills in spans and row_first from the pixels.
void BuildSpans(Picture& picture);

// The spans of a picture of `height` rows made a row at a time, in any order of rows, each row as
// soon as its pixels are made: while they are still in the processor's cache, instead of in a
// pass of their own over the whole picture afterwards. A row added twice keeps its last spans.
class RowSpans {
 public:
  RowSpans(int width, int height);
  void Add(int y, const std::uint32_t* row);
  // Gives `picture` the spans of its rows, each from the part that has it (a row none has gets
  // none), as when the rows of one picture are made by several threads; `picture` must have the
  // parts' width and height.
  static void Finish(Picture& picture, std::initializer_list<RowSpans*> parts);

 private:
  static constexpr std::uint32_t kNoRow = UINT32_MAX;
  int width_, height_;
  std::vector<Span> spans_;
  std::vector<std::uint32_t> first_, count_;  // per row; first_ is kNoRow for a row not added
  std::vector<std::uint64_t> visible_, partial_, covering_;
};

// Turns decoded 0x00RRGGBB pixels into picture pixels in place: `key` cut out (when enabled), or
// every pixel light.
void KeyPixels(std::uint32_t* first, std::uint32_t* last, TransparentColour key);
void LightPixels(std::uint32_t* first, std::uint32_t* last);

// A part of `source` scaled to dst_width x dst_height: the columns [region_x, region_x +
// region_width) and rows [region_y, region_y + region_height) of that scaled picture, with spans.
// Shrinking averages the covered source area (a box filter); enlarging is bilinear. Weights are
// 14-bit fixed point, so a channel may differ by one from exact arithmetic (a colour may come out
// one above its alpha; drawing saturates, so that is harmless). The cost follows the
// region and the source rows and columns it covers, never the whole scaled size.
Picture ScaleRegion(const Picture& source, std::int64_t dst_width, std::int64_t dst_height,
                    std::int64_t region_x, std::int64_t region_y, int region_width, int region_height);

// The source pixels [first, end) of one axis that ScaleRegion reads, for a source of
// `source_size` scaled to `dst_size` and the region's pixels [region_first, region_first +
// region_count) on that axis; empty for a region outside the scaled size.
struct ScaleReads {
  int first = 0;
  int end = 0;
};
ScaleReads ScaleReadsFor(int source_size, std::int64_t dst_size, std::int64_t region_first, int region_count);

// ScaleRegion of a source_width x source_height picture of which only `part`, the part at
// (part_x, part_y), has been made: the same pixels, as long as the part holds every source pixel
// ScaleRegion reads (ScaleReadsFor); empty when it does not.
Picture ScaleRegionOfPart(const Picture& part, int part_x, int part_y, int source_width, int source_height,
                          std::int64_t dst_width, std::int64_t dst_height, std::int64_t region_x,
                          std::int64_t region_y, int region_width, int region_height);

inline Picture Scale(const Picture& source, int dst_width, int dst_height) {
  return ScaleRegion(source, dst_width, dst_height, 0, 0, dst_width, dst_height);
}

// Half the size on each side (at least 1 x 1), each pixel the average of the area it covers.
// Shrinking far from such a level instead of the original costs in proportion to the size wanted
// instead of the original's.
inline Picture Halve(const Picture& source) {
  return Scale(source, source.width > 1 ? source.width / 2 : 1, source.height > 1 ? source.height / 2 : 1);
}

// Rows of a target whose fill is still owed: a row marked non-zero in `rows` (one entry per
// target row) is filled with `pixel` just before anything is drawn on it, and its mark cleared.
// Filling lazily writes each row once while it is still in the cache instead of twice.
// Only the columns [x0, x1) of a row are owed.
struct OwedFill {
  std::uint8_t* rows = nullptr;
  std::uint32_t pixel = 0;
  std::int32_t x0 = 0;
  std::int32_t x1 = INT32_MAX;
};

// Writes `pixel` to [first, last). Black, the fill the show uses, is written as bytes, which
// the C library does many at a time; the compiler leaves the word-by-word loop as it is.
void FillPixels(std::uint32_t* first, std::uint32_t* last, std::uint32_t pixel);

// Draws `picture` over `target` with its top-left corner at (x, y), clipped to the target and,
// when given, to `clip`, which must then lie within the owed columns.
void Composite(Image& target, const Picture& picture, std::int64_t x, std::int64_t y, OwedFill owed = {},
               const PixelRect* clip = nullptr);

// Which vector instructions the drawing and scaling kernels use: the widest the processor has,
// unless limited here (for tests and benchmarks comparing the paths; all give the same pixels).
enum class Simd { kNone, kSse2, kAvx2 };
Simd ActiveSimd();
void LimitSimd(Simd widest);

inline constexpr std::uint32_t kTransparentPixel = 0xFF000000u;

// The picture pixel for a colour (0x00RRGGBB, not premultiplied) at alpha 0..255.
inline std::uint32_t PremultipliedPixel(std::uint32_t colour, std::uint32_t alpha) {
  auto scale = [alpha](std::uint32_t c) { return (c * alpha + 127) / 255; };
  return (255 - alpha) << 24 | scale(colour >> 16 & 0xFF) << 16 | scale(colour >> 8 & 0xFF) << 8 | scale(colour & 0xFF);
}

// Two Image pixels added channel by channel, each channel saturating at 255.
inline std::uint32_t AddSaturating(std::uint32_t a, std::uint32_t b) {
  std::uint32_t rb = (a & 0xFF00FF) + (b & 0xFF00FF);  // a carry lands in bit 8 or bit 24
  std::uint32_t g = (a & 0x00FF00) + (b & 0x00FF00);   // in bit 16
  rb |= ((rb >> 8) & 0x010001) * 0xFF;
  g |= ((g >> 8) & 0x000100) * 0xFF;
  return (rb & 0xFF00FF) | (g & 0x00FF00);
}

// A picture pixel over an Image pixel; the result's top byte is 0.
inline std::uint32_t BlendPremultiplied(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t t = src >> 24;
  // dst * t / 255, rounded exactly: x / 255 == (x + 128 + ((x + 128) >> 8)) >> 8 for x <= 65025,
  // two channels at a time
  std::uint32_t rb = (dst & 0xFF00FF) * t + 0x800080;
  std::uint32_t g = (dst & 0x00FF00) * t + 0x008000;
  rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  g = ((g + ((g >> 8) & 0x00FF00)) >> 8) & 0x00FF00;
  return AddSaturating(src & 0xFFFFFF, rb | g);
}

}  // namespace lumivane

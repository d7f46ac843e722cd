// Pictures from images, their spans, and drawing them onto a target; which instruction set the
// kernels use.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <utility>

#include "engines/picture.h"
#include "engines/picture_kernels.h"

namespace lumivane {

using namespace picture_kernels;

namespace {

// Transparent gaps up to this long stay inside a keyed or blended span: drawing a transparent
// pixel changes nothing, and it is cheaper than ending one span and starting the next.
constexpr int kMaxGapInSpan = 4;

Simd Supported() {
#if defined(LUMIVANE_X86_KERNELS)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return Simd::kAvx2;
  if (__builtin_cpu_supports("sse2")) return Simd::kSse2;
#endif
  return Simd::kNone;
}

Simd SupportedOnce() {
  static const Simd supported = Supported();
  return supported;
}

std::atomic<Simd> g_limit{Simd::kAvx2};

// The first x in [from, end) whose bit equals `set`, or end.
int NextBit(const std::uint64_t* bits, int from, int end, bool set) {
  int x = from;
  while (x < end) {
    const std::uint64_t word = (set ? bits[x >> 6] : ~bits[x >> 6]) >> (x & 63);
    if (word != 0) return std::min(end, x + std::countr_zero(word));
    x = (x | 63) + 1;
  }
  return end;
}

}  // namespace

Simd ActiveSimd() { return std::min(SupportedOnce(), g_limit.load(std::memory_order_relaxed)); }

void LimitSimd(Simd widest) { g_limit.store(widest, std::memory_order_relaxed); }

namespace {

// A picture with the image's size and pixels, or an empty one for an image short of pixels.
Picture TakePixels(Image& image) {
  Picture p;
  const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
  if (image.empty() || image.pixels.size() < count) return p;
  p.width = image.width;
  p.height = image.height;
  p.pixels = std::move(image.pixels);
  p.pixels.resize(count);
  return p;
}

}  // namespace

Picture MakePicture(Image image, TransparentColour key) {
  Picture p = TakePixels(image);
  for (std::uint32_t& pixel : p.pixels) {
    const std::uint32_t c = pixel & 0xFFFFFF;
    pixel = key.enabled && c == key.pixel ? kTransparentPixel : c;
  }
  BuildSpans(p);
  return p;
}

void FillPixels(std::uint32_t* first, std::uint32_t* last, std::uint32_t pixel) {
  if (last <= first) return;
  const std::uint32_t byte = pixel & 0xFF;
  if (pixel == byte * 0x01010101u) {
    std::memset(first, int(byte), std::size_t(last - first) * sizeof(std::uint32_t));
    return;
  }
  std::fill(first, last, pixel);
}

Picture MakeLightPicture(Image image) {
  Picture p = TakePixels(image);
  // covers nothing, gives its colour: black becomes kTransparentPixel by itself
  for (std::uint32_t& pixel : p.pixels) pixel = kTransparentPixel | (pixel & 0xFFFFFF);
  BuildSpans(p);
  return p;
}

void BuildSpans(Picture& p) {
  p.spans.clear();
  p.row_first.assign(std::size_t(std::max(p.height, 0)) + 1, 0);
  if (p.empty()) return;
  const RowBitsKernel row_bits = RowBitsFor(ActiveSimd());
  const int w = p.width;
  std::vector<std::uint64_t> visible(std::size_t(w + 63) / 64);
  std::vector<std::uint64_t> partial(visible.size());
  std::vector<std::uint64_t> covering(visible.size());
  for (int y = 0; y < p.height; ++y) {
    std::fill(visible.begin(), visible.end(), 0);
    std::fill(partial.begin(), partial.end(), 0);
    std::fill(covering.begin(), covering.end(), 0);
    row_bits(&p.pixels[std::size_t(y) * std::size_t(w)], w, {visible.data(), partial.data(), covering.data()});
    int x = NextBit(visible.data(), 0, w, true);
    while (x < w) {
      // extend over visible runs and the short transparent gaps between them
      int end = NextBit(visible.data(), x, w, false);
      bool gaps = false;
      while (end < w) {
        const int next = NextBit(visible.data(), end, w, true);
        if (next == w || next - end > kMaxGapInSpan) break;
        gaps = true;
        end = NextBit(visible.data(), next, w, false);
      }
      const bool any_partial = NextBit(partial.data(), x, end, true) < end;
      const bool any_covering = NextBit(covering.data(), x, end, true) < end;
      const SpanKind kind = !any_covering ? SpanKind::kLight
                            : any_partial ? SpanKind::kBlend
                            : gaps        ? SpanKind::kKeyed
                                          : SpanKind::kOpaque;
      p.spans.push_back(Span{x, end - x, kind});
      x = NextBit(visible.data(), end, w, true);
    }
    p.row_first[std::size_t(y) + 1] = std::uint32_t(p.spans.size());
  }
}

void Composite(Image& target, const Picture& picture, std::int64_t x, std::int64_t y, OwedFill owed,
               const PixelRect* clip) {
  if (picture.empty() || target.empty() || picture.row_first.size() != std::size_t(picture.height) + 1 ||
      picture.pixels.size() < std::size_t(picture.width) * std::size_t(picture.height)) {
    return;
  }
  std::int64_t x0 = std::max<std::int64_t>(x, 0);
  std::int64_t x1 = std::min<std::int64_t>(x + picture.width, target.width);
  std::int64_t y0 = std::max<std::int64_t>(y, 0);
  std::int64_t y1 = std::min<std::int64_t>(y + picture.height, target.height);
  if (clip != nullptr) {
    x0 = std::max<std::int64_t>(x0, clip->x);
    x1 = std::min<std::int64_t>(x1, std::int64_t(clip->x) + clip->width);
    y0 = std::max<std::int64_t>(y0, clip->y);
    y1 = std::min<std::int64_t>(y1, std::int64_t(clip->y) + clip->height);
  }
  const std::int64_t owed_from = std::max<std::int64_t>(owed.x0, 0);
  const std::int64_t owed_to = std::min<std::int64_t>(owed.x1, target.width);
  if (x0 >= x1 || y0 >= y1) return;
  const DrawKernels kernels = DrawKernelsFor(ActiveSimd());
  // the visible columns in picture coordinates
  const std::int32_t left = std::int32_t(x0 - x);
  const std::int32_t right = std::int32_t(x1 - x);
  for (std::int64_t ty = y0; ty < y1; ++ty) {
    std::uint32_t* target_row = &target.pixels[std::size_t(ty) * std::size_t(target.width)];
    const int sy = int(ty - y);
    const Span* first = picture.spans.data() + picture.row_first[std::size_t(sy)];
    const Span* last = picture.spans.data() + picture.row_first[std::size_t(sy) + 1];
    // skip the spans that end left of the target
    if (left > 0) first = std::lower_bound(first, last, left, [](const Span& s, std::int32_t l) { return s.x + s.length <= l; });
    const std::uint32_t* src_row = &picture.pixels[std::size_t(sy) * std::size_t(picture.width)];
    // A row whose fill is owed is written once: the fill where no span lies, the spans drawn
    // over the fill colour without reading the row.
    const bool onto_fill = owed.rows != nullptr && owed.rows[ty] != 0;
    const bool onto_black = onto_fill && owed.pixel == 0;
    std::int64_t filled_to = owed_from;  // owed target columns before this are written
    for (const Span* s = first; s != last && s->x < right; ++s) {
      const std::int32_t a = std::max(s->x, left);
      const std::int32_t b = std::min(s->x + s->length, right);
      const std::uint32_t* src = src_row + a;
      std::uint32_t* dst = target_row + std::ptrdiff_t(x + a);  // inside the target: a is visible
      const std::int32_t n = b - a;
      if (onto_fill) {
        FillPixels(target_row + filled_to, dst, owed.pixel);
        filled_to = x + b;
      }
      if (onto_black) {
        kernels.onto_black(src, dst, n);
        continue;
      }
      switch (s->kind) {
        case SpanKind::kOpaque:
          std::memcpy(dst, src, std::size_t(n) * sizeof(std::uint32_t));
          break;
        case SpanKind::kKeyed:
          onto_fill ? kernels.keyed_onto(src, dst, n, owed.pixel) : kernels.keyed(src, dst, n);
          break;
        case SpanKind::kBlend:
          onto_fill ? kernels.blend_onto(src, dst, n, owed.pixel) : kernels.blend(src, dst, n);
          break;
        case SpanKind::kLight:
          onto_fill ? kernels.blend_onto(src, dst, n, owed.pixel) : kernels.light(src, dst, n);
          break;
      }
    }
    if (onto_fill) {
      FillPixels(target_row + filled_to, target_row + owed_to, owed.pixel);
      owed.rows[ty] = 0;
    }
  }
}

}  // namespace lumivane

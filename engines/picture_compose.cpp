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

// Asks the processor for its widest set, AVX2 before SSE2; __builtin_cpu_init fills the data that
// __builtin_cpu_supports reads. A build without the x86 kernels always gets kNone.
Simd Supported() {
#if defined(LUMIVANE_X86_KERNELS)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return Simd::kAvx2;
  if (__builtin_cpu_supports("sse2")) return Simd::kSse2;
#endif
  return Simd::kNone;
}

// The function-local static runs Supported on the first call only, and C++ runs that
// initialisation once even when several threads make the first call together.
Simd SupportedOnce() {
  static const Simd supported = Supported();
  return supported;
}

// The widest set the kernels may use, lowered through LimitSimd; it starts at kAvx2, so until then
// the processor alone decides.
std::atomic<Simd> g_limit{Simd::kAvx2};

// The first x in [from, end) whose bit equals `set`, or end.
int NextBit(const std::uint64_t* bits, int from, int end, bool set) {
  // Example: from 70 with only bit 73 set in bits[1], the word is bits[1] >> 6, its lowest set bit
  // is 3, and 73 comes back. A search for a clear bit inverts the word, so clear bits past end
  // read as set; the min with end caps the answer at end.
  int x = from;
  while (x < end) {
    const std::uint64_t word = (set ? bits[x >> 6] : ~bits[x >> 6]) >> (x & 63);
    if (word != 0) return std::min(end, x + std::countr_zero(word));
    // The rest of this word holds no match, so the search jumps to the next word's first bit: 70
    // becomes 128.
    x = (x | 63) + 1;
  }
  return end;
}

}  // namespace

// The lower of the processor's set and the limit, compared as enumerator values; relaxed order is
// enough because no other data is read through this value.
Simd ActiveSimd() { return std::min(SupportedOnce(), g_limit.load(std::memory_order_relaxed)); }

// RowSpans::Add and Composite call ActiveSimd each time they run, so a new limit applies from
// their next call.
void LimitSimd(Simd widest) { g_limit.store(widest, std::memory_order_relaxed); }

namespace {

// A picture with the image's size and pixels, or an empty one for an image short of pixels.
Picture TakePixels(Image& image) {
  Picture p;
  // The count is taken in size_t, so large sides do not overflow int before the check.
  const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
  if (image.empty() || image.pixels.size() < count) return p;
  p.width = image.width;
  p.height = image.height;
  p.pixels = std::move(image.pixels);
  // Pixels past width times height are dropped.
  p.pixels.resize(count);
  return p;
}

}  // namespace

void KeyPixels(std::uint32_t* first, std::uint32_t* last, TransparentColour key) {
  for (std::uint32_t* pixel = first; pixel != last; ++pixel) {
    // The top byte is cleared, so every pixel that misses the key becomes opaque. With key
    // 0xFF00FF, the pixel 0x12FF00FF gives c 0xFF00FF and becomes kTransparentPixel. A disabled
    // key only clears top bytes.
    const std::uint32_t c = *pixel & 0xFFFFFF;
    *pixel = key.enabled && c == key.pixel ? kTransparentPixel : c;
  }
}

void LightPixels(std::uint32_t* first, std::uint32_t* last) {
  // covers nothing, gives its colour: black becomes kTransparentPixel by itself
  for (std::uint32_t* pixel = first; pixel != last; ++pixel) *pixel = kTransparentPixel | (*pixel & 0xFFFFFF);
}

Picture MakePicture(Image image, TransparentColour key) {
  Picture p = TakePixels(image);
  // Keying comes before BuildSpans because span kinds are read from the final pixels. An image
  // short of pixels gives an empty picture, and both steps do nothing on it.
  KeyPixels(p.pixels.data(), p.pixels.data() + p.pixels.size(), key);
  BuildSpans(p);
  return p;
}

void FillPixels(std::uint32_t* first, std::uint32_t* last, std::uint32_t pixel) {
  // An empty or reversed range writes nothing. Composite needs this when the start of its owed
  // fill already lies past a span's start.
  if (last <= first) return;
  const std::uint32_t byte = pixel & 0xFF;
  // Colours whose four bytes are equal, such as 0, can be written bytewise by memset. 0x00123456
  // gives byte 0x56, fails the test and goes to std::fill.
  if (pixel == byte * 0x01010101u) {
    std::memset(first, int(byte), std::size_t(last - first) * sizeof(std::uint32_t));
    return;
  }
  std::fill(first, last, pixel);
}

Picture MakeLightPicture(Image image) {
  Picture p = TakePixels(image);
  LightPixels(p.pixels.data(), p.pixels.data() + p.pixels.size());
  BuildSpans(p);
  return p;
}

void BuildSpans(Picture& p) {
  if (p.empty()) {
    p.spans.clear();
    // An empty picture still gets height + 1 zero row starts (one for a negative height), so every
    // row reads as holding no spans.
    p.row_first.assign(std::size_t(std::max(p.height, 0)) + 1, 0);
    return;
  }
  RowSpans spans(p.width, p.height);
  // Rows go in top to bottom, each once, which lets Finish take over the spans vector without
  // copying.
  for (int y = 0; y < p.height; ++y) spans.Add(y, &p.pixels[std::size_t(y) * std::size_t(p.width)]);
  RowSpans::Finish(p, {&spans});
}

// Negative sides clamp to zero. Each bit row has one bit per column in 64-bit words, rounded up,
// so width 100 needs 2 words. kNoRow marks rows that Add was never given.
RowSpans::RowSpans(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      first_(std::size_t(height_), kNoRow),
      count_(std::size_t(height_), 0),
      visible_(std::size_t(width_ + 63) / 64),
      partial_(visible_.size()),
      covering_(visible_.size()) {}

void RowSpans::Add(int y, const std::uint32_t* row) {
  // Rows outside the picture are ignored and keep kNoRow.
  if (y < 0 || y >= height_ || width_ == 0) return;
  const int w = width_;
  // The three bit rows are reused by every call and zeroed first, so each row's bits start clear.
  std::fill(visible_.begin(), visible_.end(), 0);
  std::fill(partial_.begin(), partial_.end(), 0);
  std::fill(covering_.begin(), covering_.end(), 0);
  RowBitsFor(ActiveSimd())(row, w, {visible_.data(), partial_.data(), covering_.data()});
  const std::size_t before = spans_.size();
  int x = NextBit(visible_.data(), 0, w, true);
  while (x < w) {
    // extend over visible runs and the short transparent gaps between them
    int end = NextBit(visible_.data(), x, w, false);
    bool gaps = false;
    while (end < w) {
      const int next = NextBit(visible_.data(), end, w, true);
      // A gap that reaches the row's end, or is longer than kMaxGapInSpan, ends the span. With
      // pixels visible at 0-9, at 13-20 and from 31, the gap of 3 joins 0-20 into one span of
      // length 21, and the gap of 10 starts a new span at 31.
      if (next == w || next - end > kMaxGapInSpan) break;
      gaps = true;
      end = NextBit(visible_.data(), next, w, false);
    }
    const bool any_partial = NextBit(partial_.data(), x, end, true) < end;
    const bool any_covering = NextBit(covering_.data(), x, end, true) < end;
    // A span with no covering pixel is light. Otherwise any partial pixel makes it blended,
    // transparent gaps make it keyed, and only solid runs are opaque, which Composite copies with
    // memcpy.
    const SpanKind kind = !any_covering ? SpanKind::kLight
                          : any_partial ? SpanKind::kBlend
                          : gaps        ? SpanKind::kKeyed
                                        : SpanKind::kOpaque;
    spans_.push_back(Span{x, end - x, kind});
    x = NextBit(visible_.data(), end, w, true);
  }
  // Spans are only appended, so a row added again points to its newest spans and leaves the older
  // ones unused.
  first_[std::size_t(y)] = std::uint32_t(before);
  count_[std::size_t(y)] = std::uint32_t(spans_.size() - before);
}

void RowSpans::Finish(Picture& p, std::initializer_list<RowSpans*> parts) {
  p.row_first.assign(std::size_t(std::max(p.height, 0)) + 1, 0);
  p.spans.clear();
  if (p.empty()) return;
  // Row y belongs to the last part of the picture's size that added it, so later parts win. A row
  // that no part added gets no spans.
  auto owner = [&](std::size_t y) -> RowSpans* {
    RowSpans* found = nullptr;
    for (RowSpans* part : parts) {
      if (part->width_ == p.width && part->height_ == p.height && part->first_[y] != kNoRow) found = part;
    }
    return found;
  };
  // Rows added top to bottom by one part, every one once: its spans are already in order.
  if (parts.size() == 1) {
    RowSpans& only = **parts.begin();
    bool in_order = only.width_ == p.width && only.height_ == p.height;
    std::uint32_t next = 0;
    for (std::size_t y = 0; in_order && y < std::size_t(p.height); ++y) {
      in_order = only.first_[y] == next;
      next += only.count_[y];
      p.row_first[y + 1] = next;
    }
    // The checks together mean each row was added once, in order from the top, with no spans left
    // over. The part's vector is then exactly the picture's. If the check fails, the copying loop
    // below rewrites every row_first entry.
    if (in_order && next == only.spans_.size()) {
      p.spans = std::move(only.spans_);
      // A moved-from vector is valid but unspecified, so it is cleared to leave the part empty.
      only.spans_.clear();
      return;
    }
  }
  std::size_t total = 0;
  for (std::size_t y = 0; y < std::size_t(p.height); ++y) {
    if (RowSpans* part = owner(y)) total += part->count_[y];
  }
  p.spans.reserve(total);
  for (std::size_t y = 0; y < std::size_t(p.height); ++y) {
    if (RowSpans* part = owner(y)) {
      const auto from = part->spans_.begin() + std::ptrdiff_t(part->first_[y]);
      p.spans.insert(p.spans.end(), from, from + std::ptrdiff_t(part->count_[y]));
    }
    p.row_first[y + 1] = std::uint32_t(p.spans.size());
  }
}

void Composite(Image& target, const Picture& picture, std::int64_t x, std::int64_t y, OwedFill owed,
               const PixelRect* clip) {
  // A picture whose row starts or pixels do not match its size is not drawn. This return, like the
  // no-overlap return below, leaves every owed row owed.
  if (picture.empty() || target.empty() || picture.row_first.size() != std::size_t(picture.height) + 1 ||
      picture.pixels.size() < std::size_t(picture.width) * std::size_t(picture.height)) {
    return;
  }
  // Bounds are worked in 64 bits, so x plus the width cannot overflow. The placement is cut to the
  // target, then to clip.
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
    // A black fill uses the one onto_black kernel for every span kind.
    const bool onto_black = onto_fill && owed.pixel == 0;
    std::int64_t filled_to = owed_from;  // owed target columns before this are written
    // A span starting at or past right is off the target, and so is every span after it.
    for (const Span* s = first; s != last && s->x < right; ++s) {
      const std::int32_t a = std::max(s->x, left);
      const std::int32_t b = std::min(s->x + s->length, right);
      const std::uint32_t* src = src_row + a;
      std::uint32_t* dst = target_row + std::ptrdiff_t(x + a);  // inside the target: a is visible
      const std::int32_t n = b - a;
      if (onto_fill) {
        // The fill covers the gap from the last write up to this span, then filled_to moves to the
        // span's end.
        FillPixels(target_row + filled_to, dst, owed.pixel);
        filled_to = x + b;
      }
      if (onto_black) {
        kernels.onto_black(src, dst, n);
        continue;
      }
      // The target row is not filled yet, so on a fill row the kernels are given the fill colour
      // and do not read dst. Opaque spans write every pixel and are copied in either way.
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
          // A light span on a fill row goes through blend_onto, as the kernel header allows.
          onto_fill ? kernels.blend_onto(src, dst, n, owed.pixel) : kernels.light(src, dst, n);
          break;
      }
    }
    if (onto_fill) {
      // The fill runs on from the last span to owed_to, and the row's owed flag is cleared. Rows
      // outside y0..y1 stay owed.
      FillPixels(target_row + filled_to, target_row + owed_to, owed.pixel);
      owed.rows[ty] = 0;
    }
  }
}

}  // namespace lumivane

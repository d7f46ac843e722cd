#include "engines/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumivane {
namespace {

// Transparent gaps up to this long stay inside a blended span: blending a transparent pixel
// changes nothing, and it is cheaper than ending one span and starting the next.
constexpr int kMaxGapInSpan = 4;

// How the destination pixels [first, first + count) of one axis draw on the source pixels.
struct AxisTaps {
  std::vector<std::int32_t> start;   // per destination pixel: index into source / weight
  std::vector<std::int32_t> offset;  // per destination pixel + 1: its taps in `source`
  std::vector<std::int32_t> source;
  std::vector<float> weight;
};

// Shrinking: each destination pixel averages the source interval it covers, weighted by overlap.
// Enlarging: bilinear between the two nearest source centres, clamped at the edges.
AxisTaps MakeAxisTaps(int source_size, std::int64_t dst_size, std::int64_t first, int count) {
  AxisTaps taps;
  taps.offset.reserve(std::size_t(count) + 1);
  taps.offset.push_back(0);
  const double ratio = double(source_size) / double(dst_size);
  for (int k = 0; k < count; ++k) {
    const double i = double(first + k);
    if (dst_size <= source_size) {
      const double a = i * ratio;
      const double b = std::min(double(source_size), (i + 1) * ratio);
      const int j0 = std::clamp(int(std::floor(a)), 0, source_size - 1);
      const int j1 = std::clamp(int(std::ceil(b)), j0 + 1, source_size);
      for (int j = j0; j < j1; ++j) {
        const double w = (std::min(b, double(j + 1)) - std::max(a, double(j))) / (b - a);
        if (w <= 0) continue;
        taps.source.push_back(j);
        taps.weight.push_back(float(w));
      }
    } else {
      const double centre = (i + 0.5) * ratio - 0.5;
      const double floor_c = std::floor(centre);
      const float f = float(centre - floor_c);
      const int j0 = int(std::clamp(floor_c, 0.0, double(source_size - 1)));
      const int j1 = int(std::clamp(floor_c + 1, 0.0, double(source_size - 1)));
      if (j0 == j1) {
        taps.source.push_back(j0);
        taps.weight.push_back(1.0f);
      } else {
        taps.source.push_back(j0);
        taps.weight.push_back(1.0f - f);
        taps.source.push_back(j1);
        taps.weight.push_back(f);
      }
    }
    taps.offset.push_back(std::int32_t(taps.source.size()));
  }
  return taps;
}

// One source row filtered horizontally into the region's columns, four floats a pixel.
void FilterRow(const std::uint32_t* row, const AxisTaps& h, int columns, float* out) {
  for (int x = 0; x < columns; ++x) {
    float a = 0, r = 0, g = 0, b = 0;
    for (std::int32_t t = h.offset[x]; t < h.offset[x + 1]; ++t) {
      const std::uint32_t p = row[h.source[t]];
      const float w = h.weight[t];
      a += w * float(255 - (p >> 24));
      r += w * float((p >> 16) & 0xFF);
      g += w * float((p >> 8) & 0xFF);
      b += w * float(p & 0xFF);
    }
    out[4 * x] = a;
    out[4 * x + 1] = r;
    out[4 * x + 2] = g;
    out[4 * x + 3] = b;
  }
}

std::uint32_t ToByte(float v, std::uint32_t limit) {
  const int rounded = int(v + 0.5f);
  return std::uint32_t(std::clamp(rounded, 0, int(limit)));
}

bool Transparent(std::uint32_t p) { return p == kTransparentPixel; }
bool Opaque(std::uint32_t p) { return (p >> 24) == 0; }

// dst[i] = src[i] over dst[i] for n pixels.
void BlendRun(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n) {
  std::int32_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  const __m128i colour_mask = _mm_set1_epi32(0x00FFFFFF);
  const __m128i transparent = _mm_set1_epi32(int(kTransparentPixel));
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i t = _mm_srli_epi32(s, 24);
    // four opaque pixels are copied, four transparent ones skipped, without touching dst
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(t, zero)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, transparent)) == 0xFFFF) continue;
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    t = _mm_or_si128(t, _mm_slli_epi32(t, 16));  // each pixel's T in both of its 16-bit halves
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(t, t));
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(t, t));
    lo = _mm_add_epi16(lo, half);
    hi = _mm_add_epi16(hi, half);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    const __m128i scaled = _mm_packus_epi16(lo, hi);
    // the destination's top byte is 0, so is the scaled one's; the sum cannot pass 255
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi8(scaled, _mm_and_si128(s, colour_mask)));
  }
#endif
  for (; i < n; ++i) dst[i] = BlendPremultiplied(src[i], dst[i]);
}

}  // namespace

Picture MakePicture(const Image& image, TransparentColour key) {
  Picture p;
  if (image.empty() || image.pixels.size() < std::size_t(image.width) * std::size_t(image.height)) return p;
  p.width = image.width;
  p.height = image.height;
  p.pixels.resize(image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t c = image.pixels[i] & 0xFFFFFF;
    p.pixels[i] = key.enabled && c == key.pixel ? kTransparentPixel : c;
  }
  BuildSpans(p);
  return p;
}

void BuildSpans(Picture& p) {
  p.spans.clear();
  p.row_first.assign(std::size_t(std::max(p.height, 0)) + 1, 0);
  for (int y = 0; y < p.height; ++y) {
    const std::uint32_t* row = &p.pixels[std::size_t(y) * std::size_t(p.width)];
    int x = 0;
    while (x < p.width) {
      if (Transparent(row[x])) {
        ++x;
        continue;
      }
      // extend over visible pixels and short transparent gaps followed by more visible ones
      int end = x + 1;
      bool opaque = Opaque(row[x]);
      while (end < p.width) {
        if (!Transparent(row[end])) {
          opaque = opaque && Opaque(row[end]);
          ++end;
          continue;
        }
        int next = end;
        while (next < p.width && next - end < kMaxGapInSpan && Transparent(row[next])) ++next;
        if (next == p.width || Transparent(row[next])) break;
        opaque = false;
        end = next;
      }
      p.spans.push_back(Span{x, end - x, opaque});
      x = end;
    }
    p.row_first[std::size_t(y) + 1] = std::uint32_t(p.spans.size());
  }
}

Picture ScaleRegion(const Picture& source, std::int64_t dst_width, std::int64_t dst_height,
                    std::int64_t region_x, std::int64_t region_y, int region_width, int region_height) {
  Picture out;
  if (source.empty() || dst_width <= 0 || dst_height <= 0 || region_width <= 0 || region_height <= 0 ||
      region_x < 0 || region_y < 0 || region_x + region_width > dst_width ||
      region_y + region_height > dst_height) {
    return out;
  }
  const AxisTaps h = MakeAxisTaps(source.width, dst_width, region_x, region_width);
  const AxisTaps v = MakeAxisTaps(source.height, dst_height, region_y, region_height);
  out.width = region_width;
  out.height = region_height;
  out.pixels.resize(std::size_t(region_width) * std::size_t(region_height));

  // Source rows filtered horizontally, kept in a window that slides down with the output rows:
  // the taps of successive output rows never move upwards.
  const std::size_t row_floats = std::size_t(region_width) * 4;
  std::vector<float> window;
  int window_first = 0;
  int window_rows = 0;
  std::vector<float> sum(row_floats);
  for (int y = 0; y < region_height; ++y) {
    const int first = v.source[v.offset[y]];
    const int last = v.source[v.offset[y + 1] - 1];
    if (first > window_first) {
      const int drop = std::min(first - window_first, window_rows);
      window.erase(window.begin(), window.begin() + std::ptrdiff_t(std::size_t(drop) * row_floats));
      window_rows -= drop;
      window_first = first;
    }
    if (window_rows == 0) window_first = first;
    while (window_first + window_rows <= last) {
      window.resize(window.size() + row_floats);
      const int sy = window_first + window_rows;
      FilterRow(&source.pixels[std::size_t(sy) * std::size_t(source.width)], h, region_width,
                &window[std::size_t(window_rows) * row_floats]);
      ++window_rows;
    }
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (std::int32_t t = v.offset[y]; t < v.offset[y + 1]; ++t) {
      const float w = v.weight[t];
      const float* row = &window[std::size_t(v.source[t] - window_first) * row_floats];
      for (std::size_t i = 0; i < row_floats; ++i) sum[i] += w * row[i];
    }
    std::uint32_t* dst = &out.pixels[std::size_t(y) * std::size_t(region_width)];
    for (int x = 0; x < region_width; ++x) {
      const std::uint32_t a = ToByte(sum[4 * x], 255);
      // premultiplied colour can never exceed its alpha; rounding must not make it
      dst[x] = (255 - a) << 24 | ToByte(sum[4 * x + 1], a) << 16 | ToByte(sum[4 * x + 2], a) << 8 |
               ToByte(sum[4 * x + 3], a);
    }
  }
  BuildSpans(out);
  return out;
}

void Composite(Image& target, const Picture& picture, std::int64_t x, std::int64_t y) {
  if (picture.empty() || target.empty() || picture.row_first.size() != std::size_t(picture.height) + 1) return;
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + picture.width, target.width);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t y1 = std::min<std::int64_t>(y + picture.height, target.height);
  if (x0 >= x1 || y0 >= y1) return;
  // the visible columns in picture coordinates
  const std::int32_t left = std::int32_t(x0 - x);
  const std::int32_t right = std::int32_t(x1 - x);
  for (std::int64_t ty = y0; ty < y1; ++ty) {
    const int sy = int(ty - y);
    const Span* first = picture.spans.data() + picture.row_first[std::size_t(sy)];
    const Span* last = picture.spans.data() + picture.row_first[std::size_t(sy) + 1];
    // skip the spans that end left of the target
    if (left > 0) first = std::lower_bound(first, last, left, [](const Span& s, std::int32_t l) { return s.x + s.length <= l; });
    const std::uint32_t* src_row = &picture.pixels[std::size_t(sy) * std::size_t(picture.width)];
    // index of picture column 0 in this target row; a + x is inside the target for visible a
    const std::int64_t dst_base = ty * target.width + x;
    for (const Span* s = first; s != last && s->x < right; ++s) {
      const std::int32_t a = std::max(s->x, left);
      const std::int32_t b = std::min(s->x + s->length, right);
      const std::uint32_t* src = src_row + a;
      std::uint32_t* dst = &target.pixels[std::size_t(dst_base + a)];
      const std::int32_t n = b - a;
      if (s->opaque) {
        std::memcpy(dst, src, std::size_t(n) * sizeof(std::uint32_t));
      } else {
        BlendRun(src, dst, n);
      }
    }
  }
}

}  // namespace lumivane

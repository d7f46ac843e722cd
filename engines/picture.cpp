#include "engines/picture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

// The kernels come in a plain version and, on x86, SSE2 and AVX2 versions chosen at run time:
// the 32-bit Windows build is compiled for processors without SSE2 and still uses it where the
// processor has it.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define LUMIVANE_X86_KERNELS 1
#include <immintrin.h>
#define LUMIVANE_TARGET_SSE2 __attribute__((target("sse2")))
#define LUMIVANE_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace lumivane {
namespace {

// Transparent gaps up to this long stay inside a keyed or blended span: drawing a transparent
// pixel changes nothing, and it is cheaper than ending one span and starting the next.
constexpr int kMaxGapInSpan = 4;

// Scaling weights are fixed point with this many fraction bits; a destination pixel's weights
// add up to exactly kWeightOne, so averages of opaque pixels stay exactly opaque.
constexpr int kWeightBits = 14;
constexpr std::int32_t kWeightOne = 1 << kWeightBits;
// Horizontally filtered channels keep this many fraction bits: 255 << 7 still fits an int16,
// which the paired 16-bit multiply-adds need.
constexpr int kRowFractionBits = 7;
constexpr int kFinalShift = kWeightBits + kRowFractionBits;

bool Transparent(std::uint32_t p) { return p == kTransparentPixel; }
bool Opaque(std::uint32_t p) { return (p >> 24) == 0; }

// ---- drawing kernels: dst[i] = src[i] over dst[i] for n pixels ----

void KeyedRunPlain(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    if (!Transparent(src[i])) dst[i] = src[i];
  }
}

void BlendRunPlain(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = BlendPremultiplied(src[i], dst[i]);
}

#if defined(LUMIVANE_X86_KERNELS)

LUMIVANE_TARGET_SSE2 void KeyedRunSse2(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n) {
  const __m128i transparent = _mm_set1_epi32(int(kTransparentPixel));
  std::int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i keep = _mm_cmpeq_epi32(s, transparent);
    const int mask = _mm_movemask_epi8(keep);
    if (mask == 0xFFFF) continue;
    __m128i out = s;
    if (mask != 0) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
      out = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
  KeyedRunPlain(src + i, dst + i, n - i);
}

// x / 255 rounded, for x <= 65025 in each 16-bit lane: ((x + 128) * 257) >> 16.
LUMIVANE_TARGET_SSE2 inline __m128i Div255Sse2(__m128i x) {
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

LUMIVANE_TARGET_SSE2 void BlendRunSse2(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour_mask = _mm_set1_epi32(0x00FFFFFF);
  const __m128i transparent = _mm_set1_epi32(int(kTransparentPixel));
  std::int32_t i = 0;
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
    const __m128i lo = Div255Sse2(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(t, t)));
    const __m128i hi = Div255Sse2(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(t, t)));
    // the destination's top byte is 0, so is the scaled one's; the sum cannot pass 255
    const __m128i out = _mm_add_epi8(_mm_packus_epi16(lo, hi), _mm_and_si128(s, colour_mask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
  BlendRunPlain(src + i, dst + i, n - i);
}

LUMIVANE_TARGET_AVX2 void KeyedRunAvx2(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n) {
  const __m256i transparent = _mm256_set1_epi32(int(kTransparentPixel));
  std::int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i keep = _mm256_cmpeq_epi32(s, transparent);
    const int mask = _mm256_movemask_epi8(keep);
    if (mask == -1) continue;
    __m256i out = s;
    if (mask != 0) {
      const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
      out = _mm256_blendv_epi8(s, d, keep);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
  }
  KeyedRunSse2(src + i, dst + i, n - i);
}

LUMIVANE_TARGET_AVX2 inline __m256i Div255Avx2(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

LUMIVANE_TARGET_AVX2 void BlendRunAvx2(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colour_mask = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i transparent = _mm256_set1_epi32(int(kTransparentPixel));
  // each pixel's T byte copied into the low byte of both of its 16-bit halves
  const __m256i spread_t = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,  //
                                            3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  const __m256i spread_t_hi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1,  //
                                               11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
  std::int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), zero)) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
      continue;
    }
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(s, transparent)) == -1) continue;
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    const __m256i t_lo = _mm256_shuffle_epi8(s, spread_t);     // pixels 0,1 of each 128-bit lane
    const __m256i t_hi = _mm256_shuffle_epi8(s, spread_t_hi);  // pixels 2,3
    const __m256i lo = Div255Avx2(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), t_lo));
    const __m256i hi = Div255Avx2(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), t_hi));
    const __m256i out = _mm256_add_epi8(_mm256_packus_epi16(lo, hi), _mm256_and_si256(s, colour_mask));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
  }
  BlendRunSse2(src + i, dst + i, n - i);
}

#endif  // LUMIVANE_X86_KERNELS

// ---- the chosen instruction set ----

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

using RunKernel = void (*)(const std::uint32_t*, std::uint32_t*, std::int32_t);
struct DrawKernels {
  RunKernel keyed;
  RunKernel blend;
};

DrawKernels KernelsFor(Simd simd) {
#if defined(LUMIVANE_X86_KERNELS)
  if (simd == Simd::kAvx2) return {KeyedRunAvx2, BlendRunAvx2};
  if (simd == Simd::kSse2) return {KeyedRunSse2, BlendRunSse2};
#endif
  return {KeyedRunPlain, BlendRunPlain};
}

// ---- scaling ----

// How the destination pixels [first, first + count) of one axis draw on the source pixels:
// destination pixel k uses taps [offset[k], offset[k + 1]), always an even number of them (a
// zero-weight tap pads an odd count) so that the vector code can take them in pairs.
struct AxisTaps {
  std::vector<std::int32_t> offset;
  std::vector<std::int32_t> source;
  std::vector<std::int16_t> weight;
};

// Weights of one destination pixel (adding up to about 1) in fixed point: each the difference of
// the rounded running totals, so they add up to exactly kWeightOne and none is negative.
void AddTaps(AxisTaps& taps, const std::vector<std::int32_t>& index, const std::vector<double>& w) {
  double total = 0;
  for (double x : w) total += x;
  double running = 0;
  std::int32_t given = 0;
  int added = 0;
  for (std::size_t k = 0; k < w.size(); ++k) {
    running += w[k];
    const std::int32_t upto = k + 1 == w.size() ? kWeightOne : std::int32_t(std::lround(running / total * kWeightOne));
    const std::int32_t q = upto - given;
    given = upto;
    if (q == 0) continue;
    taps.source.push_back(index[k]);
    taps.weight.push_back(std::int16_t(q));
    ++added;
  }
  if (added % 2 != 0) {
    taps.source.push_back(taps.source.back());
    taps.weight.push_back(0);
  }
  taps.offset.push_back(std::int32_t(taps.source.size()));
}

// Shrinking: each destination pixel averages the source interval it covers, weighted by overlap.
// Enlarging: bilinear between the two nearest source centres, clamped at the edges.
AxisTaps MakeAxisTaps(int source_size, std::int64_t dst_size, std::int64_t first, int count) {
  AxisTaps taps;
  taps.offset.reserve(std::size_t(count) + 1);
  taps.offset.push_back(0);
  const double ratio = double(source_size) / double(dst_size);
  std::vector<std::int32_t> index;
  std::vector<double> w;
  for (int k = 0; k < count; ++k) {
    const double i = double(first + k);
    index.clear();
    w.clear();
    if (dst_size <= source_size) {
      const double a = i * ratio;
      const double b = std::min(double(source_size), (i + 1) * ratio);
      const int j0 = std::clamp(int(std::floor(a)), 0, source_size - 1);
      const int j1 = std::clamp(int(std::ceil(b)), j0 + 1, source_size);
      for (int j = j0; j < j1; ++j) {
        const double overlap = (std::min(b, double(j + 1)) - std::max(a, double(j))) / (b - a);
        if (overlap <= 0) continue;
        index.push_back(j);
        w.push_back(overlap);
      }
    } else {
      const double centre = (i + 0.5) * ratio - 0.5;
      const double floor_c = std::floor(centre);
      const double f = centre - floor_c;
      const int j0 = int(std::clamp(floor_c, 0.0, double(source_size - 1)));
      const int j1 = int(std::clamp(floor_c + 1, 0.0, double(source_size - 1)));
      index = {j0, j1};
      w = {1.0 - f, f};
    }
    AddTaps(taps, index, w);
  }
  return taps;
}

// One source row filtered horizontally into the region's columns: four int16 a pixel, in the
// pixel's byte order, with kRowFractionBits of fraction.
void FilterRowPlain(const std::uint32_t* row, const AxisTaps& h, int columns, std::int16_t* out) {
  for (int x = 0; x < columns; ++x) {
    std::int32_t sum[4] = {0, 0, 0, 0};
    for (std::int32_t t = h.offset[x]; t < h.offset[x + 1]; ++t) {
      const std::uint32_t p = row[h.source[t]];
      const std::int32_t w = h.weight[t];
      for (int c = 0; c < 4; ++c) sum[c] += w * std::int32_t(p >> (8 * c) & 0xFF);
    }
    for (int c = 0; c < 4; ++c) {
      out[4 * x + c] = std::int16_t((sum[c] + (1 << (kWeightBits - kRowFractionBits - 1))) >> (kWeightBits - kRowFractionBits));
    }
  }
}

// sum[i] += w * row[i] over a row of filtered channels, for each tap of one destination row.
void AccumulateRowsPlain(const std::int16_t* const* rows, const std::int16_t* weights, int taps, std::size_t n,
                         std::int32_t* sum) {
  std::fill(sum, sum + n, 0);
  for (int t = 0; t < taps; ++t) {
    const std::int32_t w = weights[t];
    const std::int16_t* row = rows[t];
    for (std::size_t i = 0; i < n; ++i) sum[i] += w * row[i];
  }
}

#if defined(LUMIVANE_X86_KERNELS)

LUMIVANE_TARGET_SSE2 void FilterRowSse2(const std::uint32_t* row, const AxisTaps& h, int columns, std::int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << (kWeightBits - kRowFractionBits - 1));
  for (int x = 0; x < columns; ++x) {
    __m128i sum = _mm_setzero_si128();
    for (std::int32_t t = h.offset[x]; t < h.offset[x + 1]; t += 2) {
      const __m128i p0 = _mm_cvtsi32_si128(int(row[h.source[t]]));
      const __m128i p1 = _mm_cvtsi32_si128(int(row[h.source[t + 1]]));
      // channels of both pixels side by side, b0 b1 g0 g1 r0 r1 t0 t1, as 16-bit
      const __m128i pair = _mm_unpacklo_epi8(_mm_unpacklo_epi8(p0, p1), zero);
      const int w = int(std::uint16_t(h.weight[t])) | int(std::uint16_t(h.weight[t + 1])) << 16;
      sum = _mm_add_epi32(sum, _mm_madd_epi16(pair, _mm_set1_epi32(w)));
    }
    sum = _mm_srai_epi32(_mm_add_epi32(sum, round), kWeightBits - kRowFractionBits);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packs_epi32(sum, sum));
  }
}

LUMIVANE_TARGET_SSE2 void AccumulateRowsSse2(const std::int16_t* const* rows, const std::int16_t* weights, int taps,
                                             std::size_t n, std::int32_t* sum) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i lo = _mm_setzero_si128();
    __m128i hi = _mm_setzero_si128();
    for (int t = 0; t < taps; t += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + i));
      const __m128i w = _mm_set1_epi32(int(std::uint16_t(weights[t])) | int(std::uint16_t(weights[t + 1])) << 16);
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + i), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + i + 4), hi);
  }
  for (; i < n; ++i) {
    std::int32_t s = 0;
    for (int t = 0; t < taps; ++t) s += std::int32_t(weights[t]) * rows[t][i];
    sum[i] = s;
  }
}

#endif  // LUMIVANE_X86_KERNELS

using FilterRowKernel = void (*)(const std::uint32_t*, const AxisTaps&, int, std::int16_t*);
using AccumulateKernel = void (*)(const std::int16_t* const*, const std::int16_t*, int, std::size_t, std::int32_t*);
struct ScaleKernels {
  FilterRowKernel filter_row;
  AccumulateKernel accumulate;
};

ScaleKernels ScaleKernelsFor(Simd simd) {
#if defined(LUMIVANE_X86_KERNELS)
  if (simd != Simd::kNone) return {FilterRowSse2, AccumulateRowsSse2};
#endif
  return {FilterRowPlain, AccumulateRowsPlain};
}

// A finished channel from its accumulated sum, rounded and clamped to `limit`.
std::uint32_t ToByte(std::int32_t sum, std::uint32_t limit) {
  const std::int32_t v = (sum + (1 << (kFinalShift - 1))) >> kFinalShift;
  return std::uint32_t(std::clamp<std::int32_t>(v, 0, std::int32_t(limit)));
}

}  // namespace

Simd ActiveSimd() { return std::min(SupportedOnce(), g_limit.load(std::memory_order_relaxed)); }

void LimitSimd(Simd widest) { g_limit.store(widest, std::memory_order_relaxed); }

Picture MakePicture(const Image& image, TransparentColour key) {
  Picture p;
  if (image.empty() || image.pixels.size() < std::size_t(image.width) * std::size_t(image.height)) return p;
  p.width = image.width;
  p.height = image.height;
  p.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
  for (std::size_t i = 0; i < p.pixels.size(); ++i) {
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
      bool all_opaque = Opaque(row[x]);  // no gaps and no partly transparent pixel
      bool keyed = all_opaque;           // no partly transparent pixel
      while (end < p.width) {
        if (!Transparent(row[end])) {
          const bool opaque = Opaque(row[end]);
          all_opaque = all_opaque && opaque;
          keyed = keyed && opaque;
          ++end;
          continue;
        }
        int next = end;
        while (next < p.width && next - end < kMaxGapInSpan && Transparent(row[next])) ++next;
        if (next == p.width || Transparent(row[next])) break;
        all_opaque = false;
        end = next;
      }
      const SpanKind kind = all_opaque ? SpanKind::kOpaque : keyed ? SpanKind::kKeyed : SpanKind::kBlend;
      p.spans.push_back(Span{x, end - x, kind});
      x = end;
    }
    p.row_first[std::size_t(y) + 1] = std::uint32_t(p.spans.size());
  }
}

Picture ScaleRegion(const Picture& source, std::int64_t dst_width, std::int64_t dst_height,
                    std::int64_t region_x, std::int64_t region_y, int region_width, int region_height) {
  Picture out;
  if (source.empty() || source.pixels.size() < std::size_t(source.width) * std::size_t(source.height) ||
      dst_width <= 0 || dst_height <= 0 || region_width <= 0 || region_height <= 0 || region_x < 0 ||
      region_y < 0 || region_x + region_width > dst_width || region_y + region_height > dst_height) {
    return out;
  }
  const ScaleKernels kernels = ScaleKernelsFor(ActiveSimd());
  const AxisTaps h = MakeAxisTaps(source.width, dst_width, region_x, region_width);
  const AxisTaps v = MakeAxisTaps(source.height, dst_height, region_y, region_height);
  out.width = region_width;
  out.height = region_height;
  out.pixels.resize(std::size_t(region_width) * std::size_t(region_height));

  // Source rows filtered horizontally, kept in a window that slides down with the output rows:
  // the taps of successive output rows never move upwards.
  const std::size_t row_values = std::size_t(region_width) * 4;
  std::vector<std::int16_t> window;
  int window_first = 0;
  int window_rows = 0;
  std::vector<std::int32_t> sum(row_values);
  std::vector<const std::int16_t*> tap_rows;
  for (int y = 0; y < region_height; ++y) {
    const int first = *std::min_element(v.source.begin() + v.offset[y], v.source.begin() + v.offset[y + 1]);
    const int last = *std::max_element(v.source.begin() + v.offset[y], v.source.begin() + v.offset[y + 1]);
    if (first > window_first) {
      const int drop = std::min(first - window_first, window_rows);
      window.erase(window.begin(), window.begin() + std::ptrdiff_t(std::size_t(drop) * row_values));
      window_rows -= drop;
      window_first = first;
    }
    if (window_rows == 0) window_first = first;
    while (window_first + window_rows <= last) {
      window.resize(window.size() + row_values);
      const int sy = window_first + window_rows;
      kernels.filter_row(&source.pixels[std::size_t(sy) * std::size_t(source.width)], h, region_width,
                         &window[std::size_t(window_rows) * row_values]);
      ++window_rows;
    }
    const int taps = v.offset[y + 1] - v.offset[y];
    tap_rows.resize(std::size_t(taps));
    for (int t = 0; t < taps; ++t) {
      tap_rows[std::size_t(t)] = &window[std::size_t(v.source[std::size_t(v.offset[y] + t)] - window_first) * row_values];
    }
    kernels.accumulate(tap_rows.data(), &v.weight[std::size_t(v.offset[y])], taps, row_values, sum.data());
    std::uint32_t* dst = &out.pixels[std::size_t(y) * std::size_t(region_width)];
    for (int x = 0; x < region_width; ++x) {
      const std::int32_t* s = &sum[4 * std::size_t(x)];
      const std::uint32_t t = ToByte(s[3], 255);
      const std::uint32_t a = 255 - t;
      // premultiplied colour can never exceed its alpha; rounding must not make it
      dst[x] = t << 24 | ToByte(s[2], a) << 16 | ToByte(s[1], a) << 8 | ToByte(s[0], a);
    }
  }
  BuildSpans(out);
  return out;
}

void Composite(Image& target, const Picture& picture, std::int64_t x, std::int64_t y, OwedFill owed) {
  if (picture.empty() || target.empty() || picture.row_first.size() != std::size_t(picture.height) + 1 ||
      picture.pixels.size() < std::size_t(picture.width) * std::size_t(picture.height)) {
    return;
  }
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + picture.width, target.width);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t y1 = std::min<std::int64_t>(y + picture.height, target.height);
  if (x0 >= x1 || y0 >= y1) return;
  const DrawKernels kernels = KernelsFor(ActiveSimd());
  // the visible columns in picture coordinates
  const std::int32_t left = std::int32_t(x0 - x);
  const std::int32_t right = std::int32_t(x1 - x);
  for (std::int64_t ty = y0; ty < y1; ++ty) {
    std::uint32_t* target_row = &target.pixels[std::size_t(ty) * std::size_t(target.width)];
    if (owed.rows != nullptr && owed.rows[ty] != 0) {
      std::fill(target_row, target_row + target.width, owed.pixel);
      owed.rows[ty] = 0;
    }
    const int sy = int(ty - y);
    const Span* first = picture.spans.data() + picture.row_first[std::size_t(sy)];
    const Span* last = picture.spans.data() + picture.row_first[std::size_t(sy) + 1];
    // skip the spans that end left of the target
    if (left > 0) first = std::lower_bound(first, last, left, [](const Span& s, std::int32_t l) { return s.x + s.length <= l; });
    const std::uint32_t* src_row = &picture.pixels[std::size_t(sy) * std::size_t(picture.width)];
    for (const Span* s = first; s != last && s->x < right; ++s) {
      const std::int32_t a = std::max(s->x, left);
      const std::int32_t b = std::min(s->x + s->length, right);
      const std::uint32_t* src = src_row + a;
      std::uint32_t* dst = target_row + std::ptrdiff_t(x + a);  // inside the target: a is visible
      const std::int32_t n = b - a;
      switch (s->kind) {
        case SpanKind::kOpaque:
          std::memcpy(dst, src, std::size_t(n) * sizeof(std::uint32_t));
          break;
        case SpanKind::kKeyed:
          kernels.keyed(src, dst, n);
          break;
        case SpanKind::kBlend:
          kernels.blend(src, dst, n);
          break;
      }
    }
  }
}

}  // namespace lumivane

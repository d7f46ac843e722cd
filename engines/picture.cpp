#include "engines/picture.h"

#include <algorithm>
#include <atomic>
#include <bit>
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

// The same over a destination that is all `under` (a fill not yet written): dst is only written.
void KeyedOntoPlain(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n, std::uint32_t under) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = Transparent(src[i]) ? under : src[i];
}

void BlendOntoPlain(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n, std::uint32_t under) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = BlendPremultiplied(src[i], under);
}

#if defined(LUMIVANE_X86_KERNELS)

// The vector kernels below have no branch that depends on the pixels: runs are short and mixed,
// so a mispredicted test costs more than the arithmetic it would skip. A run that is not a
// whole number of vectors ends with one more vector overlapping the last: computed from the
// destination as it was before the run, it writes the overlapped pixels with the same values.

LUMIVANE_TARGET_SSE2 inline __m128i KeyedSse2(__m128i s, __m128i d) {
  const __m128i keep = _mm_cmpeq_epi32(s, _mm_set1_epi32(int(kTransparentPixel)));
  return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s));
}

// x / 255 rounded, for x <= 65025 in each 16-bit lane: ((x + 128) * 257) >> 16.
LUMIVANE_TARGET_SSE2 inline __m128i Div255Sse2(__m128i x) {
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

LUMIVANE_TARGET_SSE2 inline __m128i BlendSse2(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  __m128i t = _mm_srli_epi32(s, 24);
  t = _mm_or_si128(t, _mm_slli_epi32(t, 16));  // each pixel's T in both of its 16-bit halves
  const __m128i lo = Div255Sse2(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(t, t)));
  const __m128i hi = Div255Sse2(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(t, t)));
  // the destination's top byte is 0, so is the scaled one's; the sum cannot pass 255
  return _mm_add_epi8(_mm_packus_epi16(lo, hi), _mm_and_si128(s, _mm_set1_epi32(0x00FFFFFF)));
}

LUMIVANE_TARGET_SSE2 __m128i LoadSse2(const std::uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
LUMIVANE_TARGET_SSE2 void StoreSse2(std::uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

template <__m128i (*Op)(__m128i, __m128i), void (*Plain)(const std::uint32_t*, std::uint32_t*, std::int32_t)>
LUMIVANE_TARGET_SSE2 void RunSse2(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n) {
  if (n < 4) return Plain(src, dst, n);
  const __m128i last = Op(LoadSse2(src + n - 4), LoadSse2(dst + n - 4));
  for (std::int32_t i = 0; i + 4 <= n; i += 4) StoreSse2(dst + i, Op(LoadSse2(src + i), LoadSse2(dst + i)));
  StoreSse2(dst + n - 4, last);
}

LUMIVANE_TARGET_AVX2 inline __m256i KeyedAvx2(__m256i s, __m256i d) {
  return _mm256_blendv_epi8(s, d, _mm256_cmpeq_epi32(s, _mm256_set1_epi32(int(kTransparentPixel))));
}

LUMIVANE_TARGET_AVX2 inline __m256i Div255Avx2(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

LUMIVANE_TARGET_AVX2 inline __m256i BlendAvx2(__m256i s, __m256i d) {
  const __m256i zero = _mm256_setzero_si256();
  // each pixel's T byte into the low byte of all four of its 16-bit channels; unpacking works
  // within 128-bit halves, so the low unpack holds pixels 0 and 1 of each half, the high 2 and 3
  const __m256i spread_lo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,  //
                                             3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  const __m256i spread_hi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1,  //
                                             11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
  const __m256i lo = Div255Avx2(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_shuffle_epi8(s, spread_lo)));
  const __m256i hi = Div255Avx2(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_shuffle_epi8(s, spread_hi)));
  return _mm256_add_epi8(_mm256_packus_epi16(lo, hi), _mm256_and_si256(s, _mm256_set1_epi32(0x00FFFFFF)));
}

LUMIVANE_TARGET_AVX2 __m256i LoadAvx2(const std::uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
LUMIVANE_TARGET_AVX2 void StoreAvx2(std::uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

template <__m256i (*Op)(__m256i, __m256i), void (*Narrower)(const std::uint32_t*, std::uint32_t*, std::int32_t)>
LUMIVANE_TARGET_AVX2 void RunAvx2(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n) {
  if (n < 8) return Narrower(src, dst, n);
  const __m256i last = Op(LoadAvx2(src + n - 8), LoadAvx2(dst + n - 8));
  for (std::int32_t i = 0; i + 8 <= n; i += 8) StoreAvx2(dst + i, Op(LoadAvx2(src + i), LoadAvx2(dst + i)));
  StoreAvx2(dst + n - 8, last);
}

template <__m128i (*Op)(__m128i, __m128i), void (*Plain)(const std::uint32_t*, std::uint32_t*, std::int32_t, std::uint32_t)>
LUMIVANE_TARGET_SSE2 void RunOntoSse2(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n, std::uint32_t under) {
  if (n < 4) return Plain(src, dst, n, under);
  const __m128i d = _mm_set1_epi32(int(under));
  for (std::int32_t i = 0; i + 4 <= n; i += 4) StoreSse2(dst + i, Op(LoadSse2(src + i), d));
  StoreSse2(dst + n - 4, Op(LoadSse2(src + n - 4), d));
}

template <__m256i (*Op)(__m256i, __m256i),
          void (*Narrower)(const std::uint32_t*, std::uint32_t*, std::int32_t, std::uint32_t)>
LUMIVANE_TARGET_AVX2 void RunOntoAvx2(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n, std::uint32_t under) {
  if (n < 8) return Narrower(src, dst, n, under);
  const __m256i d = _mm256_set1_epi32(int(under));
  for (std::int32_t i = 0; i + 8 <= n; i += 8) StoreAvx2(dst + i, Op(LoadAvx2(src + i), d));
  StoreAvx2(dst + n - 8, Op(LoadAvx2(src + n - 8), d));
}

constexpr auto KeyedRunSse2 = RunSse2<KeyedSse2, KeyedRunPlain>;
constexpr auto BlendRunSse2 = RunSse2<BlendSse2, BlendRunPlain>;
constexpr auto KeyedRunAvx2 = RunAvx2<KeyedAvx2, KeyedRunSse2>;
constexpr auto BlendRunAvx2 = RunAvx2<BlendAvx2, BlendRunSse2>;
constexpr auto KeyedOntoSse2 = RunOntoSse2<KeyedSse2, KeyedOntoPlain>;
constexpr auto BlendOntoSse2 = RunOntoSse2<BlendSse2, BlendOntoPlain>;
constexpr auto KeyedOntoAvx2 = RunOntoAvx2<KeyedAvx2, KeyedOntoSse2>;
constexpr auto BlendOntoAvx2 = RunOntoAvx2<BlendAvx2, BlendOntoSse2>;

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
using OntoKernel = void (*)(const std::uint32_t*, std::uint32_t*, std::int32_t, std::uint32_t);
struct DrawKernels {
  RunKernel keyed;
  RunKernel blend;
  OntoKernel keyed_onto;
  OntoKernel blend_onto;
};

DrawKernels KernelsFor(Simd simd) {
#if defined(LUMIVANE_X86_KERNELS)
  if (simd == Simd::kAvx2) return {KeyedRunAvx2, BlendRunAvx2, KeyedOntoAvx2, BlendOntoAvx2};
  if (simd == Simd::kSse2) return {KeyedRunSse2, BlendRunSse2, KeyedOntoSse2, BlendOntoSse2};
#endif
  return {KeyedRunPlain, BlendRunPlain, KeyedOntoPlain, BlendOntoPlain};
}

// ---- scaling ----

// How the destination pixels [first, first + count) of one axis draw on the source: pixel k
// averages the source pixels start[k] .. start[k] + taps - 1 with weights weight[k * taps ...].
// Every pixel has the same even number of taps, zero weights padding the shorter ones, so the
// vector code takes them in pairs without branches. The taps stay inside the source wherever it
// has at least `taps` pixels; a smaller source is read through a padded copy.
struct AxisTaps {
  int taps = 0;
  std::vector<std::int32_t> start;
  std::vector<std::int16_t> weight;
};

// Shrinking: each destination pixel averages the source interval it covers, weighted by overlap.
// Enlarging: bilinear between the two nearest source centres, clamped at the edges.
AxisTaps MakeAxisTaps(int source_size, std::int64_t dst_size, std::int64_t first, int count) {
  // exact weights first: pixel k's are for the consecutive source pixels from first_tap[k]
  std::vector<std::int32_t> first_tap(static_cast<std::size_t>(count));
  std::vector<std::size_t> offset(std::size_t(count) + 1, 0);
  std::vector<double> exact;
  const double ratio = double(source_size) / double(dst_size);
  for (int k = 0; k < count; ++k) {
    const double i = double(first + k);
    if (dst_size <= source_size) {
      const double a = i * ratio;
      const double b = std::min(double(source_size), (i + 1) * ratio);
      const int ja = std::clamp(int(std::floor(a)), 0, source_size - 1);
      const int jb = std::clamp(int(std::ceil(b)), ja + 1, source_size);
      first_tap[std::size_t(k)] = ja;
      for (int j = ja; j < jb; ++j) exact.push_back(std::max(0.0, std::min(b, double(j + 1)) - std::max(a, double(j))));
    } else {
      const double centre = (i + 0.5) * ratio - 0.5;
      const double floor_c = std::floor(centre);
      const double f = centre - floor_c;
      const int ja = int(std::clamp(floor_c, 0.0, double(source_size - 1)));
      const int jb = int(std::clamp(floor_c + 1, 0.0, double(source_size - 1)));
      first_tap[std::size_t(k)] = ja;
      if (ja == jb) {
        exact.push_back(1.0);
      } else {
        exact.push_back(1.0 - f);
        exact.push_back(f);
      }
    }
    offset[std::size_t(k) + 1] = exact.size();
  }
  AxisTaps out;
  for (int k = 0; k < count; ++k) out.taps = std::max(out.taps, int(offset[std::size_t(k) + 1] - offset[std::size_t(k)]));
  out.taps += out.taps % 2;
  const std::size_t taps = std::size_t(out.taps);
  out.start.resize(std::size_t(count));
  out.weight.assign(std::size_t(count) * taps, 0);
  for (int k = 0; k < count; ++k) {
    const std::size_t n = offset[std::size_t(k) + 1] - offset[std::size_t(k)];
    const double* w = &exact[offset[std::size_t(k)]];
    // start early enough that the padded taps stay inside the source, if it is big enough
    const int shift = std::min(first_tap[std::size_t(k)], std::max(0, first_tap[std::size_t(k)] + out.taps - source_size));
    out.start[std::size_t(k)] = first_tap[std::size_t(k)] - shift;
    // fixed-point weights as differences of the rounded running total: they add up to exactly
    // kWeightOne and none is negative
    double total = 0;
    for (std::size_t t = 0; t < n; ++t) total += w[t];
    double running = 0;
    std::int32_t given = 0;
    std::int16_t* q = &out.weight[std::size_t(k) * taps + std::size_t(shift)];
    for (std::size_t t = 0; t < n; ++t) {
      running += w[t];
      const std::int32_t upto = t + 1 == n ? kWeightOne : std::int32_t(std::lround(running / total * kWeightOne));
      q[t] = std::int16_t(upto - given);
      given = upto;
    }
  }
  return out;
}

// One source row filtered horizontally into the region's columns: four int16 a pixel, in the
// pixel's byte order, with kRowFractionBits of fraction.
void FilterRowPlain(const std::uint32_t* row, const AxisTaps& h, int columns, std::int16_t* out) {
  const std::size_t taps = std::size_t(h.taps);
  for (int x = 0; x < columns; ++x) {
    const std::uint32_t* p = row + h.start[std::size_t(x)];
    const std::int16_t* w = &h.weight[std::size_t(x) * taps];
    std::int32_t sum[4] = {0, 0, 0, 0};
    for (std::size_t t = 0; t < taps; ++t) {
      for (int c = 0; c < 4; ++c) sum[c] += w[t] * std::int32_t(p[t] >> (8 * c) & 0xFF);
    }
    for (int c = 0; c < 4; ++c) {
      out[4 * x + c] = std::int16_t((sum[c] + (1 << (kWeightBits - kRowFractionBits - 1))) >> (kWeightBits - kRowFractionBits));
    }
  }
}

// One finished channel: the weighted sum of filtered rows, rounded, clamped to 0..255.
std::uint32_t FinishChannel(std::int32_t sum) {
  return std::uint32_t(std::clamp<std::int32_t>((sum + (1 << (kFinalShift - 1))) >> kFinalShift, 0, 255));
}

// One output pixel from the filtered rows at value index i (its four channels).
std::uint32_t FinishPixelPlain(const std::int16_t* const* rows, const std::int16_t* weights, int taps, std::size_t i) {
  std::uint32_t v[4];
  for (int c = 0; c < 4; ++c) {
    std::int32_t sum = 0;
    for (int t = 0; t < taps; ++t) sum += std::int32_t(weights[t]) * rows[t][i + std::size_t(c)];
    v[c] = FinishChannel(sum);
  }
  // premultiplied colour can never exceed its alpha; rounding must not make it
  const std::uint32_t alpha = 255 - v[3];
  return v[3] << 24 | std::min(v[2], alpha) << 16 | std::min(v[1], alpha) << 8 | std::min(v[0], alpha);
}

// A row of output pixels from the filtered source rows that its taps name.
void FinishRowPlain(const std::int16_t* const* rows, const std::int16_t* weights, int taps, int columns,
                    std::uint32_t* dst) {
  for (int x = 0; x < columns; ++x) dst[x] = FinishPixelPlain(rows, weights, taps, 4 * std::size_t(x));
}

#if defined(LUMIVANE_X86_KERNELS)

// Columns [from, columns) of FilterRowPlain.
LUMIVANE_TARGET_SSE2 void FilterColumnsSse2(const std::uint32_t* row, const AxisTaps& h, int from, int columns,
                                            std::int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << (kWeightBits - kRowFractionBits - 1));
  const std::size_t taps = std::size_t(h.taps);
  for (int x = from; x < columns; ++x) {
    const std::uint32_t* p = row + h.start[std::size_t(x)];
    const std::int16_t* w = &h.weight[std::size_t(x) * taps];
    __m128i sum = zero;
    for (std::size_t t = 0; t < taps; t += 2) {
      const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + t));
      // channels of both pixels side by side, b0 b1 g0 g1 r0 r1 t0 t1, as 16-bit
      const __m128i pair = _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), zero);
      std::int32_t both;
      std::memcpy(&both, w + t, sizeof both);
      sum = _mm_add_epi32(sum, _mm_madd_epi16(pair, _mm_set1_epi32(both)));
    }
    sum = _mm_srai_epi32(_mm_add_epi32(sum, round), kWeightBits - kRowFractionBits);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packs_epi32(sum, sum));
  }
}

// Columns [from, columns) of FinishRowPlain.
LUMIVANE_TARGET_SSE2 void FinishColumnsSse2(const std::int16_t* const* rows, const std::int16_t* weights, int taps,
                                            int from, int columns, std::uint32_t* dst) {
  const __m128i round = _mm_set1_epi32(1 << (kFinalShift - 1));
  const __m128i zero = _mm_setzero_si128();
  const __m128i byte_max = _mm_set1_epi32(255);
  const __m128i keep_t = _mm_set1_epi32(int(0xFF000000u));
  int x = from;
  for (; x + 2 <= columns; x += 2) {
    const std::size_t i = 4 * std::size_t(x);
    __m128i lo = zero;
    __m128i hi = zero;
    for (int t = 0; t < taps; t += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + i));
      std::int32_t both;
      std::memcpy(&both, weights + t, sizeof both);
      const __m128i w = _mm_set1_epi32(both);
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
    }
    lo = _mm_srai_epi32(_mm_add_epi32(lo, round), kFinalShift);
    hi = _mm_srai_epi32(_mm_add_epi32(hi, round), kFinalShift);
    __m128i px = _mm_packus_epi16(_mm_packs_epi32(lo, hi), zero);  // two pixels, bytes b g r t
    // colour no brighter than alpha = 255 - t, copied into the three colour bytes
    const __m128i alpha = _mm_xor_si128(_mm_srli_epi32(px, 24), byte_max);
    const __m128i limit = _mm_or_si128(_mm_or_si128(alpha, _mm_slli_epi32(alpha, 8)), _mm_or_si128(_mm_slli_epi32(alpha, 16), keep_t));
    px = _mm_min_epu8(px, limit);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), px);
  }
  for (; x < columns; ++x) dst[x] = FinishPixelPlain(rows, weights, taps, 4 * std::size_t(x));
}

LUMIVANE_TARGET_SSE2 void FilterRowSse2(const std::uint32_t* row, const AxisTaps& h, int columns, std::int16_t* out) {
  FilterColumnsSse2(row, h, 0, columns, out);
}

LUMIVANE_TARGET_SSE2 void FinishRowSse2(const std::int16_t* const* rows, const std::int16_t* weights, int taps,
                                        int columns, std::uint32_t* dst) {
  FinishColumnsSse2(rows, weights, taps, 0, columns, dst);
}

LUMIVANE_TARGET_AVX2 __m256i TwoPairsAvx2(const std::uint32_t* p0, const std::uint32_t* p1) {
  const __m256i two = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0))),
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1)), 1);
  // per 128-bit half, the channels of its two pixels side by side as 16-bit
  return _mm256_unpacklo_epi8(_mm256_unpacklo_epi8(two, _mm256_srli_si256(two, 4)), _mm256_setzero_si256());
}

// Two destination pixels at a time, one in each 128-bit half, for the common two and four taps.
LUMIVANE_TARGET_AVX2 void FilterRowAvx2(const std::uint32_t* row, const AxisTaps& h, int columns, std::int16_t* out) {
  const int taps = h.taps;
  if (taps != 2 && taps != 4) return FilterColumnsSse2(row, h, 0, columns, out);
  const __m256i round = _mm256_set1_epi32(1 << (kWeightBits - kRowFractionBits - 1));
  // the weights of pixels x and x + 1 lie side by side; these pick each pixel's first and
  // second pair of weights into its own half
  const int half = taps / 2;
  const __m256i first_pair = _mm256_setr_epi32(0, 0, 0, 0, half, half, half, half);
  const __m256i second_pair = _mm256_add_epi32(first_pair, _mm256_set1_epi32(1));
  int x = 0;
  for (; x + 2 <= columns; x += 2) {
    const std::uint32_t* p0 = row + h.start[std::size_t(x)];
    const std::uint32_t* p1 = row + h.start[std::size_t(x) + 1];
    const std::int16_t* w = &h.weight[std::size_t(x) * std::size_t(taps)];
    const __m256i weights = taps == 4 ? _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)))
                                      : _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w)));
    __m256i sum = _mm256_madd_epi16(TwoPairsAvx2(p0, p1), _mm256_permutevar8x32_epi32(weights, first_pair));
    if (taps == 4) {
      sum = _mm256_add_epi32(sum, _mm256_madd_epi16(TwoPairsAvx2(p0 + 2, p1 + 2),
                                                    _mm256_permutevar8x32_epi32(weights, second_pair)));
    }
    sum = _mm256_srai_epi32(_mm256_add_epi32(sum, round), kWeightBits - kRowFractionBits);
    // pixel x's four values in the low quarter, x + 1's in the third: bring them together
    const __m256i both = _mm256_permute4x64_epi64(_mm256_packs_epi32(sum, sum), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm256_castsi256_si128(both));
  }
  FilterColumnsSse2(row, h, x, columns, out);
}

// Four output pixels at a time.
LUMIVANE_TARGET_AVX2 void FinishRowAvx2(const std::int16_t* const* rows, const std::int16_t* weights, int taps,
                                        int columns, std::uint32_t* dst) {
  const __m256i round = _mm256_set1_epi32(1 << (kFinalShift - 1));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i byte_max = _mm256_set1_epi32(255);
  const __m256i keep_t = _mm256_set1_epi32(int(0xFF000000u));
  int x = 0;
  for (; x + 4 <= columns; x += 4) {
    const std::size_t i = 4 * std::size_t(x);
    __m256i lo = zero;
    __m256i hi = zero;
    for (int t = 0; t < taps; t += 2) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t] + i));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t + 1] + i));
      std::int32_t both;
      std::memcpy(&both, weights + t, sizeof both);
      const __m256i w = _mm256_set1_epi32(both);
      lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));  // pixels 0 and 2
      hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));  // pixels 1 and 3
    }
    lo = _mm256_srai_epi32(_mm256_add_epi32(lo, round), kFinalShift);
    hi = _mm256_srai_epi32(_mm256_add_epi32(hi, round), kFinalShift);
    __m256i px = _mm256_packus_epi16(_mm256_packs_epi32(lo, hi), zero);  // per half: two pixels, bytes b g r t
    const __m256i alpha = _mm256_xor_si256(_mm256_srli_epi32(px, 24), byte_max);
    const __m256i limit = _mm256_or_si256(_mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 8)),
                                          _mm256_or_si256(_mm256_slli_epi32(alpha, 16), keep_t));
    px = _mm256_permute4x64_epi64(_mm256_min_epu8(px, limit), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm256_castsi256_si128(px));
  }
  FinishColumnsSse2(rows, weights, taps, x, columns, dst);
}

#endif  // LUMIVANE_X86_KERNELS

using FilterRowKernel = void (*)(const std::uint32_t*, const AxisTaps&, int, std::int16_t*);
using FinishRowKernel = void (*)(const std::int16_t* const*, const std::int16_t*, int, int, std::uint32_t*);
struct ScaleKernels {
  FilterRowKernel filter_row;
  FinishRowKernel finish_row;
};

ScaleKernels ScaleKernelsFor(Simd simd) {
#if defined(LUMIVANE_X86_KERNELS)
  if (simd == Simd::kAvx2) return {FilterRowAvx2, FinishRowAvx2};
  if (simd == Simd::kSse2) return {FilterRowSse2, FinishRowSse2};
#endif
  return {FilterRowPlain, FinishRowPlain};
}

// ---- spans ----

// Bit x of `visible` is set where pixel x of a row is not fully transparent, of `partial` where
// it is partly transparent; words past the row's end are left clear.
void RowBitsPlain(const std::uint32_t* row, int width, std::uint64_t* visible, std::uint64_t* partial) {
  for (int x = 0; x < width; ++x) {
    const std::uint64_t bit = std::uint64_t(1) << (x & 63);
    if (!Transparent(row[x])) visible[x >> 6] |= bit;
    if (!Transparent(row[x]) && !Opaque(row[x])) partial[x >> 6] |= bit;
  }
}

#if defined(LUMIVANE_X86_KERNELS)

LUMIVANE_TARGET_SSE2 void RowBitsSse2(const std::uint32_t* row, int width, std::uint64_t* visible,
                                      std::uint64_t* partial) {
  const __m128i transparent = _mm_set1_epi32(int(kTransparentPixel));
  const __m128i zero = _mm_setzero_si128();
  const int whole_words = width / 64;
  for (int word = 0; word < whole_words; ++word) {
    std::uint64_t v = 0;
    std::uint64_t q = 0;
    for (int k = 0; k < 4; ++k) {
      // sixteen pixels' tests packed down to a byte each, in pixel order
      __m128i clear[4];
      __m128i opaque[4];
      for (int j = 0; j < 4; ++j) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 64 * word + 16 * k + 4 * j));
        clear[j] = _mm_cmpeq_epi32(s, transparent);
        opaque[j] = _mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero);
      }
      const int c = _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(clear[0], clear[1]), _mm_packs_epi32(clear[2], clear[3])));
      const int o = _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(opaque[0], opaque[1]), _mm_packs_epi32(opaque[2], opaque[3])));
      v |= std::uint64_t(~c & 0xFFFF) << (16 * k);
      q |= std::uint64_t(~c & ~o & 0xFFFF) << (16 * k);
    }
    visible[word] = v;
    partial[word] = q;
  }
  RowBitsPlain(row + 64 * whole_words, width - 64 * whole_words, visible + whole_words, partial + whole_words);
}

#endif  // LUMIVANE_X86_KERNELS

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
  if (p.empty()) return;
  auto row_bits = RowBitsPlain;
#if defined(LUMIVANE_X86_KERNELS)
  if (ActiveSimd() != Simd::kNone) row_bits = RowBitsSse2;
#endif
  const int w = p.width;
  std::vector<std::uint64_t> visible(std::size_t(w + 63) / 64);
  std::vector<std::uint64_t> partial(visible.size());
  for (int y = 0; y < p.height; ++y) {
    std::fill(visible.begin(), visible.end(), 0);
    std::fill(partial.begin(), partial.end(), 0);
    row_bits(&p.pixels[std::size_t(y) * std::size_t(w)], w, visible.data(), partial.data());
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
      const SpanKind kind = NextBit(partial.data(), x, end, true) < end ? SpanKind::kBlend
                            : gaps                                     ? SpanKind::kKeyed
                                                                       : SpanKind::kOpaque;
      p.spans.push_back(Span{x, end - x, kind});
      x = NextBit(visible.data(), end, w, true);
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

  // a source narrower than the taps is read through a copy padded with (zero-weight) pixels
  const bool pad = h.taps > source.width;
  std::vector<std::uint32_t> padded(pad ? std::size_t(source.width) + std::size_t(h.taps) : 0, kTransparentPixel);

  // Source rows filtered horizontally, kept in a window that slides down with the output rows:
  // the taps of successive output rows never move upwards.
  const std::size_t row_values = std::size_t(region_width) * 4;
  std::vector<std::int16_t> window;
  int window_first = 0;
  int window_rows = 0;
  std::vector<const std::int16_t*> tap_rows(std::size_t(v.taps));
  for (int y = 0; y < region_height; ++y) {
    const int first = v.start[std::size_t(y)];
    const int last = std::min(first + v.taps, source.height) - 1;  // taps past the end weigh nothing
    if (first > window_first) {
      const int drop = std::min(first - window_first, window_rows);
      window.erase(window.begin(), window.begin() + std::ptrdiff_t(std::size_t(drop) * row_values));
      window_rows -= drop;
      window_first = first;
    }
    if (window_rows == 0) window_first = first;
    while (window_first + window_rows <= last) {
      window.resize(window.size() + row_values);
      const std::uint32_t* row = &source.pixels[std::size_t(window_first + window_rows) * std::size_t(source.width)];
      if (pad) {
        std::copy(row, row + source.width, padded.begin());
        row = padded.data();
      }
      kernels.filter_row(row, h, region_width, &window[std::size_t(window_rows) * row_values]);
      ++window_rows;
    }
    for (int t = 0; t < v.taps; ++t) {
      const int sy = std::min(first + t, last);
      tap_rows[std::size_t(t)] = &window[std::size_t(sy - window_first) * row_values];
    }
    kernels.finish_row(tap_rows.data(), &v.weight[std::size_t(y) * std::size_t(v.taps)], v.taps, region_width,
                       &out.pixels[std::size_t(y) * std::size_t(region_width)]);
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
    const int sy = int(ty - y);
    const Span* first = picture.spans.data() + picture.row_first[std::size_t(sy)];
    const Span* last = picture.spans.data() + picture.row_first[std::size_t(sy) + 1];
    // skip the spans that end left of the target
    if (left > 0) first = std::lower_bound(first, last, left, [](const Span& s, std::int32_t l) { return s.x + s.length <= l; });
    const std::uint32_t* src_row = &picture.pixels[std::size_t(sy) * std::size_t(picture.width)];
    // A row whose fill is owed is written once: the fill where no span lies, the spans drawn
    // over the fill colour without reading the row.
    const bool onto_fill = owed.rows != nullptr && owed.rows[ty] != 0;
    std::int64_t filled_to = 0;  // target columns before this are written
    for (const Span* s = first; s != last && s->x < right; ++s) {
      const std::int32_t a = std::max(s->x, left);
      const std::int32_t b = std::min(s->x + s->length, right);
      const std::uint32_t* src = src_row + a;
      std::uint32_t* dst = target_row + std::ptrdiff_t(x + a);  // inside the target: a is visible
      const std::int32_t n = b - a;
      if (onto_fill) {
        std::fill(target_row + filled_to, dst, owed.pixel);
        filled_to = x + b;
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
      }
    }
    if (onto_fill) {
      std::fill(target_row + filled_to, target_row + target.width, owed.pixel);
      owed.rows[ty] = 0;
    }
  }
}

}  // namespace lumivane

// The scaling kernels: a source row filtered across into the region's columns, and output rows
// finished from the filtered rows down; plain, SSE2 and AVX2.
#include <algorithm>
#include <cstring>

#include "engines/picture_kernels.h"

namespace lumivane::picture_kernels {
namespace {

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
  // No limit of the colour by its alpha: a light picture's colour is all there is of it.
  return v[3] << 24 | v[2] << 16 | v[1] << 8 | v[0];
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
    const __m128i px = _mm_packus_epi16(_mm_packs_epi32(lo, hi), zero);  // two pixels, bytes b g r t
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
    // per half: two pixels, bytes b g r t
    const __m256i px = _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_packs_epi32(lo, hi), zero), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm256_castsi256_si128(px));
  }
  FinishColumnsSse2(rows, weights, taps, x, columns, dst);
}

#endif  // LUMIVANE_X86_KERNELS

}  // namespace

ScaleKernels ScaleKernelsFor(Simd simd) {
#if defined(LUMIVANE_X86_KERNELS)
  if (simd == Simd::kAvx2) return {FilterRowAvx2, FinishRowAvx2};
  if (simd == Simd::kSse2) return {FilterRowSse2, FinishRowSse2};
#endif
  return {FilterRowPlain, FinishRowPlain};
}

}  // namespace lumivane::picture_kernels

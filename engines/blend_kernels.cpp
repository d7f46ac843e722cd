// The drawing kernels, each drawing n pixels src[i] over dst[i] (a picture's keyed and blended
// spans over a target row), and the kernel that finds a row's visible and partly transparent
// pixels for span building: plain, SSE2 and AVX2. Blending adds with saturation: light adds up
// to white, never wraps round.
#include <cstring>

#include "engines/picture_kernels.h"

namespace lumivane::picture_kernels {
namespace {

void KeyedRunPlain(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    if (!Transparent(src[i])) dst[i] = src[i];
  }
}

void BlendRunPlain(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = BlendPremultiplied(src[i], dst[i]);
}

// Light covers nothing: what is below stays whole and the light is added.
void LightRunPlain(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = AddSaturating(src[i] & 0xFFFFFF, dst[i]);
}

// The same over a destination that is all `under` (a fill not yet written): dst is only written.
void KeyedOntoPlain(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n, std::uint32_t under) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = Transparent(src[i]) ? under : src[i];
}

void BlendOntoPlain(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n, std::uint32_t under) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = BlendPremultiplied(src[i], under);
}

// Any picture pixel over black is its premultiplied colour: the show fills black before it draws,
// so the first picture on a row (the sky and the town) costs a copy.
void OntoBlackPlain(const std::uint32_t* src, std::uint32_t* dst, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = src[i] & 0xFFFFFF;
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
  // the destination's top byte is 0, so is the scaled one's
  return _mm_adds_epu8(_mm_packus_epi16(lo, hi), _mm_and_si128(s, _mm_set1_epi32(0x00FFFFFF)));
}

LUMIVANE_TARGET_SSE2 inline __m128i LightSse2(__m128i s, __m128i d) {
  return _mm_adds_epu8(d, _mm_and_si128(s, _mm_set1_epi32(0x00FFFFFF)));
}

LUMIVANE_TARGET_SSE2 inline __m128i ColourOnlySse2(__m128i s, __m128i /*d*/) {
  return _mm_and_si128(s, _mm_set1_epi32(0x00FFFFFF));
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
  return _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), _mm256_and_si256(s, _mm256_set1_epi32(0x00FFFFFF)));
}

LUMIVANE_TARGET_AVX2 inline __m256i LightAvx2(__m256i s, __m256i d) {
  return _mm256_adds_epu8(d, _mm256_and_si256(s, _mm256_set1_epi32(0x00FFFFFF)));
}

LUMIVANE_TARGET_AVX2 inline __m256i ColourOnlyAvx2(__m256i s, __m256i /*d*/) {
  return _mm256_and_si256(s, _mm256_set1_epi32(0x00FFFFFF));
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
constexpr auto LightRunSse2 = RunSse2<LightSse2, LightRunPlain>;
constexpr auto LightRunAvx2 = RunAvx2<LightAvx2, LightRunSse2>;
constexpr auto OntoBlackSse2 = RunSse2<ColourOnlySse2, OntoBlackPlain>;
constexpr auto OntoBlackAvx2 = RunAvx2<ColourOnlyAvx2, OntoBlackSse2>;

#endif  // LUMIVANE_X86_KERNELS

void RowBitsPlain(const std::uint32_t* row, int width, RowBits bits) {
  for (int x = 0; x < width; ++x) {
    const std::uint64_t bit = std::uint64_t(1) << (x & 63);
    if (!Transparent(row[x])) bits.visible[x >> 6] |= bit;
    if (!Transparent(row[x]) && !Opaque(row[x])) bits.partial[x >> 6] |= bit;
    if (!Light(row[x])) bits.covering[x >> 6] |= bit;
  }
}

#if defined(LUMIVANE_X86_KERNELS)

LUMIVANE_TARGET_SSE2 void RowBitsSse2(const std::uint32_t* row, int width, RowBits bits) {
  const __m128i transparent = _mm_set1_epi32(int(kTransparentPixel));
  const __m128i zero = _mm_setzero_si128();
  const __m128i no_alpha = _mm_set1_epi32(0xFF);
  const int whole_words = width / 64;
  for (int word = 0; word < whole_words; ++word) {
    std::uint64_t v = 0;
    std::uint64_t q = 0;
    std::uint64_t w = 0;
    for (int k = 0; k < 4; ++k) {
      // sixteen pixels' tests packed down to a byte each, in pixel order
      __m128i clear[4];
      __m128i opaque[4];
      __m128i light[4];
      for (int j = 0; j < 4; ++j) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 64 * word + 16 * k + 4 * j));
        const __m128i t = _mm_srli_epi32(s, 24);
        clear[j] = _mm_cmpeq_epi32(s, transparent);
        opaque[j] = _mm_cmpeq_epi32(t, zero);
        light[j] = _mm_cmpeq_epi32(t, no_alpha);
      }
      const int c = _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(clear[0], clear[1]), _mm_packs_epi32(clear[2], clear[3])));
      const int o = _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(opaque[0], opaque[1]), _mm_packs_epi32(opaque[2], opaque[3])));
      const int l = _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(light[0], light[1]), _mm_packs_epi32(light[2], light[3])));
      v |= std::uint64_t(~c & 0xFFFF) << (16 * k);
      q |= std::uint64_t(~c & ~o & 0xFFFF) << (16 * k);
      w |= std::uint64_t(~l & 0xFFFF) << (16 * k);
    }
    bits.visible[word] = v;
    bits.partial[word] = q;
    bits.covering[word] = w;
  }
  RowBitsPlain(row + 64 * whole_words, width - 64 * whole_words,
               {bits.visible + whole_words, bits.partial + whole_words, bits.covering + whole_words});
}

#endif  // LUMIVANE_X86_KERNELS

}  // namespace

DrawKernels DrawKernelsFor(Simd simd) {
#if defined(LUMIVANE_X86_KERNELS)
  if (simd == Simd::kAvx2) return {KeyedRunAvx2, BlendRunAvx2, LightRunAvx2, KeyedOntoAvx2, BlendOntoAvx2, OntoBlackAvx2};
  if (simd == Simd::kSse2) return {KeyedRunSse2, BlendRunSse2, LightRunSse2, KeyedOntoSse2, BlendOntoSse2, OntoBlackSse2};
#endif
  return {KeyedRunPlain, BlendRunPlain, LightRunPlain, KeyedOntoPlain, BlendOntoPlain, OntoBlackPlain};
}

RowBitsKernel RowBitsFor(Simd simd) {
#if defined(LUMIVANE_X86_KERNELS)
  if (simd != Simd::kNone) return RowBitsSse2;
#endif
  return RowBitsPlain;
}

}  // namespace lumivane::picture_kernels

// Inside the picture code only: the pixel kernels that drawing, span building and scaling choose
// between at run time, and the fixed-point layout the scaling kernels share with the code that
// makes their weights.
#pragma once

#include <cstdint>
#include <vector>

#include "engines/picture.h"

// The kernels come in a plain version and, on x86, SSE2 and AVX2 versions chosen at run time:
// the 32-bit Windows build is compiled for processors without SSE2 and still uses it where the
// processor has it. Only the functions marked with a target use those instructions, so no file
// needs compiler flags for them.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define LUMIVANE_X86_KERNELS 1
#include <immintrin.h>
#define LUMIVANE_TARGET_SSE2 __attribute__((target("sse2")))
#define LUMIVANE_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace lumivane::picture_kernels {

// Scaling weights are fixed point with this many fraction bits; a destination pixel's weights
// add up to exactly kWeightOne, so averages of opaque pixels stay exactly opaque.
constexpr int kWeightBits = 14;
constexpr std::int32_t kWeightOne = 1 << kWeightBits;
// Horizontally filtered channels keep this many fraction bits: 255 << 7 still fits an int16,
// which the paired 16-bit multiply-adds need.
constexpr int kRowFractionBits = 7;
constexpr int kFinalShift = kWeightBits + kRowFractionBits;

inline bool Transparent(std::uint32_t p) { return p == kTransparentPixel; }
inline bool Opaque(std::uint32_t p) { return (p >> 24) == 0; }
inline bool Light(std::uint32_t p) { return (p >> 24) == 0xFF; }  // transparent counts: black light

// ---- drawing, dst[i] = src[i] over dst[i] for n pixels (blend_kernels.cpp) ----

using RunKernel = void (*)(const std::uint32_t*, std::uint32_t*, std::int32_t);
using OntoKernel = void (*)(const std::uint32_t*, std::uint32_t*, std::int32_t, std::uint32_t);
struct DrawKernels {
  RunKernel keyed;
  RunKernel blend;
  RunKernel light;
  OntoKernel keyed_onto;
  OntoKernel blend_onto;  // light onto a fill too
  RunKernel onto_black;   // any span onto a row still owed a black fill
};

DrawKernels DrawKernelsFor(Simd simd);

// Bit x of `visible` is set where pixel x of a row is not fully transparent, of `partial` where
// it is not opaque either, of `covering` where it is not light (its alpha is not 0); words past
// the row's end are left clear.
struct RowBits {
  std::uint64_t* visible;
  std::uint64_t* partial;
  std::uint64_t* covering;
};
using RowBitsKernel = void (*)(const std::uint32_t* row, int width, RowBits bits);
RowBitsKernel RowBitsFor(Simd simd);

// ---- scaling (scale_kernels.cpp) ----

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

using FilterRowKernel = void (*)(const std::uint32_t*, const AxisTaps&, int, std::int16_t*);
using FinishRowKernel = void (*)(const std::int16_t* const*, const std::int16_t*, int, int, std::uint32_t*);
struct ScaleKernels {
  FilterRowKernel filter_row;
  FinishRowKernel finish_row;
};

ScaleKernels ScaleKernelsFor(Simd simd);

}  // namespace lumivane::picture_kernels

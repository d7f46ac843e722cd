// libFuzzer target for the BMP decoder alone: every byte string goes through DecodeBmp and what
// it accepts is checked against the decoder's promises, nothing more. Without the scaling and
// compositing of bmp_fuzz it runs many times faster, so long runs reach deep into the header
// and RLE paths. The corpus folder (first plain argument) is seeded like bmp_fuzz's:
//   lumivane_bmp_decode_fuzz -runs=10000000 <corpus-dir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engines/bmp.h"
#include "engines/fuzz/bmp_seeds.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bmp_decode_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  lumivane::fuzz::SeedBmpCorpus(*argc, *argv);
  return 0;
}

// A few bytes of RLE can describe a 64-megapixel picture; filling that for every such input would
// hold the run to a few hundred inputs a second. Every header, palette and RLE path is the same
// under a smaller budget, so the long runs use one.
constexpr std::int64_t kFuzzPixelBudget = std::int64_t(1) << 20;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivane;
  const auto image = DecodeBmp(data, size, kFuzzPixelBudget);
  if (!image) return 0;
  Check(image->width > 0 && image->height > 0, "empty picture accepted");
  Check(image->width <= kMaxBmpSide && image->height <= kMaxBmpSide, "side beyond the limit");
  Check(std::int64_t(image->width) * image->height <= kFuzzPixelBudget, "more pixels than the budget");
  Check(image->pixels.size() == std::size_t(image->width) * std::size_t(image->height), "pixel count");
  for (auto p : image->pixels) Check(p <= 0xFFFFFF, "pixel with bits above RGB");
  return 0;
}

// libFuzzer target for the BMP decoder, and for the scaler and compositor on whatever it decodes.
// Run with a corpus folder as the first plain argument; an empty or missing folder is first
// seeded with one small file of every supported variant:
//   lumivane_bmp_fuzz -max_total_time=20 <corpus-dir>
#include <cstdint>
#include <cstdlib>

#include "engines/bitmap_cache.h"
#include "engines/bmp.h"
#include "engines/picture.h"
#include "engines/fuzz/bmp_seeds.h"

namespace {

[[noreturn]] void Fail() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  lumivane::fuzz::SeedBmpCorpus(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivane;
  auto image = DecodeBmp(data, size);
  if (!image) return 0;
  if (image->width <= 0 || image->height <= 0 || image->width > kMaxBmpSide || image->height > kMaxBmpSide ||
      image->pixels.size() != std::size_t(image->width) * std::size_t(image->height)) {
    Fail();
  }
  for (auto p : image->pixels) {
    if (p > 0xFFFFFF) Fail();
  }
  // a part of it, placed from the input, decodes to those very pixels (a run-length file to none);
  // the same part keyed row by row is the whole picture's part keyed after
  {
    const int x0 = data[size / 5] % image->width, y0 = data[size / 7] % image->height;
    const int pw = 1 + data[size / 11] % (image->width - x0), ph = 1 + data[size / 13] % (image->height - y0);
    const auto part = DecodeBmpPart(data, size, x0, y0, pw, ph, nullptr);
    if (part) {
      if (part->width != pw || part->height != ph) Fail();
      for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
          if (part->at(x, y) != image->at(x0 + x, y0 + y)) Fail();
    }
    if (DecodeBmpPart(data, size, x0, y0, image->width - x0 + 1, ph, nullptr)) Fail();  // past the edge
  }
  if (image->pixels.size() > 256 * 256) return 0;
  // whatever decodes must survive our own writer unchanged
  auto again = DecodeBmp(EncodeBmp24(*image));
  if (!again || again->pixels != image->pixels) Fail();
  // and draw at a size and place taken from the input, partly off the target: as light when the
  // top-left pixel is black, else as a cut-out of that colour
  const bool light = FrameLookFor(kKeyTopLeft, image->at(0, 0)).kind == FrameLook::Kind::kLight;
  Picture picture = PictureUnderKey(*image, kKeyTopLeft);
  const int w = 1 + data[size / 2] % 97;
  const int h = 1 + data[size - 1] % 89;
  Picture scaled = Scale(picture, w, h);
  if (scaled.width != w || scaled.height != h) Fail();
  for (auto p : scaled.pixels) {
    if (light) {
      if ((p >> 24) != 0xFF) Fail();  // light covers nothing, however scaled
      continue;
    }
    // premultiplied: no brighter than its alpha, but for a level each of rounding the two
    const std::uint32_t a = 255 - (p >> 24) + 2;
    if ((p >> 16 & 0xFF) > a || (p >> 8 & 0xFF) > a || (p & 0xFF) > a) Fail();
  }
  Image target(64, 48, 0x203040);
  Composite(target, scaled, int(data[0] % 128) - 64, int(data[size / 3] % 96) - 48);
  Composite(target, picture, -image->width / 2, 40);
  return 0;
}

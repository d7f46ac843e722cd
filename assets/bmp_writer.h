// Windows bitmap files as the engines load them: uncompressed, bottom-up rows.
#pragma once

#include <cstdint>
#include <vector>

#include "engines/image.h"

namespace lumivane::assets {

// 24 bits per pixel, rows padded to four bytes.
std::vector<std::uint8_t> BitmapFile24(const Image& image);

// 8 bits per pixel with a 256-entry palette (0x00RRGGBB each); `indices` is width * height,
// rows top to bottom. Throws std::invalid_argument if the sizes do not fit together.
std::vector<std::uint8_t> BitmapFile8(int width, int height, const std::vector<std::uint8_t>& indices,
                                     const std::vector<std::uint32_t>& palette);

// Reduces a picture to at most 256 colours by median cut (deterministic) and maps every
// pixel to its nearest palette entry. The palette always has exactly 256 entries.
struct PalettedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<std::uint32_t> palette;
};
PalettedImage Quantise(const Image& image);

}  // namespace lumivane::assets

// BMP files built in memory for the decoder's tests and the fuzzer's seed corpus: a writer that
// can produce every supported variant (and, by editing the description, every kind of damage), and one
// small sample of each variant with the picture it must decode to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engines/image.h"

namespace lumivane::bmp_samples {

struct BmpLayout {
  std::uint32_t header_size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: top-down
  int bpp = 24;
  std::uint32_t compression = 0;
  std::uint32_t colours_used = 0;
  std::vector<std::uint32_t> palette;   // 0x00RRGGBB
  std::vector<std::uint32_t> masks;     // written after a 40-byte header, or inside longer ones
  std::vector<std::uint8_t> pixels;     // the pixel array exactly as stored
  std::int64_t pixel_offset = -1;       // where the pixels go; -1: right after the palette
  std::int64_t stated_offset = -1;      // the offset the header claims; -1: the real one
};

inline void Put(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

inline std::vector<std::uint8_t> Build(const BmpLayout& s) {
  const bool core = s.header_size == 12;
  const std::size_t extra_masks = (s.header_size == 40 && !s.masks.empty()) ? s.masks.size() * 4 : 0;
  const std::size_t entry = core ? 3 : 4;
  const std::size_t palette_at = 14 + s.header_size + extra_masks;
  const std::size_t natural_offset = palette_at + s.palette.size() * entry;
  const std::size_t offset = s.pixel_offset >= 0 ? std::size_t(s.pixel_offset) : natural_offset;
  std::vector<std::uint8_t> out(std::max(natural_offset, offset) + s.pixels.size(), 0);
  out[0] = 'B';
  out[1] = 'M';
  Put(out, 2, std::uint32_t(out.size()), 4);
  Put(out, 10, std::uint32_t(s.stated_offset >= 0 ? std::size_t(s.stated_offset) : offset), 4);
  Put(out, 14, s.header_size, 4);
  if (core) {
    Put(out, 18, std::uint32_t(s.width), 2);
    Put(out, 20, std::uint32_t(s.height), 2);
    Put(out, 22, 1, 2);
    Put(out, 24, std::uint32_t(s.bpp), 2);
  } else {
    Put(out, 18, std::uint32_t(s.width), 4);
    Put(out, 22, std::uint32_t(s.height), 4);
    Put(out, 26, 1, 2);
    Put(out, 28, std::uint32_t(s.bpp), 2);
    Put(out, 30, s.compression, 4);
    Put(out, 46, s.colours_used, 4);
    for (std::size_t i = 0; i < s.masks.size(); ++i) Put(out, 54 + 4 * i, s.masks[i], 4);
  }
  for (std::size_t i = 0; i < s.palette.size(); ++i) {
    const std::uint32_t c = s.palette[i];
    std::uint8_t* e = &out[palette_at + i * entry];
    e[0] = std::uint8_t(c);
    e[1] = std::uint8_t(c >> 8);
    e[2] = std::uint8_t(c >> 16);
  }
  std::memcpy(out.data() + offset, s.pixels.data(), s.pixels.size());
  return out;
}

// Packs rows given top to bottom into a stored pixel array: indexes for 1/4/8 bits, raw values
// for 16/32 bits, 0x00RRGGBB for 24 bits; rows padded to 4 bytes.
inline std::vector<std::uint8_t> Pack(const std::vector<std::vector<std::uint32_t>>& rows, int bpp, bool top_down) {
  std::vector<std::uint8_t> out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[top_down ? r : rows.size() - 1 - r];
    std::vector<std::uint8_t> bytes((row.size() * std::size_t(bpp) + 31) / 32 * 4, 0);
    for (std::size_t x = 0; x < row.size(); ++x) {
      const std::uint32_t v = row[x];
      switch (bpp) {
        case 1: bytes[x / 8] |= std::uint8_t(v << (7 - x % 8)); break;
        case 4: bytes[x / 2] |= std::uint8_t(x % 2 ? v : v << 4); break;
        case 8: bytes[x] = std::uint8_t(v); break;
        case 16: Put(bytes, 2 * x, v, 2); break;
        case 24: Put(bytes, 3 * x, v, 3); break;
        case 32: Put(bytes, 4 * x, v, 4); break;
      }
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

inline Image MakeImage(const std::vector<std::vector<std::uint32_t>>& rows) {
  Image img(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.at(x, y) = rows[std::size_t(y)][std::size_t(x)];
  return img;
}

inline const std::vector<std::uint32_t> kPalette4 = {0x000000, 0xFF0000, 0x00FF00, 0x123456};
// 3 x 2 picture of palette indexes; odd width exercises row padding and half bytes
inline const std::vector<std::vector<std::uint32_t>> kIndexes = {{1, 2, 3}, {3, 0, 1}};
inline const std::vector<std::vector<std::uint32_t>> kIndexes1Bit = {{1, 0, 1}, {0, 0, 1}};

inline Image FromPalette(const std::vector<std::vector<std::uint32_t>>& idx, const std::vector<std::uint32_t>& pal) {
  Image img = MakeImage(idx);
  for (auto& p : img.pixels) p = pal[p];
  return img;
}

inline const std::vector<std::vector<std::uint32_t>> kRgb = {{0xFF0000, 0x00FF00, 0x0000FF}, {0x123456, 0xFFFFFF, 0x000000}};

struct DecodeCase {
  std::string name;
  BmpLayout layout;
  Image expected;
};

inline std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  auto palettised = [&](std::string name, std::uint32_t header, int bpp, bool top_down) {
    BmpLayout s;
    s.header_size = header;
    s.bpp = bpp;
    s.width = 3;
    s.height = top_down ? -2 : 2;
    const auto& idx = bpp == 1 ? kIndexes1Bit : kIndexes;
    s.palette = kPalette4;
    s.palette.resize(std::size_t(1) << bpp, 0x777777);
    s.pixels = Pack(idx, bpp, top_down);
    cases.push_back({name, s, FromPalette(idx, s.palette)});
  };
  palettised("core_1bit", 12, 1, false);
  palettised("info_1bit", 40, 1, false);
  palettised("info_4bit", 40, 4, false);
  palettised("core_8bit", 12, 8, false);
  palettised("info_8bit_top_down", 40, 8, true);
  {
    BmpLayout s;  // a short palette declared by colours_used
    s.bpp = 8, s.width = 3, s.height = 2, s.colours_used = 4, s.palette = kPalette4;
    s.pixels = Pack(kIndexes, 8, false);
    cases.push_back({"info_8bit_short_palette", s, FromPalette(kIndexes, kPalette4)});
  }
  auto direct = [&](std::string name, std::uint32_t header, int bpp, std::uint32_t compression,
                    std::vector<std::uint32_t> masks, bool top_down,
                    std::vector<std::vector<std::uint32_t>> stored, std::vector<std::vector<std::uint32_t>> want) {
    BmpLayout s;
    s.header_size = header, s.bpp = bpp, s.compression = compression, s.masks = std::move(masks);
    s.width = int(stored[0].size());
    s.height = top_down ? -int(stored.size()) : int(stored.size());
    s.pixels = Pack(stored, bpp, top_down);
    cases.push_back({name, s, MakeImage(want)});
  };
  direct("core_24bit", 12, 24, 0, {}, false, kRgb, kRgb);
  direct("info_24bit", 40, 24, 0, {}, false, kRgb, kRgb);
  direct("v5_24bit_top_down", 124, 24, 0, {}, true, kRgb, kRgb);
  // 5-bit 16 widens to 132 (0x84), 6-bit 32 to 130 (0x82)
  direct("info_16bit_555", 40, 16, 0, {}, false, {{0x7C00, 0x03E0, 0x001F}, {0x4000, 0x0200, 0x7FFF}},
         {{0xFF0000, 0x00FF00, 0x0000FF}, {0x840000, 0x008400, 0xFFFFFF}});
  direct("info_16bit_565_bitfields", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, false,
         {{0xF800, 0x07E0, 0x001F}, {0x8000, 0x0400, 0xFFFF}},
         {{0xFF0000, 0x00FF00, 0x0000FF}, {0x840000, 0x008200, 0xFFFFFF}});
  direct("v3_16bit_masks_in_header", 56, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, true, {{0xF800, 0x001F}},
         {{0xFF0000, 0x0000FF}});
  direct("info_32bit_rgb", 40, 32, 0, {}, false, {{0xAA123456, 0x00FFFFFF}, {0xFF000000, 0x00ABCDEF}},
         {{0x123456, 0xFFFFFF}, {0x000000, 0xABCDEF}});
  // red in the low byte, alpha mask present and ignored
  direct("v4_32bit_bitfields_bgr", 108, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, false,
         {{0x80563412, 0x000000FF}}, {{0x123456, 0xFF0000}});
  direct("info_32bit_alpha_bitfields", 40, 32, 6, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, false,
         {{0xFF123456}}, {{0x123456}});
  {
    // 4 x 3 RLE8, bottom row first: run of 2, absolute run of 3 (padded); end of line;
    // delta right 1 up 0, run of 2 of index 3, end of line; run 4 of index 1; end of bitmap.
    // Skipped pixels are black.
    BmpLayout s;
    s.bpp = 8, s.compression = 1, s.width = 4, s.height = 3, s.palette = kPalette4, s.colours_used = 4;
    s.pixels = {2, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 0, 2, 3, 0, 0, 4, 1, 0, 1};
    // the first line's 5 pixels overrun the 4-pixel row: the fifth is dropped
    cases.push_back({"rle8", s, FromPalette({{1, 1, 1, 1}, {0, 3, 3, 0}, {1, 1, 2, 3}}, kPalette4)});
  }
  {
    // 3 x 2 RLE4: run of 3 alternating 1,2; end of line; absolute 3 nibbles 3,0,1 (2 bytes); end.
    BmpLayout s;
    s.bpp = 4, s.compression = 2, s.width = 3, s.height = 2, s.palette = kPalette4, s.colours_used = 4;
    s.pixels = {3, 0x12, 0, 0, 0, 3, 0x30, 0x10, 0, 1};
    cases.push_back({"rle4", s, FromPalette({{3, 0, 1}, {1, 2, 1}}, kPalette4)});
  }
  {
    BmpLayout s;  // indexes beyond a 2-entry palette read as black
    s.bpp = 8, s.width = 3, s.height = 1, s.colours_used = 2, s.palette = {0x111111, 0x222222};
    s.pixels = Pack({{1, 7, 255}}, 8, false);
    cases.push_back({"index_beyond_palette_is_black", s, MakeImage({{0x222222, 0, 0}})});
  }
  return cases;
}

}  // namespace lumivane::bmp_samples

/*
 * Serialises images as uncompressed BMP files and reduces true-colour pictures to a 256-entry
 * palette. Both writers share Headers, which lays down the file and info headers little-endian,
 * then emit rows bottom-up, each padded to a four-byte Stride. Quantise builds the palette by
 * median cut and maps each pixel to its nearest entry.
 */
#include "assets/bmp_writer.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace lumivane::assets {
namespace {

constexpr int kFileHeader = 14;
constexpr int kInfoHeader = 40;
constexpr std::int32_t kPixelsPerMetre = 2835;  // 72 dpi

// Little-endian: low byte first, as BMP fields are stored.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Row bytes rounded up to a multiple of four: width 5 at 24 bits is 15 bytes, 18 after adding 3,
// masked down to 16.
std::size_t Stride(int width, int bits) { return (std::size_t(width) * bits / 8 + 3) & ~std::size_t(3); }

std::vector<std::uint8_t> Headers(int width, int height, int bits, int colours) {
  // Pixel data starts after both headers and the palette: 54 bytes with no palette, 54 + 1024 =
  // 1078 with 256 colours.
  const std::uint32_t offset = kFileHeader + kInfoHeader + 4u * colours;
  const std::uint32_t image_size = std::uint32_t(Stride(width, bits) * height);
  std::vector<std::uint8_t> out;
  out.reserve(offset + image_size);
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + image_size);
  Put32(out, 0);  // reserved
  Put32(out, offset);
  Put32(out, kInfoHeader);
  Put32(out, std::uint32_t(width));
  Put32(out, std::uint32_t(height));  // positive: bottom-up
  Put16(out, 1);                      // planes
  Put16(out, std::uint32_t(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, image_size);
  Put32(out, kPixelsPerMetre);
  Put32(out, kPixelsPerMetre);
  Put32(out, std::uint32_t(colours));
  Put32(out, 0);  // all colours important
  return out;
}

void CheckSize(int width, int height) {
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768)
    throw std::invalid_argument("bitmap size out of range");
}

}  // namespace

std::vector<std::uint8_t> BitmapFile24(const Image& image) {
  CheckSize(image.width, image.height);
  if (image.pixels.size() != std::size_t(image.width) * image.height)
    throw std::invalid_argument("pixel count does not match the size");
  auto out = Headers(image.width, image.height, 24, 0);
  const std::size_t pad = Stride(image.width, 24) - std::size_t(image.width) * 3;
  // The file stores the bottom row first, so rows are read from the last image row upwards.
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.at(x, y);
      out.push_back(std::uint8_t(p));        // blue
      out.push_back(std::uint8_t(p >> 8));   // green
      out.push_back(std::uint8_t(p >> 16));  // red
    }
    out.insert(out.end(), pad, 0);
  }
  return out;
}

std::vector<std::uint8_t> BitmapFile8(int width, int height, const std::vector<std::uint8_t>& indices,
                                     const std::vector<std::uint32_t>& palette) {
  CheckSize(width, height);
  if (indices.size() != std::size_t(width) * height) throw std::invalid_argument("index count does not match the size");
  if (palette.empty() || palette.size() > 256) throw std::invalid_argument("palette must have 1 to 256 entries");
  // The file always declares 256 colours; entries beyond the given palette are written as black.
  const int colours = 256;
  auto out = Headers(width, height, 8, colours);
  for (int i = 0; i < colours; ++i) {
    const std::uint32_t c = i < int(palette.size()) ? palette[i] : 0;
    out.push_back(std::uint8_t(c));
    out.push_back(std::uint8_t(c >> 8));
    out.push_back(std::uint8_t(c >> 16));
    out.push_back(0);
  }
  const std::size_t pad = Stride(width, 8) - std::size_t(width);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t index = indices[std::size_t(y) * width + x];
      // Checked per pixel against the caller's palette, not the padded 256, so an index into the
      // padding throws.
      if (index >= palette.size()) throw std::invalid_argument("index beyond the palette");
      out.push_back(index);
    }
    out.insert(out.end(), pad, 0);
  }
  return out;
}

namespace {

using Colour = std::array<int, 3>;

Colour Split(std::uint32_t p) { return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)}; }

struct Box {
  std::vector<Colour> colours;
  // Finds the channel (0 red, 1 green, 2 blue) with the largest spread; ties go to the earlier
  // channel, and an empty box leaves the range at -1.
  int Widest(int* range) const {
    int best = 0;
    *range = -1;
    for (int ch = 0; ch < 3; ++ch) {
      int lo = 255, hi = 0;
      for (const Colour& c : colours) {
        lo = std::min(lo, c[ch]);
        hi = std::max(hi, c[ch]);
      }
      if (hi - lo > *range) {
        *range = hi - lo;
        best = ch;
      }
    }
    return best;
  }
  std::uint32_t Mean() const {
    long long sum[3] = {0, 0, 0};
    for (const Colour& c : colours)
      for (int ch = 0; ch < 3; ++ch) sum[ch] += c[ch];
    // Rounds to nearest with halves up, and n is at least 1 so an empty box does not divide by
    // zero.
    const long long n = std::max<long long>(1, colours.size());
    auto avg = [&](int ch) { return std::uint32_t((sum[ch] + n / 2) / n); };
    return avg(0) << 16 | avg(1) << 8 | avg(2);
  }
};

}  // namespace

PalettedImage Quantise(const Image& image) {
  PalettedImage out;
  out.width = image.width;
  out.height = image.height;
  std::vector<Box> boxes(1);
  for (std::uint32_t p : image.pixels) boxes[0].colours.push_back(Split(p));
  // Pure black always keeps an exact entry: the sky and every cut-out edge are black.
  while (boxes.size() < 255) {
    // Picks the box with the highest range-times-population score; ties keep the earliest box, and
    // boxes of one colour or one pixel are never split.
    int pick = -1, pick_range = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      int range = 0;
      boxes[i].Widest(&range);
      // Weight by population so busy colour regions get more entries.
      const int score = range * int(std::min<std::size_t>(boxes[i].colours.size(), 4096));
      if (boxes[i].colours.size() > 1 && range > 0 && score > pick_range) {
        pick = int(i);
        pick_range = score;
      }
    }
    if (pick < 0) break;
    int range = 0;
    const int ch = boxes[pick].Widest(&range);
    auto& cs = boxes[pick].colours;
    // A stable sort keeps the split deterministic when values tie; the lower half stays in place
    // and the upper half becomes a new box.
    std::stable_sort(cs.begin(), cs.end(), [ch](const Colour& a, const Colour& b) { return a[ch] < b[ch]; });
    Box upper;
    upper.colours.assign(cs.begin() + cs.size() / 2, cs.end());
    cs.resize(cs.size() / 2);
    boxes.push_back(std::move(upper));
  }
  // Entry 0 is the reserved black, so the at most 255 box means fill entries 1 to 255 and zeros
  // pad the rest.
  out.palette.push_back(0);
  for (const Box& b : boxes)
    if (!b.colours.empty()) out.palette.push_back(b.Mean());
  out.palette.resize(256, 0);
  out.indices.resize(image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const Colour c = Split(image.pixels[i]);
    int best = 0, best_d = 1 << 30;
    for (int k = 0; k < 256; ++k) {
      const Colour p = Split(out.palette[k]);
      // Squared distance weighted 3, 4, 2 for red, green, blue; the strict less-than keeps the
      // lowest index on ties, so black pixels map to entry 0 rather than the zero padding.
      const int d = (c[0] - p[0]) * (c[0] - p[0]) * 3 + (c[1] - p[1]) * (c[1] - p[1]) * 4 + (c[2] - p[2]) * (c[2] - p[2]) * 2;
      if (d < best_d) {
        best_d = d;
        best = k;
      }
    }
    out.indices[i] = std::uint8_t(best);
  }
  return out;
}

}  // namespace lumivane::assets

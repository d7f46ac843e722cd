/*
 * Reads BMP bytes into an Image and writes an Image back out as a bottom-up 24-bit BMP. Decoding
 * first runs ReadHeader, SizeAcceptable and FormatSupported, then reads a palette for 8 bits or
 * fewer, all through ReadHeaderAndPalette. ProbeBmp repeats these checks without touching any
 * pixels. Uncompressed files then go row by row through DecodeUncompressed and DecodeRow, calling
 * BmpRows as each row is done. RLE files go through DecodeRle and reach BmpRows only after the
 * whole stream has decoded. Every input read uses Bytes, and its accessors rely on a prior Has
 * check at any offset taken from the file.
 */
#include "engines/bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace lumivane {
namespace {

// Values of the info header's compression field; FormatSupported rejects any other value.
enum Compression : std::uint32_t {
  kBiRgb = 0,
  kBiRle8 = 1,
  kBiRle4 = 2,
  kBiBitfields = 3,
  kBiAlphaBitfields = 6,
};

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
// BITMAPINFOHEADER, its V2 and V3 extensions (RGB and RGBA masks in the header), V4 and V5.
constexpr std::array<std::uint32_t, 5> kInfoHeaderSizes = {40, 52, 56, 108, 124};

// Every read goes through here, so no offset taken from the file can escape the buffer.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Checks offset first and then compares length against size_ - offset, so offset + length is
  // never formed and cannot wrap; for size 8, Has(6, 2) is true and Has(6, 3) is false.
  bool Has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  // Little-endian reads with no bounds check of their own: the caller must already have passed Has
  // for these bytes.
  std::uint16_t U16(std::size_t at) const { return std::uint16_t(data_[at] | data_[at + 1] << 8); }
  std::uint32_t U32(std::size_t at) const {
    return std::uint32_t(data_[at]) | std::uint32_t(data_[at + 1]) << 8 |
           std::uint32_t(data_[at + 2]) << 16 | std::uint32_t(data_[at + 3]) << 24;
  }
  // Reinterprets the bits, so 0xFFFFFFFF reads as -1; ReadHeader relies on this to spot a
  // negative, top-down height.
  std::int32_t I32(std::size_t at) const { return std::int32_t(U32(at)); }
  const std::uint8_t* At(std::size_t at) const { return data_ + at; }
  std::size_t size() const { return size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// One colour channel of a 16- or 32-bit pixel, widened to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;  // largest value after shifting; 0 for an absent channel

  std::uint32_t Extract(std::uint32_t value) const {
    if (max == 0) return 0;
    std::uint32_t v = (value & mask) >> shift;
    // Rescales 0..max to 0..255 with rounding; for 555 red (max 31), v = 16 gives (4080 + 15) / 31
    // = 132 and v = 31 gives 255.
    return std::uint32_t((std::uint64_t(v) * 255 + max / 2) / max);
  }
};

// Masks must be one contiguous run of bits inside the pixel.
std::optional<Channel> MakeChannel(std::uint32_t mask, int bits_per_pixel) {
  // A zero mask is an absent channel whose Extract yields 0, not an error.
  if (mask == 0) return Channel{};
  // Rejects mask bits above the pixel width, such as 0x10000 for a 16-bit pixel.
  if (bits_per_pixel < 32 && (mask >> bits_per_pixel) != 0) return std::nullopt;
  int shift = std::countr_zero(mask);
  std::uint32_t run = mask >> shift;
  // Adding 1 to a contiguous run of ones clears it: 0b11111 & 0b100000 is 0, but 0b101 & 0b110 is
  // not, so a split mask is rejected.
  if ((run & (run + 1)) != 0) return std::nullopt;
  return Channel{mask, shift, run};
}

struct Header {
  std::uint32_t pixel_offset = 0;
  std::uint32_t header_size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows, always positive here
  bool top_down = false;
  int bpp = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colours_used = 0;
  std::size_t palette_offset = 0;
  // 3 bytes (blue, green, red) for core-header palettes and 4 for info headers; ReadPalette
  // multiplies the count by it.
  std::size_t palette_entry_size = 4;
  std::array<std::uint32_t, 3> masks = {0, 0, 0};  // red, green, blue
};

bool IsInfoHeaderSize(std::uint32_t size) {
  return std::find(kInfoHeaderSizes.begin(), kInfoHeaderSizes.end(), size) != kInfoHeaderSizes.end();
}

bool IsBitfields(std::uint32_t compression) {
  return compression == kBiBitfields || compression == kBiAlphaBitfields;
}

std::optional<Header> ReadHeader(const Bytes& in) {
  // The 14-byte file header plus the 4-byte header size must be present before anything else is
  // read.
  if (!in.Has(0, kFileHeaderSize + 4) || in.At(0)[0] != 'B' || in.At(0)[1] != 'M') return std::nullopt;
  Header h;
  h.pixel_offset = in.U32(10);
  h.header_size = in.U32(14);
  if (h.header_size != kCoreHeaderSize && !IsInfoHeaderSize(h.header_size)) return std::nullopt;
  // The whole declared header must be present, so the fixed offsets read below lie inside it.
  if (!in.Has(kFileHeaderSize, h.header_size)) return std::nullopt;

  std::size_t after_header = kFileHeaderSize + h.header_size;
  // A core header has only unsigned 16-bit sizes, no compression field and no top-down flag, so
  // compression stays kBiRgb.
  if (h.header_size == kCoreHeaderSize) {
    h.width = in.U16(18);
    h.height = in.U16(20);
    h.bpp = in.U16(24);
    h.palette_entry_size = 3;
    h.palette_offset = after_header;
    return h;
  }
  h.width = in.I32(18);
  h.height = in.I32(22);
  h.bpp = in.U16(28);
  h.compression = in.U32(30);
  h.colours_used = in.U32(46);
  if (h.height < 0) {
    h.height = -h.height;  // int64: INT32_MIN negates safely
    h.top_down = true;
  }
  std::size_t masks_at = after_header;
  std::size_t mask_bytes = 0;
  // A header of 52 bytes or more holds the masks at offset 54, so nothing sits between it and the
  // palette. A 40-byte header with bitfields is followed by 12 mask bytes, or 16 for
  // kBiAlphaBitfields, and the palette starts past them.
  if (h.header_size >= 52) {
    masks_at = 54;  // the masks live inside the longer headers
  } else if (IsBitfields(h.compression)) {
    mask_bytes = h.compression == kBiAlphaBitfields ? 16 : 12;
  }
  // Only bitfield files store masks; BI_RGB layouts come from ChannelsFor.
  if (IsBitfields(h.compression)) {
    if (!in.Has(masks_at, 12)) return std::nullopt;
    for (int i = 0; i < 3; ++i) h.masks[i] = in.U32(masks_at + 4 * std::size_t(i));
  }
  h.palette_offset = after_header + mask_bytes;
  return h;
}

bool FormatSupported(const Header& h) {
  bool core = h.header_size == kCoreHeaderSize;
  switch (h.compression) {
    case kBiRgb:
      // 16- and 32-bit BI_RGB needs an info header.
      return h.bpp == 1 || h.bpp == 4 || h.bpp == 8 || h.bpp == 24 || (!core && (h.bpp == 16 || h.bpp == 32));
    case kBiRle8:
      // Run-length files must be bottom-up, because DecodeRle places its rows from the bottom.
      return h.bpp == 8 && !h.top_down;
    case kBiRle4:
      return h.bpp == 4 && !h.top_down;
    case kBiBitfields:
    case kBiAlphaBitfields:
      return h.bpp == 16 || h.bpp == 32;
    default:
      return false;
  }
}

// Each side is capped at kMaxBmpSide first, so the product fits in int64. The pixel budget is the
// smaller of max_pixels and kMaxBmpPixels.
bool SizeAcceptable(const Header& h, std::int64_t max_pixels) {
  return h.width > 0 && h.height > 0 && h.width <= kMaxBmpSide && h.height <= kMaxBmpSide &&
         h.width * h.height <= std::min(max_pixels, kMaxBmpPixels);
}

// The palette as 0x00RRGGBB; it must lie wholly inside the file and before the pixels.
std::optional<std::vector<std::uint32_t>> ReadPalette(const Bytes& in, const Header& h) {
  // Only reached for bpp 1, 4 or 8, so capacity is 2, 16 or 256. A colours_used of 0 means full
  // capacity, and a count above capacity rejects the file.
  std::uint64_t capacity = std::uint64_t(1) << h.bpp;
  std::uint64_t count = h.colours_used == 0 ? capacity : h.colours_used;
  if (count > capacity) return std::nullopt;
  std::uint64_t bytes = count * h.palette_entry_size;
  if (!in.Has(h.palette_offset, bytes) || h.palette_offset + bytes > h.pixel_offset) return std::nullopt;
  std::vector<std::uint32_t> palette(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = in.At(h.palette_offset + i * h.palette_entry_size);
    // Entries are stored blue, green, red; the fourth byte of a 4-byte entry is ignored.
    palette[i] = std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0];
  }
  return palette;
}

// Indexes past a short palette become black rather than rejecting the file.
std::uint32_t Lookup(const std::vector<std::uint32_t>& palette, unsigned index) {
  return index < palette.size() ? palette[index] : 0;
}

// BI_RGB uses fixed layouts: 5-5-5 for 16-bit, and the low 24 bits for 32-bit, so the top byte is
// ignored. Bitfield files use their own masks, which MakeChannel may reject.
std::optional<std::array<Channel, 3>> ChannelsFor(const Header& h) {
  std::array<std::uint32_t, 3> masks = h.masks;
  if (h.compression == kBiRgb) {
    masks = h.bpp == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                        : std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
  }
  std::array<Channel, 3> channels;
  for (int i = 0; i < 3; ++i) {
    auto c = MakeChannel(masks[i], h.bpp);
    if (!c) return std::nullopt;
    channels[i] = *c;
  }
  return channels;
}

// Columns [first, first + count) of a row, which must lie within it.
void DecodeRow(const std::uint8_t* src, const Header& h, const std::vector<std::uint32_t>& palette,
               const std::array<Channel, 3>& ch, std::uint32_t* out, int first, int count) {
  const int w = count;
  switch (h.bpp) {
    case 1:
      for (int x = 0; x < w; ++x) {
        const int c = first + x;
        // The most significant bit is the leftmost pixel, so column 10 reads byte 1, bit 7 - 2 =
        // 5.
        out[x] = Lookup(palette, (src[c >> 3] >> (7 - (c & 7))) & 1);
      }
      break;
    case 4:
      for (int x = 0; x < w; ++x) {
        const int c = first + x;
        // The high nibble holds the even column and the low nibble the odd one.
        out[x] = Lookup(palette, (c & 1) ? src[c >> 1] & 15 : src[c >> 1] >> 4);
      }
      break;
    case 8:
      for (int x = 0; x < w; ++x) out[x] = Lookup(palette, src[first + x]);
      break;
    case 24: {
      src += std::size_t(first) * 3;
      int x = 0;
      if constexpr (std::endian::native == std::endian::little) {
        // Four bytes read for three: blue, green, red land where the pixel wants them and the
        // fourth (the next pixel's blue) is masked off. The last pixel is read as three bytes,
        // so nothing past the columns asked for is touched.
        for (; x + 1 < w; ++x, src += 3) {
          std::uint32_t v;
          std::memcpy(&v, src, sizeof v);
          out[x] = v & 0xFFFFFF;
        }
      }
      for (; x < w; ++x, src += 3) out[x] = std::uint32_t(src[2]) << 16 | std::uint32_t(src[1]) << 8 | src[0];
      break;
    }
    case 16:
    case 32: {
      const int step = h.bpp / 8;
      src += std::size_t(first) * std::size_t(step);
      for (int x = 0; x < w; ++x, src += step) {
        // Pixels are little-endian; a 16-bit pixel uses only its first two bytes.
        std::uint32_t v = src[0] | std::uint32_t(src[1]) << 8;
        if (step == 4) v |= std::uint32_t(src[2]) << 16 | std::uint32_t(src[3]) << 24;
        out[x] = ch[0].Extract(v) << 16 | ch[1].Extract(v) << 8 | ch[2].Extract(v);
      }
      break;
    }
  }
}

// The part [x0, x0 + part_width) x [y0, y0 + part_height) of the picture (rows from the top),
// which must lie within it.
std::optional<Image> DecodeUncompressed(const Bytes& in, const Header& h, const std::vector<std::uint32_t>& palette,
                                        int x0, int y0, int part_width, int part_height, BmpRows* rows_made) {
  std::array<Channel, 3> channels;
  if (h.bpp == 16 || h.bpp == 32) {
    auto ch = ChannelsFor(h);
    if (!ch) return std::nullopt;
    channels = *ch;
  }
  // Rows are padded to a multiple of 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12
  // bytes, and width 5 at 1 bit gives 4 bytes.
  const std::uint64_t stride = ((std::uint64_t(h.width) * std::uint64_t(h.bpp) + 31) / 32) * 4;
  // The whole pixel area must be present even when only a part is decoded, so every pointer row_at
  // returns is in range.
  if (!in.Has(h.pixel_offset, stride * std::uint64_t(h.height))) return std::nullopt;
  const int height = int(h.height);
  // Maps a row counted from the top to its place in the file, flipping it for bottom-up files.
  auto row_at = [&](int y) { return in.At(h.pixel_offset + std::size_t(h.top_down ? y : height - 1 - y) * stride); };
  // every row is decoded in full below
  Image image = Image::Unset(part_width, part_height);
  if (rows_made) {
    std::uint32_t top_left = 0;
    // Begin receives the top-left pixel of the whole picture, not of the part.
    DecodeRow(row_at(0), h, palette, channels, &top_left, 0, 1);
    rows_made->Begin(image.width, image.height, top_left);
  }
  // in the file's order, which reads it from start to end
  for (int row = 0; row < part_height; ++row) {
    // Visits rows in file order: for a bottom-up part of height 3, the order is rows 2, 1, 0.
    const int y = h.top_down ? row : part_height - 1 - row;
    DecodeRow(row_at(y0 + y), h, palette, channels, &image.at(0, y), x0, part_width);
    if (rows_made) rows_made->Row(image, y);
  }
  return image;
}

// RLE8 and RLE4. Pixels a run would put beyond the right edge are dropped; anything that would
// land above the last row, or a stream that stops before the image is complete, rejects the file.
std::optional<Image> DecodeRle(const Bytes& in, const Header& h, const std::vector<std::uint32_t>& palette) {
  // In a run-length file every pixel the stream never writes keeps the Image constructor's initial
  // value.
  const bool four = h.compression == kBiRle4;
  const int w = int(h.width);
  const int rows = int(h.height);
  Image image(w, rows);
  std::size_t p = h.pixel_offset;
  int x = 0;
  // Rows in the stream run from the bottom up, so row y is stored at image row rows - 1 - y.
  int y = 0;  // counted from the bottom row
  auto put = [&](int count, auto index_of) -> bool {
    // Any run after the last row rejects the file.
    if (y >= rows) return false;
    std::uint32_t* line = &image.at(0, rows - 1 - y);
    for (int i = 0; i < count; ++i, ++x) {
      if (x < w) line[x] = Lookup(palette, index_of(i));
    }
    // x stops at w, so later runs on the same line are dropped rather than wrapping onto the next
    // line.
    x = std::min(x, w);
    return true;
  };
  while (true) {
    // Running out of bytes is accepted only once every row has been ended; otherwise the image is
    // incomplete.
    if (!in.Has(p, 2)) return y >= rows ? std::optional<Image>(std::move(image)) : std::nullopt;
    const std::uint8_t first = in.At(p)[0];
    const std::uint8_t second = in.At(p)[1];
    p += 2;
    if (first > 0) {  // a run of one index (RLE8) or two alternating indexes (RLE4)
      // In RLE4 the two nibbles of second alternate, high first: three pixels from 0x12 give 1, 2,
      // 1.
      auto index = [&](int i) -> unsigned { return four ? ((i & 1) ? second & 15 : second >> 4) : second; };
      if (!put(first, index)) return std::nullopt;
      continue;
    }
    switch (second) {
      case 0:  // end of line
        x = 0;
        ++y;
        // y may equal rows after the last line ends; any pixel that follows then fails in put.
        if (y > rows) return std::nullopt;
        break;
      case 1:  // end of bitmap
        return image;
      case 2: {  // delta
        if (!in.Has(p, 2)) return std::nullopt;
        // A delta moves right by the first byte and up by the second, with x clamped to the width.
        x = std::min(x + in.At(p)[0], w);
        y += in.At(p)[1];
        p += 2;
        if (y > rows) return std::nullopt;
        break;
      }
      default: {  // absolute run of `second` indexes, padded to a 16-bit boundary
        const int count = second;
        // RLE4 packs two indexes per byte, and the data is padded to an even length: 3 RLE8
        // indexes take 4 bytes, and 5 RLE4 indexes take 3 bytes padded to 4.
        const std::size_t bytes = four ? (std::size_t(count) + 1) / 2 : std::size_t(count);
        const std::size_t padded = (bytes + 1) & ~std::size_t(1);
        if (!in.Has(p, padded)) return std::nullopt;
        const std::uint8_t* src = in.At(p);
        auto index = [&](int i) -> unsigned {
          return four ? ((i & 1) ? src[i >> 1] & 15 : src[i >> 1] >> 4) : src[i];
        };
        if (!put(count, index)) return std::nullopt;
        p += padded;
        break;
      }
    }
  }
}

void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = std::uint8_t(v);
  out[at + 1] = std::uint8_t(v >> 8);
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

}  // namespace

std::optional<Image> DecodeBmp(const std::uint8_t* data, std::size_t size) {
  return DecodeBmp(data, size, kMaxBmpPixels);
}

std::optional<Image> DecodeBmp(const std::uint8_t* data, std::size_t size, std::int64_t max_pixels) {
  return DecodeBmp(data, size, max_pixels, nullptr);
}

namespace {

// A file's header and palette, where its picture can be decoded from them.
struct Parsed {
  Header header;
  std::vector<std::uint32_t> palette;
};

// Shared by DecodeBmp and DecodeBmpPart: a header that passes every check plus its palette, or
// nothing.
std::optional<Parsed> ReadHeaderAndPalette(const Bytes& in, std::int64_t max_pixels) {
  auto header = ReadHeader(in);
  if (!header || !SizeAcceptable(*header, max_pixels) || !FormatSupported(*header)) return std::nullopt;
  const Header& h = *header;
  // Pixels may not start before palette_offset and must start inside the file; ReadPalette also
  // checks that the palette ends before pixel_offset.
  if (h.pixel_offset < h.palette_offset || h.pixel_offset >= in.size()) return std::nullopt;
  Parsed parsed{h, {}};
  // Only indexed formats carry a palette; 16-, 24- and 32-bit files leave it empty.
  if (h.bpp <= 8) {
    auto p = ReadPalette(in, h);
    if (!p) return std::nullopt;
    parsed.palette = std::move(*p);
  }
  return parsed;
}

}  // namespace

std::optional<Image> DecodeBmp(const std::uint8_t* data, std::size_t size, std::int64_t max_pixels,
                               BmpRows* rows_made) {
  if (data == nullptr) return std::nullopt;
  const Bytes in(data, size);
  const auto parsed = ReadHeaderAndPalette(in, max_pixels);
  if (!parsed) return std::nullopt;
  const Header& h = parsed->header;
  const std::vector<std::uint32_t>& palette = parsed->palette;
  if (h.compression == kBiRle8 || h.compression == kBiRle4) {
    // Rows of a run-length stream are done only once it ends: handed over after it.
    auto image = DecodeRle(in, h, palette);
    // The image is complete before any row is reported, so Begin and Row are called only for a
    // stream that decoded, in order from the top.
    if (image && rows_made && !image->empty()) {
      rows_made->Begin(image->width, image->height, image->at(0, 0));
      for (int y = 0; y < image->height; ++y) rows_made->Row(*image, y);
    }
    return image;
  }
  return DecodeUncompressed(in, h, palette, 0, 0, int(h.width), int(h.height), rows_made);
}

std::optional<Image> DecodeBmpPart(const std::uint8_t* data, std::size_t size, int x, int y, int width, int height,
                                   BmpRows* rows_made) {
  if (data == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0) return std::nullopt;
  const Bytes in(data, size);
  const auto parsed = ReadHeaderAndPalette(in, kMaxBmpPixels);
  if (!parsed) return std::nullopt;
  const Header& h = parsed->header;
  // Run-length files cannot be decoded in part.
  if (h.compression == kBiRle8 || h.compression == kBiRle4) return std::nullopt;
  // The sums are taken in int64 so that x + width cannot overflow int.
  if (std::int64_t(x) + width > h.width || std::int64_t(y) + height > h.height) return std::nullopt;
  return DecodeUncompressed(in, h, parsed->palette, x, y, width, height, rows_made);
}

std::optional<BmpSize> ProbeBmp(const std::uint8_t* data, std::size_t available, std::uint64_t size) {
  if (data == nullptr) return std::nullopt;
  // Limits reads to bytes that are both available and inside the stated file size.
  Bytes in(data, std::min<std::uint64_t>(available, size));
  auto header = ReadHeader(in);
  if (!header || !SizeAcceptable(*header, kMaxBmpPixels) || !FormatSupported(*header)) return std::nullopt;
  const Header& h = *header;
  // pixel_offset is compared with the full file size, since only the first bytes of the file are
  // at hand.
  if (h.pixel_offset < h.palette_offset || h.pixel_offset >= size) return std::nullopt;
  if (h.bpp <= 8 && !ReadPalette(in, h)) return std::nullopt;
  BmpSize found{int(h.width), int(h.height), false};
  // Only a run-length stream must be followed to its end to know that it is whole.
  if (h.compression == kBiRle8 || h.compression == kBiRle4) return found;
  if ((h.bpp == 16 || h.bpp == 32) && !ChannelsFor(h)) return std::nullopt;
  const std::uint64_t stride = ((std::uint64_t(h.width) * std::uint64_t(h.bpp) + 31) / 32) * 4;
  // pixel_offset < size was checked above, so the subtraction cannot wrap. This is the same
  // pixel-area check as the Has in DecodeUncompressed.
  if (stride * std::uint64_t(h.height) > size - h.pixel_offset) return std::nullopt;
  found.certain = true;
  return found;
}

std::vector<std::uint8_t> EncodeBmp24(const Image& image) {
  // Also empty when pixels holds fewer than width * height values.
  if (image.empty() || image.pixels.size() < std::size_t(image.width) * std::size_t(image.height)) return {};
  // Rows are padded to 4 bytes: width 5 gives (15 + 3) & ~3 = 16 bytes.
  const std::size_t stride = (std::size_t(image.width) * 3 + 3) & ~std::size_t(3);
  const std::size_t offset = kFileHeaderSize + 40;
  const std::size_t total = offset + stride * std::size_t(image.height);
  // Zero-filled, so the reserved bytes, the compression field at 30 (BI_RGB) and the row padding
  // stay 0.
  std::vector<std::uint8_t> out(total, 0);
  out[0] = 'B';
  out[1] = 'M';
  PutU32(out, 2, std::uint32_t(total));
  PutU32(out, 10, std::uint32_t(offset));
  PutU32(out, 14, 40);
  PutU32(out, 18, std::uint32_t(image.width));
  PutU32(out, 22, std::uint32_t(image.height));
  PutU16(out, 26, 1);
  PutU16(out, 28, 24);
  PutU32(out, 34, std::uint32_t(stride * std::size_t(image.height)));
  PutU32(out, 38, 2835);  // 72 dpi
  PutU32(out, 42, 2835);
  for (int y = 0; y < image.height; ++y) {
    // A positive height means bottom-up rows, so the image's top row is written last in the file.
    std::uint8_t* row = &out[offset + std::size_t(image.height - 1 - y) * stride];
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t p = image.at(x, y);
      row[3 * x] = std::uint8_t(p);
      row[3 * x + 1] = std::uint8_t(p >> 8);
      row[3 * x + 2] = std::uint8_t(p >> 16);
    }
  }
  return out;
}

}  // namespace lumivane

/*
 * Tests of the BMP decoder, the header probe, the 24-bit BMP and PNG encoders, and the CRC-32 and
 * Adler-32 checksums. Good files come from BmpLayout descriptions built by the sample helpers and
 * are compared pixel by pixel with their expected images. Bad files are made by damaging a valid
 * base layout one field at a time, so each rejection is down to that one field. PNG output is read
 * back by a chunk reader and a stored-block inflater defined here, which check every chunk CRC and
 * the Adler-32 trailer, so the encoder is judged without any other PNG library.
 */
#include "engines/bmp.h"

#include <gtest/gtest.h>

#include "support/bmp_samples.h"

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace lumivane {
namespace {

using namespace bmp_samples;

// The size ASSERTs stop the helper before the pixel loop could index past either image; pixel
// mismatches use EXPECT so every differing pixel is reported with its coordinates.
void ExpectSameImage(const std::optional<Image>& got, const Image& want) {
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->width, want.width);
  ASSERT_EQ(got->height, want.height);
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      EXPECT_EQ(got->at(x, y), want.at(x, y)) << "pixel " << x << "," << y;
}

TEST(DecodeBmp, DecodesEveryVariant) {
  for (const auto& c : DecodeCases()) {
    // Names the case in any failure raised while decoding it.
    SCOPED_TRACE(c.name);
    ExpectSameImage(DecodeBmp(Build(c.layout)), c.expected);
  }
}

TEST(DecodeBmp, RejectsEveryTruncation) {
  for (const auto& c : DecodeCases()) {
    const auto file = Build(c.layout);
    // Every proper prefix, from 0 bytes to one short of the whole file, must decode to nothing: a
    // file that ends early yields no partial image.
    for (std::size_t len = 0; len < file.size(); ++len) {
      EXPECT_FALSE(DecodeBmp(file.data(), len).has_value()) << c.name << " cut to " << len;
    }
  }
}

// A 3 x 2 picture whose palette is padded to the full 256 entries, so it is valid as built and
// only the damage applied later is wrong.
BmpLayout Valid8Bit() {
  BmpLayout s;
  s.bpp = 8, s.width = 3, s.height = 2, s.palette = kPalette4;
  s.palette.resize(256);
  s.pixels = Pack(kIndexes, 8, false);
  return s;
}

BmpLayout ValidRle8() {
  BmpLayout s;
  s.bpp = 8, s.compression = 1, s.width = 2, s.height = 2, s.palette = kPalette4, s.colours_used = 4;
  // RLE8 pairs: (2, 1) is two pixels of index 1, (0, 0) ends the line, (2, 2) is two pixels of
  // index 2, and (0, 1) ends the bitmap.
  s.pixels = {2, 1, 0, 0, 2, 2, 0, 1};
  return s;
}

TEST(DecodeBmp, RejectsBadFiles) {
  struct Case {
    std::string name;
    BmpLayout base;
    std::function<void(BmpLayout&)> damage;
  };
  const std::vector<Case> cases = {
      {"zero width", Valid8Bit(), [](BmpLayout& s) { s.width = 0; }},
      {"zero height", Valid8Bit(), [](BmpLayout& s) { s.height = 0; }},
      {"negative width", Valid8Bit(), [](BmpLayout& s) { s.width = -3; }},
      {"width past the side limit", Valid8Bit(), [](BmpLayout& s) { s.width = kMaxBmpSide + 1; }},
      {"top-down height past the limit", Valid8Bit(), [](BmpLayout& s) { s.height = -(kMaxBmpSide + 1); }},
      {"most negative height", Valid8Bit(), [](BmpLayout& s) { s.height = INT32_MIN; }},
      {"too many pixels", Valid8Bit(), [](BmpLayout& s) { s.width = 10000, s.height = 10000; }},
      {"width far past the limit", Valid8Bit(), [](BmpLayout& s) { s.bpp = 32, s.width = INT32_MAX, s.height = 1; }},
      {"pixels beyond the file", Valid8Bit(), [](BmpLayout& s) { s.stated_offset = 1 << 30; }},
      {"pixels inside the header", Valid8Bit(), [](BmpLayout& s) { s.pixel_offset = 20; }},
      {"pixels over the palette", Valid8Bit(), [](BmpLayout& s) { s.pixel_offset = 54 + 100; }},
      {"palette count huge", Valid8Bit(), [](BmpLayout& s) { s.colours_used = 0x40000000; }},
      {"palette count above 2^bpp", Valid8Bit(), [](BmpLayout& s) { s.colours_used = 257; }},
      {"palette shorter than declared", Valid8Bit(), [](BmpLayout& s) { s.palette.resize(16); }},
      {"2 bits per pixel", Valid8Bit(), [](BmpLayout& s) { s.bpp = 2; }},
      {"jpeg compression", Valid8Bit(), [](BmpLayout& s) { s.compression = 4; }},
      {"rle8 on 24 bits", Valid8Bit(), [](BmpLayout& s) { s.compression = 1, s.bpp = 24; }},
      {"unknown header size", Valid8Bit(), [](BmpLayout& s) { s.header_size = 64; }},
      {"16-bit core header", Valid8Bit(), [](BmpLayout& s) { s.header_size = 12, s.bpp = 16, s.palette.clear(); }},
      {"scattered mask", Valid8Bit(),
       [](BmpLayout& s) {
         // The red mask 0xF0F0 has a gap in its bits; the decoder refuses masks that are not one
         // contiguous run.
         s.bpp = 16, s.compression = 3, s.palette.clear(), s.masks = {0xF0F0, 0x0F00, 0x000F};
         s.pixels.assign(16, 0);
       }},
      {"mask wider than the pixel", Valid8Bit(),
       [](BmpLayout& s) {
         // These masks reach bit 23, past the 16 bits each pixel has.
         s.bpp = 16, s.compression = 3, s.palette.clear(), s.masks = {0xFF0000, 0xFF00, 0xFF};
         s.pixels.assign(16, 0);
       }},
      {"rle top-down", ValidRle8(), [](BmpLayout& s) { s.height = -2; }},
      {"rle run above the last row", ValidRle8(), [](BmpLayout& s) { s.pixels = {2, 1, 0, 0, 2, 1, 0, 0, 2, 1, 0, 1}; }},
      {"rle delta above the image", ValidRle8(), [](BmpLayout& s) { s.pixels = {0, 2, 0, 3, 0, 1}; }},
      {"rle end of lines past the top", ValidRle8(), [](BmpLayout& s) { s.pixels = {0, 0, 0, 0, 0, 0, 0, 1}; }},
      {"rle absolute run cut short", ValidRle8(), [](BmpLayout& s) { s.pixels = {0, 200, 1, 2, 3}; }},
      {"rle without an end", ValidRle8(), [](BmpLayout& s) { s.pixels = {2, 1, 0, 0, 2, 2}; }},
  };
  for (const auto& c : cases) {
    BmpLayout s = c.base;
    c.damage(s);
    const auto file = Build(s);
    EXPECT_FALSE(DecodeBmp(file).has_value()) << c.name;
    // the header alone refuses it too, but for run-length streams, which only decoding can judge
    const auto probed = ProbeBmp(file.data(), file.size(), file.size());
    EXPECT_TRUE(!probed || !probed->certain) << c.name;
  }
  // The signature reads 'BA' instead of 'BM', with the rest of the header plausible.
  const std::vector<std::uint8_t> not_bmp = {'B', 'A', 40, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
  EXPECT_FALSE(DecodeBmp(not_bmp).has_value());
  // A null pointer with a non-zero length is refused outright.
  EXPECT_FALSE(DecodeBmp(nullptr, 100).has_value());
  // the valid bases themselves decode, so each rejection above is down to its damage
  EXPECT_TRUE(DecodeBmp(Build(Valid8Bit())).has_value());
  EXPECT_TRUE(DecodeBmp(Build(ValidRle8())).has_value());
}

// From a file's first bytes and its size, the probe tells what decoding it would give: the size
// of every variant (run-length ones marked uncertain), and nothing for a file cut short.
TEST(ProbeBmp, AgreesWithTheDecoder) {
  for (const auto& c : DecodeCases()) {
    const auto file = Build(c.layout);
    const auto probed = ProbeBmp(file.data(), file.size(), file.size());
    ASSERT_TRUE(probed.has_value()) << c.name;
    EXPECT_EQ(probed->width, c.expected.width) << c.name;
    EXPECT_EQ(probed->height, c.expected.height) << c.name;
    // Only compressions 1 and 2, the run-length ones, are uncertain, since their real extent shows
    // only while decoding.
    EXPECT_EQ(probed->certain, c.layout.compression != 1 && c.layout.compression != 2) << c.name;
    for (std::size_t len = 0; len < file.size(); ++len) {
      const auto cut = ProbeBmp(file.data(), len, len);
      // A cut file may still get an uncertain guess from its header, never a certain one.
      EXPECT_TRUE(!cut || !cut->certain) << c.name << " cut to " << len;
    }
  }
  // a large file: its first bytes are enough, and its size decides
  const auto big = EncodeBmp24(Image(300, 200, 0x123456));
  // The file is larger than the probe's window, so the probe sees only its head.
  ASSERT_GT(big.size(), kBmpProbeBytes);
  const auto head = ProbeBmp(big.data(), kBmpProbeBytes, big.size());
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(head->width, 300);
  EXPECT_EQ(head->height, 200);
  EXPECT_TRUE(head->certain);
  // A file one byte shorter than its header's pixel data needs is refused even though the head
  // itself is intact.
  EXPECT_FALSE(ProbeBmp(big.data(), kBmpProbeBytes, big.size() - 1).has_value());
  EXPECT_FALSE(ProbeBmp(nullptr, 0, 100).has_value());
}

TEST(DecodeBmp, AcceptsTheLargestAllowedSide) {
  // 16384 x 1 at 1 bit: legal, tiny file
  BmpLayout s;
  s.bpp = 1, s.width = kMaxBmpSide, s.height = 1, s.palette = {0x000000, 0xFFFFFF};
  // 16384 / 8 = 2048 bytes of 0xFF set every pixel to palette index 1, white, so the last pixel
  // reads 0xFFFFFF.
  s.pixels.assign(kMaxBmpSide / 8, 0xFF);
  auto img = DecodeBmp(Build(s));
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, kMaxBmpSide);
  EXPECT_EQ(img->at(kMaxBmpSide - 1, 0), 0xFFFFFFu);
}

TEST(DecodeBmp, ASmallerPixelBudgetRefusesOnlyLargerPictures) {
  // A 64 x 1 RLE picture of a handful of bytes: refused under a budget of 63 pixels, decoded at 64.
  BmpLayout s = ValidRle8();
  // One run of 64 pixels of index 1, then (0, 1) to end the bitmap: a 64-pixel picture from four
  // bytes.
  s.width = 64, s.height = 1, s.pixels = {64, 1, 0, 1};
  ASSERT_TRUE(DecodeBmp(Build(s)).has_value());
  const auto file = Build(s);
  // The third argument is the pixel budget; 63 is one below the picture's 64 pixels.
  EXPECT_FALSE(DecodeBmp(file.data(), file.size(), 63).has_value());
  auto img = DecodeBmp(file.data(), file.size(), 64);
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, 64);
  // a budget above the decoder's own limit does not lift that limit
  s.width = kMaxBmpSide, s.height = kMaxBmpSide, s.pixels = {0, 1};
  const auto huge = Build(s);
  EXPECT_FALSE(DecodeBmp(huge.data(), huge.size(), kMaxBmpPixels * 8).has_value());
}

TEST(EncodeBmp24, RoundTripsThroughTheDecoder) {
  // At 3 bytes per pixel these widths give rows of 3, 6, 9 and 15 bytes, padded to 4, 8, 12 and
  // 16; width 5 makes 54 + 16 * 3 = 102 bytes.
  for (int w : {1, 2, 3, 5}) {
    Image img(w, 3);
    // The multiplier changes all three channels from one pixel to the next, and the mask keeps the
    // top byte 0 as the decoder returns it.
    for (std::size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = std::uint32_t(i * 0x10305 + 0x0A0B0C) & 0xFFFFFF;
    const auto bytes = EncodeBmp24(img);
    EXPECT_EQ(bytes.size(), 54 + std::size_t((3 * w + 3) / 4 * 4) * 3) << "rows padded to 4 bytes";
    ExpectSameImage(DecodeBmp(bytes), img);
  }
  // An empty image encodes to no bytes at all.
  EXPECT_TRUE(EncodeBmp24(Image()).empty());
}

// ---- PNG: read our own output back with an independent stored-block inflater ----

std::uint32_t BigEndian(const std::vector<std::uint8_t>& b, std::size_t at) {
  // PNG stores chunk lengths and CRCs most significant byte first.
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

struct Chunk {
  std::string type;
  std::vector<std::uint8_t> body;
};

std::vector<Chunk> ReadChunks(const std::vector<std::uint8_t>& png) {
  std::vector<Chunk> chunks;
  // Starts past the 8-byte signature; each chunk is a 4-byte length, 4-byte type, body and 4-byte
  // CRC, hence 12 bytes beyond the body.
  std::size_t p = 8;
  while (p + 12 <= png.size()) {
    const std::uint32_t len = BigEndian(png, p);
    Chunk c;
    c.type.assign(png.begin() + std::ptrdiff_t(p + 4), png.begin() + std::ptrdiff_t(p + 8));
    c.body.assign(png.begin() + std::ptrdiff_t(p + 8), png.begin() + std::ptrdiff_t(p + 8 + len));
    // The CRC covers the type and the body: len + 4 bytes from p + 4.
    EXPECT_EQ(BigEndian(png, p + 8 + len), Crc32(&png[p + 4], len + 4)) << c.type;
    chunks.push_back(std::move(c));
    p += 12 + len;
  }
  // The chunks must end exactly at the end of the file, with no trailing bytes.
  EXPECT_EQ(p, png.size());
  return chunks;
}

std::vector<std::uint8_t> InflateStored(const std::vector<std::uint8_t>& z) {
  std::vector<std::uint8_t> out;
  // A zlib header's two bytes, read as a big-endian number, are a multiple of 31.
  EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0);
  std::size_t p = 2;
  bool last = false;
  while (!last) {
    // The low bit marks the last block; the remaining bits must be 0, which means a stored block
    // with no padding bits.
    last = z[p] & 1;
    EXPECT_EQ(z[p] >> 1, 0) << "stored block";
    const std::size_t len = z[p + 1] | z[p + 2] << 8;
    // A stored block's length is little-endian and followed by its ones' complement.
    EXPECT_EQ(len ^ 0xFFFF, std::size_t(z[p + 3] | z[p + 4] << 8));
    out.insert(out.end(), z.begin() + std::ptrdiff_t(p + 5), z.begin() + std::ptrdiff_t(p + 5 + len));
    p += 5 + len;
  }
  // The trailer is the Adler-32 of the inflated bytes, big-endian, and ends the stream.
  EXPECT_EQ(BigEndian(z, p), Adler32(out.data(), out.size()));
  EXPECT_EQ(p + 4, z.size());
  return out;
}

TEST(Checksums, MatchKnownValues) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  const std::string iend = "IEND";
  EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(iend.data()), iend.size()), 0xAE426082u);
  const std::string wiki = "Wikipedia";
  EXPECT_EQ(Adler32(reinterpret_cast<const std::uint8_t*>(wiki.data()), wiki.size()), 0x11E60398u);
  // long input: the modulo must be applied before the sums overflow
  std::vector<std::uint8_t> ones(100000, 0xFF);
  std::uint32_t a = 1, b = 0;
  for (auto v : ones) a = (a + v) % 65521, b = (b + a) % 65521;
  EXPECT_EQ(Adler32(ones.data(), ones.size()), b << 16 | a);
}

TEST(EncodePng, WritesAReadableRgbImage) {
  // 200 x 120 makes 120 * (1 + 600) = 72120 raw bytes, more than one stored block's 65535, so the
  // inflater must join several blocks.
  for (auto [w, h] : {std::pair{3, 2}, std::pair{200, 120}}) {  // the second needs several blocks
    Image img(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.at(x, y) = std::uint32_t(x * 7 << 16 | y * 3 << 8 | (x + y)) & 0xFFFFFF;
    const auto png = EncodePng(img);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    const auto chunks = ReadChunks(png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(BigEndian(chunks[0].body, 0), std::uint32_t(w));
    EXPECT_EQ(BigEndian(chunks[0].body, 4), std::uint32_t(h));
    EXPECT_EQ(chunks[0].body[8], 8);  // bit depth
    EXPECT_EQ(chunks[0].body[9], 2);  // truecolour
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    const auto raw = InflateStored(chunks[1].body);
    // Each row is one filter byte followed by 3 bytes per pixel in red, green, blue order.
    ASSERT_EQ(raw.size(), std::size_t(h) * (1 + 3 * std::size_t(w)));
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* row = &raw[std::size_t(y) * (1 + 3 * std::size_t(w))];
      // Filter 0 means the row is stored as is.
      EXPECT_EQ(row[0], 0);
      for (int x = 0; x < w; ++x) {
        const std::uint32_t p = std::uint32_t(row[1 + 3 * x]) << 16 | row[2 + 3 * x] << 8 | row[3 + 3 * x];
        ASSERT_EQ(p, img.at(x, y)) << x << "," << y;
      }
    }
  }
  // An empty image gives no PNG, not even a signature.
  EXPECT_TRUE(EncodePng(Image()).empty());
}

}  // namespace
}  // namespace lumivane

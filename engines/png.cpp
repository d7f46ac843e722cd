/*
 * Encodes an image as an uncompressed PNG. Each pixel's low three bytes become an 8-bit RGB
 * sample, and each row starts with filter byte 0. The rows go into a zlib stream of stored blocks,
 * carried in one IDAT chunk between IHDR and IEND. AppendChunk frames each chunk with its length
 * and CRC, and StoredZlib ends its stream with the Adler-32 of the raw rows. Crc32 and Adler32
 * take a previous result, so a checksum can be carried over several calls.
 */
#include "engines/png.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lumivane {
namespace {

// The byte-at-a-time table that Crc32 indexes, built at compile time with eight shift-and-xor
// steps per byte value.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// A stored deflate block holds at most this many bytes.
constexpr std::size_t kStoredBlockMax = 65535;

void AppendU32Be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void AppendChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& body) {
  AppendU32Be(out, std::uint32_t(body.size()));
  // The CRC covers the type and body but not the length, so it starts where the type is written.
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), body.begin(), body.end());
  AppendU32Be(out, Crc32(out.data() + type_at, out.size() - type_at));
}

// The zlib stream of `raw` in stored blocks.
std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> z;
  // Each stored block adds 5 header bytes. The 16 extra bytes cover the zlib header, the Adler-32
  // and a last partial block.
  z.reserve(raw.size() + raw.size() / kStoredBlockMax * 5 + 16);
  z.push_back(0x78);  // deflate, 32 KiB window
  z.push_back(0x01);  // no preset dictionary, fastest; (0x7801 % 31 == 0)
  std::size_t pos = 0;
  // A do-while loop, so empty input still gets one final block of length 0.
  do {
    const std::size_t len = std::min(kStoredBlockMax, raw.size() - pos);
    const bool last = pos + len == raw.size();
    // 1 marks the final block and 0 any other block; both give block type stored, whose lengths
    // begin at the next byte boundary.
    z.push_back(last ? 1 : 0);
    z.push_back(std::uint8_t(len));
    z.push_back(std::uint8_t(len >> 8));
    // The length is little-endian and is followed by its ones' complement.
    z.push_back(std::uint8_t(~len));
    z.push_back(std::uint8_t(~len >> 8));
    z.insert(z.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + len));
    pos += len;
  } while (pos < raw.size());
  AppendU32Be(z, Adler32(raw.data(), raw.size()));
  return z;
}

}  // namespace

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  // Inverting on the way in and out lets a previous result be passed back in to continue the
  // checksum.
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t Adler32(const std::uint8_t* data, std::size_t size, std::uint32_t adler) {
  constexpr std::uint32_t kMod = 65521;
  // Both 16-bit sums are unpacked from a previous result, so a call can continue one.
  std::uint32_t a = adler & 0xFFFF;
  std::uint32_t b = adler >> 16;
  while (size > 0) {
    // 5552 is the longest run before b can overflow 32 bits.
    std::size_t n = std::min<std::size_t>(size, 5552);
    size -= n;
    while (n-- > 0) {
      a += *data++;
      b += a;
    }
    // Reducing once per run, not per byte, is enough while runs stay at 5552 bytes or fewer.
    a %= kMod;
    b %= kMod;
  }
  return b << 16 | a;
}

std::vector<std::uint8_t> EncodePng(const Image& image) {
  if (image.empty() || image.pixels.size() < std::size_t(image.width) * std::size_t(image.height)) return {};
  std::vector<std::uint8_t> raw;
  // Each row holds one filter byte plus three bytes per pixel.
  raw.reserve(std::size_t(image.height) * (1 + 3 * std::size_t(image.width)));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < image.width; ++x) {
      // The top byte is not written. Bits 16 to 23 become the pixel's first sample, which in a
      // truecolour PNG is red.
      std::uint32_t p = image.at(x, y);
      raw.push_back(std::uint8_t(p >> 16));
      raw.push_back(std::uint8_t(p >> 8));
      raw.push_back(std::uint8_t(p));
    }
  }
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  AppendU32Be(ihdr, std::uint32_t(image.width));
  AppendU32Be(ihdr, std::uint32_t(image.height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, truecolour, deflate, no filter set, no interlace
  AppendChunk(out, "IHDR", ihdr);
  AppendChunk(out, "IDAT", StoredZlib(raw));
  AppendChunk(out, "IEND", {});
  return out;
}

}  // namespace lumivane

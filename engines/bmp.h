// Bitmap files in and out: a defensive BMP decoder for the common variants and a 24-bit writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engines/image.h"
#include "engines/png.h"  // EncodePng, for callers that save frames

namespace lumivane {

// Limits on what DecodeBmp accepts, so that a hostile header cannot ask for gigabytes.
inline constexpr int kMaxBmpSide = 16384;
inline constexpr std::int64_t kMaxBmpPixels = std::int64_t(64) * 1024 * 1024;

// Decodes BITMAPCOREHEADER and BITMAPINFOHEADER/V2/V3/V4/V5 files: 1/4/8-bit palettised, 8-bit and
// 4-bit RLE, 16-bit (555 or BI_BITFIELDS), 24-bit and 32-bit (BI_RGB or BI_BITFIELDS), bottom-up
// and top-down. Alpha is dropped. Anything else, and any file that is truncated or inconsistent,
// gives nothing. Palette indexes beyond the palette, and RLE pixels the stream skips, are black.
std::optional<Image> DecodeBmp(const std::uint8_t* data, std::size_t size);
// The same with a smaller pixel budget. A few bytes of RLE may describe the largest picture the
// limits allow, so a caller that decodes untrusted bytes in bulk (a fuzzer) can bound the work.
std::optional<Image> DecodeBmp(const std::uint8_t* data, std::size_t size, std::int64_t max_pixels);
// What a caller does with each row of the picture as soon as it is decoded, while its pixels
// are still in the processor's cache. Begin comes first, with the top-left pixel (0x00RRGGBB);
// then every row once, in the file's order (a bottom-up file from the bottom row); a run-length
// file's rows come top to bottom once its stream has ended. A file that turns out bad after
// Begin still gives nothing.
class BmpRows {
 public:
  virtual ~BmpRows() = default;
  virtual void Begin(int width, int height, std::uint32_t top_left) = 0;
  // Row y (0 at the top) of `image` is decoded; the callee may change its pixels.
  virtual void Row(Image& image, int y) = 0;
};
std::optional<Image> DecodeBmp(const std::uint8_t* data, std::size_t size, std::int64_t max_pixels,
                               BmpRows* rows_made);
// Only the part [x, x + width) x [y, y + height) of an uncompressed file's picture (rows counted
// from the top), exactly as DecodeBmp decodes those pixels, handed to `rows_made` likewise, with
// the top-left pixel of the whole picture. Nothing for a run-length file (whose rows are known
// only by decoding all of them), a part that is not inside the picture, or what DecodeBmp would
// reject.
std::optional<Image> DecodeBmpPart(const std::uint8_t* data, std::size_t size, int x, int y, int width, int height,
                                   BmpRows* rows_made);
inline std::optional<Image> DecodeBmp(const std::vector<std::uint8_t>& bytes) {
  return DecodeBmp(bytes.data(), bytes.size());
}

// The size DecodeBmp would give, read from the header without decoding the pixels; nothing when
// DecodeBmp would give nothing. `data` holds the first `available` bytes of a file of `size`
// bytes; its headers and palette always lie within the first kBmpProbeBytes. `certain` is false
// for run-length files, whose stream must be decoded to know that it is whole.
struct BmpSize {
  int width = 0;
  int height = 0;
  bool certain = false;
};
inline constexpr std::size_t kBmpProbeBytes = 2048;
std::optional<BmpSize> ProbeBmp(const std::uint8_t* data, std::size_t available, std::uint64_t size);

// A bottom-up 24-bit BI_RGB file with a BITMAPINFOHEADER; empty for an empty image.
std::vector<std::uint8_t> EncodeBmp24(const Image& image);

}  // namespace lumivane

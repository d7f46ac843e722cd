// What the portable engines need from their host: a millisecond clock, file bytes,
// somewhere to put a finished picture, and a way to draw text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engines/image.h"

namespace lumivane {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds, wrapping at 2^32 like the system tick count.
  virtual std::uint32_t NowMs() = 0;
};

class FileSource {
 public:
  virtual ~FileSource() = default;
  // The whole file, or nothing when it cannot be read. Paths are UTF-8.
  virtual std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) = 0;
};

// Reads with the C library; hosts whose file names are not UTF-8 bytes supply their own.
class StdFileSource : public FileSource {
 public:
  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) override;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Called by Flip with the finished back buffer; valid only during the call.
  virtual void Present(const Image& picture) = 0;
};

class TextRasterizer {
 public:
  virtual ~TextRasterizer() = default;
  virtual void SelectFont(const std::string& face, int32_t size, int32_t weight_code, bool bold,
                          bool italic, bool underline) = 0;
  // Draws UTF-8 text with its top-left corner at (x, y) in `pixel` (0x00RRGGBB, the Image
  // format, not the show's Rgb), on a transparent background, clipped to the target.
  virtual void RenderText(Image& target, const std::string& text, int32_t x, int32_t y,
                          std::uint32_t pixel) = 0;
};

}  // namespace lumivane

// What the portable engines need from their host: a millisecond clock, file bytes,
// somewhere to put a finished picture, and a way to draw text.
#pragma once

#include <cstdint>
#include <memory>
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

// A whole file's bytes, read once where they lie: copied into memory, or the file mapped into it.
class FileBytes {
 public:
  virtual ~FileBytes() = default;
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 protected:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Bytes read into memory (FileSource::ReadAll's).
class CopiedFileBytes final : public FileBytes {
 public:
  explicit CopiedFileBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    data_ = bytes_.data();
    size_ = bytes_.size();
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

class FileSource {
 public:
  virtual ~FileSource() = default;
  // The whole file, or nothing when it cannot be read. Paths are UTF-8.
  virtual std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) = 0;
  // The whole file, for reading once (a picture decoded); null when it cannot be read. Sources
  // that can map a file into memory should where that costs less than copying it: a large
  // picture is then decoded straight from the system's file cache.
  virtual std::unique_ptr<const FileBytes> MapOrRead(const std::string& path) {
    auto bytes = ReadAll(path);
    if (!bytes) return nullptr;
    return std::make_unique<CopiedFileBytes>(std::move(*bytes));
  }
  // Whether `path` names a readable file. Asked before reading pictures that may or may not be
  // there; sources that can tell without reading the whole file should say so cheaply.
  virtual bool Exists(const std::string& path) { return ReadAll(path).has_value(); }
  // The first `most` bytes of the file (all of a shorter one), its whole size in `size`; nothing
  // when it cannot be read. Asked for a header; sources that can read part of a file should.
  virtual std::optional<std::vector<std::uint8_t>> ReadStart(const std::string& path, std::size_t most,
                                                             std::uint64_t& size) {
    auto bytes = ReadAll(path);
    if (!bytes) return bytes;
    size = bytes->size();
    if (bytes->size() > most) bytes->resize(most);
    return bytes;
  }
};

// Reads with the C library; hosts whose file names are not UTF-8 bytes supply their own.
class StdFileSource : public FileSource {
 public:
  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) override;
  bool Exists(const std::string& path) override;
  std::optional<std::vector<std::uint8_t>> ReadStart(const std::string& path, std::size_t most,
                                                     std::uint64_t& size) override;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Called by Flip with the finished picture at the output's own pixel size; valid only during the call.
  // `changed`: the rectangles of the picture (output pixels, inside it, not overlapping) that differ
  // from the picture presented before; the whole picture after OpenDisplay, SetOutputSize or Invalidate.
  virtual void Present(const Image& picture, const std::vector<PixelRect>& changed) = 0;
};

class TextRasterizer {
 public:
  virtual ~TextRasterizer() = default;
  // `scale` is how many target pixels one of the show's pixels covers: the glyphs are made at
  // `size` times that, so that enlarged text is drawn sharp rather than enlarged as a picture.
  virtual void SelectFont(const std::string& face, int32_t size, int32_t weight_code, bool bold,
                          bool italic, bool underline, double scale) = 0;
  // Draws UTF-8 text with its top-left corner at (x, y) in `pixel` (0x00RRGGBB, the Image
  // format, not the show's Rgb), on a transparent background, touching only the pixels inside
  // both the target and `clip`.
  virtual void RenderText(Image& target, const std::string& text, int32_t x, int32_t y,
                          std::uint32_t pixel, const PixelRect& clip) = 0;
  // A rectangle holding every pixel RenderText(…, text, x, y, …) may touch in the selected font;
  // empty when it draws nothing.
  virtual PixelRect TextExtent(const std::string& text, int32_t x, int32_t y) = 0;
};

}  // namespace lumivane

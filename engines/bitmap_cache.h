// The decoded bitmaps behind sprite frames, shared by every frame that names the same file and
// colour key, and the scaled sizes made from them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engines/display_engine.h"
#include "engines/picture.h"
#include "engines/services.h"

namespace lumivane {

// The show's r + 256 g + 65536 b as an Image pixel, 0x00RRGGBB.
std::uint32_t PixelFromRgb(Rgb colour);

// One decoded file under one colour key. Its pixels never change once made, so a display list
// may hold it to tell whether two frames draw the same.
struct Bitmap {
  struct Scaled {
    int width = 0;
    int height = 0;
    std::uint64_t last_use = 0;
    Picture picture;
  };
  Picture natural;
  // levels[k] is the natural picture halved k + 1 times, made when a size first needs it
  std::vector<Picture> levels;
  std::vector<Scaled> scaled;

  // The smallest of the natural picture and its halvings that is still at least twice width x
  // height, so that shrinking costs in proportion to the size drawn. Shrinking from a level
  // smaller than that would blur: its pixels' edges fall where the original's boxes do not.
  const Picture& SourceFor(std::int64_t width, std::int64_t height);
};

class BitmapCache {
 public:
  // Scaled pictures up to this many pixels are kept for reuse; larger drawn sizes are scaled
  // afresh each draw, and then only their visible part.
  static constexpr std::int64_t kMaxCachedScaledPixels = 1 << 20;

  explicit BitmapCache(FileSource& files) : files_(files) {}

  // The bitmap of `path` under `key` (a ColourKey, an RGB value >= 0, or any other negative value
  // for none), decoded on first use. A file that cannot be read or decoded gives an empty bitmap;
  // one that cannot be read is not kept, since it may be readable next time.
  std::shared_ptr<Bitmap> Acquire(const std::string& path, int32_t key);

  // `bitmap` at width x height (at most kMaxCachedScaledPixels), from the sizes kept for it or
  // scaled now; the least recently used sizes make room.
  const Picture& ScaledTo(Bitmap& bitmap, std::int64_t width, std::int64_t height);
  // The part [x, x + part_width) x [y, y + part_height) of `bitmap` at width x height, not kept.
  Picture ScaledPart(Bitmap& bitmap, std::int64_t width, std::int64_t height, std::int64_t x, std::int64_t y,
                     int part_width, int part_height);

  std::uint64_t decodes() const { return decodes_; }  // files decoded
  std::uint64_t scales() const { return scales_; }    // scaled pictures made

 private:
  FileSource& files_;
  std::map<std::pair<std::string, int32_t>, std::shared_ptr<Bitmap>> bitmaps_;
  std::uint64_t use_counter_ = 0;
  std::uint64_t decodes_ = 0;
  std::uint64_t scales_ = 0;
};

}  // namespace lumivane

// The decoded bitmaps behind sprite frames, shared by every frame that names the same file and
// colour key; the larger twins drawn on screens that enlarge the show; the panorama pieces drawn
// beside a picture; and the scaled sizes made from all of them.
//
// Decoded pixels are held within a byte budget, the least recently drawn given up first and
// decoded again when next drawn; a bitmap's size is known from its first decoding on.
//
// A frame file "<dir>/<name>" may have twins "<dir>/2x/<name>" and "<dir>/3x/<name>" at exactly
// two and three times its pixel size. Its size as the show sees it always comes from the file
// itself; a twin only supplies sharper pixels, and is read the first time a scale needs it.
#pragma once

#include <array>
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

// How a frame file's pixels are drawn, as its colour key decides (see FrameLookFor).
struct FrameLook {
  enum class Kind : std::uint8_t {
    kOpaque,  // every pixel covers what is below
    kKeyed,   // pixels of `key_pixel` are transparent, the rest opaque
    kLight,   // every pixel adds its colour to what is below; black adds nothing
  };
  Kind kind = Kind::kOpaque;
  std::uint32_t key_pixel = 0;  // 0x00RRGGBB, for kKeyed
  bool operator==(const FrameLook&) const = default;
};

// The one rule for what a colour key means. Fireworks, sparks and glowing signs are light drawn
// on black, and black is what their key makes transparent; so a key whose transparent colour is
// black (kKeyBlack, kKeyTopLeft over a black top-left pixel, the RGB value 0) makes the picture
// light: its pixels add up with what is below, dim ones adding a little, where a cut-out would
// leave a dark rim or hide the light behind it. Any other key colour cuts that colour out and
// keeps the rest opaque, as painted art (cloth, a logo on a coloured ground) needs; a negative key
// other than the two codes makes the picture opaque.
FrameLook FrameLookFor(int32_t key, std::uint32_t top_left_pixel);

// `image` as a picture drawn under `key`.
Picture PictureUnderKey(const Image& image, int32_t key);

// One decoded file under one colour key. Its pixels never change once made, so a display list
// may hold it to tell whether two frames draw the same.
struct Bitmap {
  struct Scaled {
    int width = 0;
    int height = 0;
    std::uint64_t last_use = 0;
    Picture picture;
  };
  struct Twin {
    enum class State : std::uint8_t { kUnknown, kAbsent, kPresent };
    explicit Twin(int k) : factor(k) {}
    int factor = 0;
    State state = State::kUnknown;
    std::unique_ptr<Bitmap> bitmap;  // decoded while wanted; the cache may drop it again
    std::uint64_t last_use = 0;
  };
  int width = 0;   // the file's size in pixels, kept while its pixels are not
  int height = 0;
  Picture natural;  // the file's pixels; empty while not held (see BitmapCache::Pixels)
  std::uint64_t last_use = 0;
  // levels[k] is the natural picture halved k + 1 times, made when a size first needs it
  std::vector<Picture> levels;
  std::vector<Scaled> scaled;

  // Where the file came from, for its twins and pieces; empty for a twin itself.
  std::string path;
  int32_t key = 0;
  std::array<Twin, 2> twins{Twin(2), Twin(3)};
  // Panorama pieces: "<stem>-left<ext>" and so on beside the file; looked for at the first draw.
  bool pieces_known = false;
  std::shared_ptr<Bitmap> left, right, below;

  // The smallest of the natural picture and its halvings that is still at least twice width x
  // height, so that shrinking costs in proportion to the size drawn. Shrinking from a level
  // smaller than that would blur: its pixels' edges fall where the original's boxes do not.
  const Picture& SourceFor(std::int64_t width, std::int64_t height);
  std::int64_t levels_bytes() const;
};

class BitmapCache {
 public:
  // Scaled pictures up to this many pixels (or the output's size, when larger) are kept for
  // reuse; larger drawn sizes are scaled afresh each draw, and then only their visible part.
  static constexpr std::int64_t kMaxCachedScaledPixels = 1 << 20;
  // A twin k times the size serves scales up to 1.25 k: enlarging a little more is still sharp.
  static constexpr double kTwinReach = 1.25;

  explicit BitmapCache(FileSource& files) : files_(files) {}

  // The bitmap of `path` under `key` (a ColourKey, an RGB value >= 0, or any other negative value
  // for none), decoded on first use. A file that cannot be read or decoded gives an empty bitmap;
  // one that cannot be read is not kept, since it may be readable next time.
  std::shared_ptr<Bitmap> Acquire(const std::string& path, int32_t key);

  // What to draw `bitmap` from when one of its pixels covers `scale` output pixels: the twin
  // with the smallest factor k >= scale / kTwinReach, else the largest twin there is, else the
  // bitmap itself. Marks it in use until the next call.
  Bitmap& SourceAt(Bitmap& bitmap, double scale);
  // The pixels of `bitmap`, decoded again if they were given up; empty when the file can no
  // longer be read. Marks them in use until the next SourceAt.
  const Picture& Pixels(Bitmap& bitmap);
  // Looks for the panorama pieces of `bitmap` once.
  void FindPieces(Bitmap& bitmap);

  // `bitmap` at width x height (at most max_cached_pixels()), from the sizes kept for it or
  // scaled now; the least recently used sizes make room.
  const Picture& ScaledTo(Bitmap& bitmap, std::int64_t width, std::int64_t height);
  // The part [x, x + part_width) x [y, y + part_height) of `bitmap` at width x height, not kept.
  Picture ScaledPart(Bitmap& bitmap, std::int64_t width, std::int64_t height, std::int64_t x, std::int64_t y,
                     int part_width, int part_height);

  // Decoded pixels (files, twins, halvings) and scaled pictures together stay within `bytes` (but
  // for those in use): the least recently used go first.
  void SetBudget(std::int64_t bytes);
  void SetMaxCachedPixels(std::int64_t pixels) { max_cached_pixels_ = std::max(pixels, kMaxCachedScaledPixels); }
  std::int64_t max_cached_pixels() const { return max_cached_pixels_; }
  std::int64_t held_bytes() const { return held_bytes_; }
  std::int64_t budget() const { return budget_; }

  std::uint64_t decodes() const { return decodes_; }  // files decoded
  std::uint64_t scales() const { return scales_; }    // scaled pictures made

 private:
  bool Decode(const std::string& path, int32_t key, Picture& out);
  void MakeRoom(std::int64_t incoming);
  // Adds to held_bytes_ what `bitmap`'s halvings grew by since `before`.
  void CountLevels(Bitmap& bitmap, std::int64_t before);
  void Hold(Bitmap& bitmap);

  FileSource& files_;
  std::map<std::pair<std::string, int32_t>, std::shared_ptr<Bitmap>> bitmaps_;
  std::uint64_t use_counter_ = 0;
  std::uint64_t decodes_ = 0;
  std::uint64_t scales_ = 0;
  std::int64_t max_cached_pixels_ = kMaxCachedScaledPixels;
  std::int64_t budget_ = std::int64_t(64) << 20;
  std::int64_t held_bytes_ = 0;
};

}  // namespace lumivane

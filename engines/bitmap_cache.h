// The decoded bitmaps behind sprite frames, shared by every frame that names the same file and
// colour key; the larger twins drawn where the show is enlarged; the panorama pieces drawn beside
// a picture; and the scaled sizes made from all of them.
//
// A file's header is read when its frame is first measured or drawn, for its size; its pixels are
// decoded only when first drawn, so pictures never drawn (pieces beyond a screen's edges, the small originals of pictures
// drawn from their twins) cost nothing. Decoded pixels and scaled pictures are held within a
// byte budget; what is given up for room is what is worth least, weighing how often it has been
// drawn and what making it again would cost against the bytes it holds, and ageing with every
// picture given up (greedy-dual, size and frequency). Plain least-recently-used would not do: the
// show draws pictures in cycles (a flag's frames, the logo's, the scenery beside the scene
// whenever something passes over it) longer than a burst of explosions takes to fill the
// budget, so every cycle would make them all again, each time a stall at large sizes. Decoded
// pixels are used only while a size is made (or a picture drawn at its own size), so once the
// sizes drawn are made they are worth less and are given up before those sizes; they are decoded
// again if another size is wanted.
//
// A frame file "<dir>/<name>" may have twins "<dir>/2x/<name>" and "<dir>/3x/<name>" at exactly
// two and three times its pixel size. Its size as the show sees it always comes from the file
// itself; a twin only supplies sharper pixels, and is read the first time a scale needs it.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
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
Picture PictureUnderKey(Image image, int32_t key);

// The twin of `path` made `factor` times its size: "<dir>/<factor>x/<name>" for "<dir>/<name>",
// with the separator the path uses.
std::string TwinPath(const std::string& path, int factor);
// A panorama piece of `path`: "<stem><suffix><ext>" for "<stem><ext>".
std::string PiecePath(const std::string& path, const char* suffix);
// The pieces a picture may have, looked for beside it in this order.
inline constexpr const char* kPieceSuffixes[] = {"-left", "-right", "-below"};
// The sizes a twin may have, smallest first.
inline constexpr int kTwinFactors[] = {2, 3};

// Reads `path` and decodes it under `key`, outside any cache: false when it cannot be read; a file
// that is read but holds no whole picture gives an empty `out`. Touches nothing but `files`, so it
// may run on any thread when `files` may.
bool DecodeFile(FileSource& files, const std::string& path, int32_t key, Picture& out);
// The picture of a file's bytes under `key` (empty when they hold no whole picture), and only its
// part [x, x + width) x [y, y + height) of an uncompressed file, keyed as the whole picture is
// (nothing when that cannot be decoded alone: see DecodeBmpPart).
Picture DecodePicture(const std::uint8_t* data, std::size_t size, int32_t key);
std::optional<Picture> DecodePicturePart(const std::uint8_t* data, std::size_t size, int32_t key, int x, int y,
                                         int width, int height);

// One decoded file under one colour key. Its pixels never change once made, so a display list
// may hold it to tell whether two frames draw the same.
struct Bitmap {
  // The part of the bitmap scaled to width x height that lies at [x, x + picture.width) x
  // [y, y + picture.height) of that size: only what is on the output is kept.
  struct Scaled {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::uint64_t last_use = 0;
    Picture picture;
    std::uint32_t uses = 0;  // draws that used it (see BitmapCache::Touch)
    double worth = 0;
  };
  struct Twin {
    enum class State : std::uint8_t { kUnknown, kAbsent, kPresent };
    explicit Twin(int k) : factor(k) {}
    int factor = 0;
    State state = State::kUnknown;
    std::unique_ptr<Bitmap> bitmap;  // its size known once chosen; its pixels held while wanted
  };
  int width = 0;   // the file's size in pixels, known before its pixels are decoded
  int height = 0;
  // Named by BitmapCache::Name and its header not read yet: width and height mean nothing until
  // BitmapCache::Settle has read it.
  bool unsettled = false;
  Picture natural;  // the file's pixels; empty while not held (see BitmapCache::Pixels)
  std::uint64_t last_use = 0;  // of the pixels
  std::uint32_t uses = 0;      // of the pixels: sizes made from them, or draws at their own size
  double worth = 0;            // of the pixels
  std::string file;  // where the pixels are decoded from
  // levels[k] is the natural picture halved k + 1 times, made when a size first needs it
  std::vector<Picture> levels;
  std::vector<Scaled> scaled;

  // Where the file came from, for its twins and pieces; empty for a twin itself.
  std::string path;
  int32_t key = 0;
  std::array<Twin, std::size(kTwinFactors)> twins{Twin(kTwinFactors[0]), Twin(kTwinFactors[1])};
  // Panorama pieces: "<stem>-left<ext>" and so on beside the file; looked for at the first draw.
  bool pieces_known = false;
  std::shared_ptr<Bitmap> left, right, below;

  // The smallest of the natural picture and its halvings that is still at least twice width x
  // height, so that shrinking costs in proportion to the size drawn. Shrinking from a level
  // smaller than that would blur: its pixels' edges fall where the original's boxes do not.
  const Picture& SourceFor(std::int64_t width, std::int64_t height);
  // Whether SourceFor(width, height) of a natural picture of source_width x source_height is a
  // halving rather than the picture itself.
  static bool ShrinksFromHalving(std::int64_t source_width, std::int64_t source_height, std::int64_t width,
                                 std::int64_t height);
  std::int64_t levels_bytes() const;
};

class BitmapCache {
 public:
  // Scaled parts up to this many pixels (or the output's size, when larger) are kept for reuse.
  static constexpr std::int64_t kMaxCachedScaledPixels = 1 << 20;
  // A twin k times the size serves scales up to 1.25 k: enlarging a little more is still sharp.
  static constexpr double kTwinReach = 1.25;

  explicit BitmapCache(FileSource& files) : files_(files) {}

  // The bitmap of `path` under `key` (a ColourKey, an RGB value >= 0, or any other negative value
  // for none): its size from the file's header at once, its pixels when first wanted. A file
  // that cannot be read, or whose header (or, for run-length files, whose stream) does not hold a
  // whole picture, gives an empty bitmap; one that cannot be read is not kept, since it may be
  // readable next time.
  std::shared_ptr<Bitmap> Acquire(const std::string& path, int32_t key);
  // The same bitmap, but nothing is read until Settle: a sprite's frames are named long before
  // most of them are drawn or measured, and a program starting under Wine pays a round trip to
  // its server for every file it opens. Shared with Acquire: the first of the two to need the
  // size reads the header.
  std::shared_ptr<Bitmap> Name(const std::string& path, int32_t key);
  // Reads the header of a bitmap from Name the first time its size is wanted; after that its
  // size is what Acquire would have given (0 x 0 for a file that cannot be read, which is then
  // not kept, or holds no picture).
  Bitmap& Settle(Bitmap& bitmap);

  // What to draw `bitmap` from when the output enlarges the show by `scale` and `bitmap` is drawn
  // `enlarged` times its own size there: itself where the output does not enlarge the show
  // beyond kTwinReach, or the picture is drawn no larger than that; else the twin with the
  // smallest factor k >= enlarged / kTwinReach, else the largest twin there is, else itself.
  // Starts a new use: what is marked in use until the next call is not given up for room.
  Bitmap& SourceAt(Bitmap& bitmap, double scale, double enlarged);
  // The pixels of `bitmap`, decoded again if they were given up; empty when the file can no
  // longer be read. Marks them in use until the next SourceAt.
  const Picture& Pixels(Bitmap& bitmap);
  // Looks for the panorama pieces of `bitmap` once.
  void FindPieces(Bitmap& bitmap);
  // Counts as drawn, without drawing it, the scaled part that ScaledTo would give for the same
  // arguments (bitmap as SourceAt would choose it), if one is held; reads and makes nothing. For a
  // part of a picture that is on the output but outside the areas composed now: the picture is
  // still drawn whole, and is wanted as soon as something moves over that part.
  void KeepScaled(Bitmap& bitmap, double scale, double enlarged, std::int64_t width, std::int64_t height,
                  std::int64_t part_x, std::int64_t part_y, int part_width, int part_height);

  // Pixels of `file` under `key` decoded elsewhere (DecodeFile, on another thread, before the
  // cache was wanted): used instead of decoding the file when the cache first needs it. They are
  // outside the budget until then.
  void AdoptDecoded(const std::string& file, int32_t key, Picture pixels);
  // A part of `file` under `key` scaled elsewhere (ScaleAsDrawn): used instead of scaling when the
  // cache first needs a part of that size that it covers. Outside the budget until then.
  void AdoptScaled(const std::string& file, int32_t key, Bitmap::Scaled scaled);
  // The size of `file`'s picture under `key`, known elsewhere (from a file of which only a scaled
  // part was made): the cache takes it instead of decoding the file when it is chosen to draw
  // from, and decodes it only when it needs its pixels.
  void AdoptSize(const std::string& file, int32_t key, int width, int height);
  // Gives up the adopted pixels, sizes and scaled parts not used so far.
  void ForgetDecoded();
  std::size_t adopted_count() const { return adopted_.size(); }
  std::size_t adopted_scaled_count() const;

  // The part at (part_x, part_y), part_width x part_height (within [0, width) x [0, height), at
  // most max_cached_pixels()) of `bitmap` at width x height, from the parts kept for it or scaled
  // now: the entry returned covers at least that part. The least recently used sizes make room.
  const Bitmap::Scaled& ScaledTo(Bitmap& bitmap, std::int64_t width, std::int64_t height, std::int64_t part_x,
                                 std::int64_t part_y, int part_width, int part_height);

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
  // Moves the pixels adopted for `file` under `key` into `out`; false when there are none.
  bool TakeAdopted(const std::string& file, int32_t key, Picture& out);
  // Moves an adopted scaled part of `bitmap` at width x height covering the part asked for into
  // `out`; false when there is none.
  bool TakeAdoptedScaled(const Bitmap& bitmap, std::int64_t width, std::int64_t height, std::int64_t part_x,
                         std::int64_t part_y, int part_width, int part_height, Bitmap::Scaled& out);
  // Reads `file` for the size of its picture, and with `decode` its pixels too; false when it
  // cannot be read. A file that is read but holds no picture leaves `bitmap` empty.
  bool Probe(const std::string& file, int32_t key, Bitmap& bitmap, bool decode);
  // Gives up what is worth least, but not what is in use now, until `incoming` more bytes fit.
  void MakeRoom(std::int64_t incoming);
  // Marks an entry in use by the draw now under way. Its worth is the worth of the last entry
  // given up, plus how many draws have used it times what making it again costs per byte it
  // holds: an entry not drawn for a while falls behind as others are given up and the floor
  // rises, however often it was drawn before.
  void Touch(std::uint64_t& last_use, std::uint32_t& uses, double& worth, double remake_per_byte);
  // Adds to held_bytes_ what `bitmap`'s halvings grew by since `before`.
  void CountLevels(Bitmap& bitmap, std::int64_t before);

  FileSource& files_;
  std::map<std::pair<std::string, int32_t>, std::shared_ptr<Bitmap>> bitmaps_;
  std::map<std::pair<std::string, int32_t>, Picture> adopted_;
  std::map<std::pair<std::string, int32_t>, std::vector<Bitmap::Scaled>> adopted_scaled_;
  std::map<std::pair<std::string, int32_t>, std::pair<int, int>> adopted_sizes_;
  std::uint64_t use_counter_ = 0;
  double worth_floor_ = 0;  // the worth of the last entry given up for room
  std::uint64_t decodes_ = 0;
  std::uint64_t scales_ = 0;
  std::int64_t max_cached_pixels_ = kMaxCachedScaledPixels;
  std::int64_t budget_ = std::int64_t(64) << 20;
  std::int64_t held_bytes_ = 0;
};

// Which twin a picture is drawn from when the output enlarges the show by `scale` and the picture
// is drawn `enlarged` times its own size there (see BitmapCache::SourceAt): a factor of
// kTwinFactors, or 1 for the picture itself. `present(k)` tells whether the twin of factor k is
// there; it is asked only about the twins that could be chosen, smallest first.
template <typename Present>
int TwinFactorFor(double scale, double enlarged, Present&& present) {
  if (!(scale > BitmapCache::kTwinReach) || !(enlarged > BitmapCache::kTwinReach)) return 1;
  const double wanted = enlarged / BitmapCache::kTwinReach;
  for (const int k : kTwinFactors) {
    if (k >= wanted && present(k)) return k;
  }
  // none large enough: the largest there is
  for (auto it = std::rbegin(kTwinFactors); it != std::rend(kTwinFactors); ++it) {
    if (present(*it)) return *it;
  }
  return 1;
}

}  // namespace lumivane

#include "engines/bitmap_cache.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engines/bmp.h"

namespace lumivane {
namespace {

// Scaled sizes kept per decoded bitmap: enough for a burst's whole growth (six or seven sizes)
// and the size it is held at, so that every later burst of the same sprite grows from the cache;
// and at most twice the largest cached size in pixels, so that a sprite drawn ever larger cannot
// hoard memory.
constexpr std::size_t kScaledPerBitmap = 8;

// What making held pixels again costs, in pixels gone over per byte held. Decoding goes over each
// pixel once; a scaled part goes over each of its own and, its source's pixels being given up
// first, over the whole source again to decode it. The scenery beside the scene, a large file of
// which a narrow part is drawn, is thus worth far more a byte than a sprite's frame.
constexpr double kDecodePerByte = 0.25;
double ScaledRemakePerByte(const Bitmap& source, const Bitmap::Scaled& scaled) {
  const double made = double(scaled.picture.width) * double(scaled.picture.height);
  if (!(made > 0)) return 0;
  return (double(source.width) * double(source.height) + made) / (made * 4);
}

std::int64_t BytesOf(const Bitmap::Scaled& s) { return std::int64_t(s.picture.size_bytes()); }

// The scaled part among `parts` made at width x height that covers the part asked for, or end.
std::vector<Bitmap::Scaled>::iterator FindCovering(std::vector<Bitmap::Scaled>& parts, std::int64_t width,
                                                   std::int64_t height, std::int64_t part_x, std::int64_t part_y,
                                                   int part_width, int part_height) {
  return std::find_if(parts.begin(), parts.end(), [&](const Bitmap::Scaled& c) {
    return c.width == width && c.height == height && c.x <= part_x && c.y <= part_y &&
           c.x + c.picture.width >= part_x + part_width && c.y + c.picture.height >= part_y + part_height;
  });
}

// Every factor of kTwinFactors has its slot in a bitmap's twins.
Bitmap::Twin& TwinOf(Bitmap& bitmap, int factor) {
  return *std::find_if(bitmap.twins.begin(), bitmap.twins.end(),
                       [&](const Bitmap::Twin& t) { return t.factor == factor; });
}

std::size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

}  // namespace

std::string TwinPath(const std::string& path, int factor) {
  const std::size_t sep = LastSeparator(path);
  const std::string folder = std::to_string(factor) + "x";
  if (sep == std::string::npos) return folder + "/" + path;
  return path.substr(0, sep + 1) + folder + path[sep] + path.substr(sep + 1);
}

std::string PiecePath(const std::string& path, const char* suffix) {
  const std::size_t sep = LastSeparator(path);
  const std::size_t dot = path.find_last_of('.');
  const bool has_ext = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  if (!has_ext) return path + suffix;
  return path.substr(0, dot) + suffix + path.substr(dot);
}

std::uint32_t PixelFromRgb(Rgb colour) {
  const auto c = std::uint32_t(colour);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

FrameLook FrameLookFor(int32_t key, std::uint32_t top_left_pixel) {
  std::uint32_t transparent = 0;
  if (key == kKeyTopLeft) {
    transparent = top_left_pixel & 0xFFFFFF;
  } else if (key == kKeyBlack) {
    transparent = 0;
  } else if (key >= 0) {
    transparent = PixelFromRgb(key);
  } else {
    return {FrameLook::Kind::kOpaque, 0};
  }
  if (transparent == 0) return {FrameLook::Kind::kLight, 0};
  return {FrameLook::Kind::kKeyed, transparent};
}

Picture PictureUnderKey(Image image, int32_t key) {
  if (image.empty() || image.pixels.empty()) return {};
  const FrameLook look = FrameLookFor(key, image.at(0, 0));
  switch (look.kind) {
    case FrameLook::Kind::kLight:
      return MakeLightPicture(std::move(image));
    case FrameLook::Kind::kKeyed:
      return MakePicture(std::move(image), {true, look.key_pixel});
    case FrameLook::Kind::kOpaque:
      break;
  }
  return MakePicture(std::move(image), {});
}

bool Bitmap::ShrinksFromHalving(std::int64_t source_width, std::int64_t source_height, std::int64_t width,
                                std::int64_t height) {
  if (source_width <= 1 && source_height <= 1) return false;
  const std::int64_t half_w = source_width > 1 ? source_width / 2 : 1;
  const std::int64_t half_h = source_height > 1 ? source_height / 2 : 1;
  return half_w >= 2 * width && half_h >= 2 * height;
}

const Picture& Bitmap::SourceFor(std::int64_t width, std::int64_t height) {
  const Picture* best = &natural;
  for (std::size_t k = 0;; ++k) {
    if (!ShrinksFromHalving(best->width, best->height, width, height)) return *best;
    if (k == levels.size()) levels.push_back(Halve(*best));
    best = &levels[k];
  }
}

std::int64_t Bitmap::levels_bytes() const {
  std::int64_t bytes = 0;
  for (const Picture& p : levels) bytes += std::int64_t(p.size_bytes());
  return bytes;
}

namespace {

// Each row made into the picture's pixels and spans as it is decoded: one pass over the pixels
// instead of three (decode, key, spans), the later two while the row is still in the cache.
class PictureRows : public BmpRows {
 public:
  explicit PictureRows(int32_t key) : key_(key) {}
  void Begin(int width, int height, std::uint32_t top_left) override {
    look_ = FrameLookFor(key_, top_left);
    spans_.emplace(width, height);
  }
  void Row(Image& image, int y) override {
    std::uint32_t* row = &image.at(0, y);
    if (look_.kind == FrameLook::Kind::kLight) {
      LightPixels(row, row + image.width);
    } else {
      KeyPixels(row, row + image.width, {look_.kind == FrameLook::Kind::kKeyed, look_.key_pixel});
    }
    spans_->Add(y, row);
  }
  Picture Finish(Image image) {
    Picture p;
    const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
    if (!spans_ || image.empty() || image.pixels.size() != count) return p;
    p.width = image.width;
    p.height = image.height;
    p.pixels = std::move(image.pixels);
    RowSpans::Finish(p, {&*spans_});
    return p;
  }

 private:
  int32_t key_;
  FrameLook look_;
  std::optional<RowSpans> spans_;
};

}  // namespace

Picture DecodePicture(const std::uint8_t* data, std::size_t size, int32_t key) {
  PictureRows rows(key);
  auto image = DecodeBmp(data, size, kMaxBmpPixels, &rows);
  if (!image) return {};
  return rows.Finish(std::move(*image));
}

std::optional<Picture> DecodePicturePart(const std::uint8_t* data, std::size_t size, int32_t key, int x, int y,
                                         int width, int height) {
  PictureRows rows(key);
  auto image = DecodeBmpPart(data, size, x, y, width, height, &rows);
  if (!image) return std::nullopt;
  Picture p = rows.Finish(std::move(*image));
  if (p.empty()) return std::nullopt;
  return p;
}

bool DecodeFile(FileSource& files, const std::string& path, int32_t key, Picture& out) {
  const auto bytes = files.MapOrRead(path);
  if (!bytes) return false;
  out = DecodePicture(bytes->data(), bytes->size(), key);  // read, but not a picture: empty
  return true;
}

bool BitmapCache::TakeAdopted(const std::string& file, int32_t key, Picture& out) {
  auto it = adopted_.find(std::make_pair(file, key));
  if (it == adopted_.end()) return false;
  out = std::move(it->second);
  adopted_.erase(it);
  ++decodes_;  // decoded ahead, but decoded all the same
  return true;
}

bool BitmapCache::Decode(const std::string& path, int32_t key, Picture& out) {
  if (TakeAdopted(path, key, out)) return true;
  if (!DecodeFile(files_, path, key, out)) return false;
  ++decodes_;
  return true;
}

void BitmapCache::AdoptDecoded(const std::string& file, int32_t key, Picture pixels) {
  adopted_[std::make_pair(file, key)] = std::move(pixels);
}

void BitmapCache::AdoptScaled(const std::string& file, int32_t key, Bitmap::Scaled scaled) {
  if (scaled.picture.empty()) return;
  adopted_scaled_[std::make_pair(file, key)].push_back(std::move(scaled));
}

void BitmapCache::AdoptSize(const std::string& file, int32_t key, int width, int height) {
  if (width > 0 && height > 0) adopted_sizes_[std::make_pair(file, key)] = {width, height};
}

void BitmapCache::ForgetDecoded() {
  adopted_.clear();
  adopted_sizes_.clear();
  adopted_scaled_.clear();
}

std::size_t BitmapCache::adopted_scaled_count() const {
  std::size_t n = 0;
  for (const auto& [file, parts] : adopted_scaled_) n += parts.size();
  return n;
}

bool BitmapCache::TakeAdoptedScaled(const Bitmap& bitmap, std::int64_t width, std::int64_t height,
                                    std::int64_t part_x, std::int64_t part_y, int part_width, int part_height,
                                    Bitmap::Scaled& out) {
  if (adopted_scaled_.empty()) return false;
  auto it = adopted_scaled_.find(std::make_pair(bitmap.file, bitmap.key));
  if (it == adopted_scaled_.end()) return false;
  auto& parts = it->second;
  auto part = FindCovering(parts, width, height, part_x, part_y, part_width, part_height);
  if (part == parts.end()) return false;
  out = std::move(*part);
  parts.erase(part);
  if (parts.empty()) adopted_scaled_.erase(it);
  return true;
}

bool BitmapCache::Probe(const std::string& file, int32_t key, Bitmap& bitmap, bool decode) {
  if (auto it = adopted_.find(std::make_pair(file, key)); it != adopted_.end()) {
    // Decoded ahead: its size is known without reading the file, and Decode takes the pixels
    // when they are first wanted. One that held no whole picture leaves the bitmap empty, as
    // decoding it here would.
    if (it->second.empty()) {
      adopted_.erase(it);
      return true;
    }
    bitmap.width = it->second.width;
    bitmap.height = it->second.height;
    bitmap.file = file;
    bitmap.key = key;
    return true;
  }
  if (auto it = adopted_sizes_.find(std::make_pair(file, key)); it != adopted_sizes_.end()) {
    // Only a scaled part was made ahead: Pixels decodes the file if its pixels are ever wanted.
    bitmap.width = it->second.first;
    bitmap.height = it->second.second;
    bitmap.file = file;
    bitmap.key = key;
    adopted_sizes_.erase(it);
    return true;
  }
  std::uint64_t file_size = 0;
  std::unique_ptr<const FileBytes> bytes;
  if (decode) {
    bytes = files_.MapOrRead(file);
    if (bytes) file_size = bytes->size();
  } else if (auto start = files_.ReadStart(file, kBmpProbeBytes, file_size)) {
    bytes = std::make_unique<CopiedFileBytes>(std::move(*start));
  }
  if (!bytes) return false;
  const auto size = ProbeBmp(bytes->data(), bytes->size(), file_size);
  if (!size) return true;
  if (decode || !size->certain) {
    // Wanted now, or whether the stream is whole is known only by decoding it: the pixels are
    // kept then, rather than read again.
    if (bytes->size() < file_size) bytes = files_.MapOrRead(file);
    if (!bytes) return false;
    MakeRoom(std::int64_t(size->width) * size->height * 4);
    ++decodes_;
    Picture pixels = DecodePicture(bytes->data(), bytes->size(), key);
    bytes.reset();
    if (pixels.empty()) return true;
    held_bytes_ += std::int64_t(pixels.size_bytes());
    Touch(bitmap.last_use, bitmap.uses, bitmap.worth, kDecodePerByte);
    bitmap.natural = std::move(pixels);
  }
  bitmap.width = size->width;
  bitmap.height = size->height;
  bitmap.file = file;
  bitmap.key = key;
  return true;
}

std::shared_ptr<Bitmap> BitmapCache::Acquire(const std::string& path, int32_t key) {
  std::shared_ptr<Bitmap> bitmap = Name(path, key);
  Settle(*bitmap);
  return bitmap;
}

std::shared_ptr<Bitmap> BitmapCache::Name(const std::string& path, int32_t key) {
  auto cache_key = std::make_pair(path, key);
  if (auto it = bitmaps_.find(cache_key); it != bitmaps_.end()) return it->second;
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->unsettled = true;
  bitmap->path = path;
  bitmap->key = key;
  bitmaps_.emplace(std::move(cache_key), bitmap);
  return bitmap;
}

Bitmap& BitmapCache::Settle(Bitmap& bitmap) {
  if (!bitmap.unsettled) return bitmap;
  bitmap.unsettled = false;
  const std::string path = std::move(bitmap.path);
  bitmap.path.clear();
  if (!Probe(path, bitmap.key, bitmap, false)) {
    // not kept: the file may be readable next time it is named
    auto it = bitmaps_.find(std::make_pair(path, bitmap.key));
    if (it != bitmaps_.end() && it->second.get() == &bitmap) bitmaps_.erase(it);
    return bitmap;
  }
  if (bitmap.width > 0) bitmap.path = path;
  return bitmap;
}

const Picture& BitmapCache::Pixels(Bitmap& bitmap) {
  // before making room, so as not to make it from this one
  Touch(bitmap.last_use, bitmap.uses, bitmap.worth, kDecodePerByte);
  if (bitmap.natural.empty() && bitmap.width > 0 && !bitmap.file.empty()) {
    // room first, so that the decoded pixels do not come on top of what they replace
    MakeRoom(std::int64_t(bitmap.width) * bitmap.height * 4);
    Picture again;
    if (Decode(bitmap.file, bitmap.key, again) && again.width == bitmap.width && again.height == bitmap.height) {
      held_bytes_ += std::int64_t(again.size_bytes());
      bitmap.natural = std::move(again);
    }
  }
  return bitmap.natural;
}

Bitmap& BitmapCache::SourceAt(Bitmap& bitmap, double scale, double enlarged) {
  ++use_counter_;
  if (bitmap.path.empty()) return bitmap;
  const int factor = TwinFactorFor(scale, enlarged, [&](int k) {
    Bitmap::Twin& twin = TwinOf(bitmap, k);
    if (twin.state == Bitmap::Twin::State::kUnknown) {
      twin.state = files_.Exists(TwinPath(bitmap.path, twin.factor)) ? Bitmap::Twin::State::kPresent
                                                                     : Bitmap::Twin::State::kAbsent;
    }
    return twin.state == Bitmap::Twin::State::kPresent;
  });
  if (factor == 1) return bitmap;
  Bitmap::Twin* chosen = &TwinOf(bitmap, factor);
  if (!chosen->bitmap) {
    auto twin = std::make_unique<Bitmap>();
    // chosen to be drawn from now: decoded at once
    if (!Probe(TwinPath(bitmap.path, chosen->factor), bitmap.key, *twin, true) || twin->width == 0) {
      chosen->state = Bitmap::Twin::State::kAbsent;  // unusable: the bitmap itself serves
      return bitmap;
    }
    chosen->bitmap = std::move(twin);
  }
  return *chosen->bitmap;
}

void BitmapCache::KeepScaled(Bitmap& bitmap, double scale, double enlarged, std::int64_t width,
                             std::int64_t height, std::int64_t part_x, std::int64_t part_y, int part_width,
                             int part_height) {
  Bitmap* source = &bitmap;
  if (!bitmap.path.empty()) {
    bool unknown = false;
    const int factor = TwinFactorFor(scale, enlarged, [&](int k) {
      const Bitmap::Twin& twin = TwinOf(bitmap, k);
      unknown = unknown || twin.state == Bitmap::Twin::State::kUnknown;
      return !unknown && twin.state == Bitmap::Twin::State::kPresent;
    });
    if (unknown) return;  // never drawn here yet: nothing made to keep
    if (factor != 1) {
      source = TwinOf(bitmap, factor).bitmap.get();
      if (source == nullptr) return;
    }
  }
  auto& cache = source->scaled;
  const auto hit = FindCovering(cache, width, height, part_x, part_y, part_width, part_height);
  if (hit == cache.end()) return;
  ++use_counter_;
  Touch(hit->last_use, hit->uses, hit->worth, ScaledRemakePerByte(*source, *hit));
}

void BitmapCache::FindPieces(Bitmap& bitmap) {
  if (bitmap.pieces_known) return;
  bitmap.pieces_known = true;
  if (bitmap.path.empty()) return;
  auto piece = [&](const char* suffix) -> std::shared_ptr<Bitmap> {
    const std::string path = PiecePath(bitmap.path, suffix);
    if (!files_.Exists(path)) return nullptr;
    auto found = Acquire(path, bitmap.key);
    return found->width == 0 ? nullptr : found;
  };
  static_assert(std::size(kPieceSuffixes) == 3, "a bitmap holds a left, a right and a lower piece");
  bitmap.left = piece(kPieceSuffixes[0]);
  bitmap.right = piece(kPieceSuffixes[1]);
  bitmap.below = piece(kPieceSuffixes[2]);
}

void BitmapCache::SetBudget(std::int64_t bytes) {
  budget_ = std::max<std::int64_t>(bytes, 0);
  ++use_counter_;  // nothing is in use now
  MakeRoom(0);
}

void BitmapCache::Touch(std::uint64_t& last_use, std::uint32_t& uses, double& worth, double remake_per_byte) {
  if (uses == 0 || last_use != use_counter_) ++uses;  // once a draw, however many parts it needs
  last_use = use_counter_;
  worth = worth_floor_ + double(uses) * remake_per_byte;
}

void BitmapCache::MakeRoom(std::int64_t incoming) {
  while (held_bytes_ + incoming > budget_) {
    // the scaled picture or decoded pixels worth least, the least recently used of equals, but
    // not what is in use now
    double least = 0;
    std::uint64_t oldest = use_counter_;
    bool found = false;
    std::vector<Bitmap::Scaled>* scaled_in = nullptr;
    std::size_t scaled_index = 0;
    Bitmap* pixels_of = nullptr;
    auto below = [&](double worth, std::uint64_t last_use) {
      if (last_use >= use_counter_) return false;
      if (found && (worth > least || (worth == least && last_use >= oldest))) return false;
      found = true;
      least = worth;
      oldest = last_use;
      return true;
    };
    auto consider = [&](Bitmap& b) {
      for (std::size_t i = 0; i < b.scaled.size(); ++i) {
        if (below(b.scaled[i].worth, b.scaled[i].last_use)) {
          scaled_in = &b.scaled;
          scaled_index = i;
          pixels_of = nullptr;
        }
      }
      if (!b.natural.empty() && below(b.worth, b.last_use)) {
        pixels_of = &b;
        scaled_in = nullptr;
      }
    };
    for (auto& [name, bitmap] : bitmaps_) {
      consider(*bitmap);
      for (Bitmap::Twin& t : bitmap->twins) {
        if (t.bitmap) consider(*t.bitmap);
      }
    }
    if (pixels_of != nullptr) {
      held_bytes_ -= std::int64_t(pixels_of->natural.size_bytes()) + pixels_of->levels_bytes();
      pixels_of->natural = Picture{};
      pixels_of->levels.clear();
      pixels_of->levels.shrink_to_fit();
    } else if (scaled_in != nullptr) {
      held_bytes_ -= BytesOf((*scaled_in)[scaled_index]);
      scaled_in->erase(scaled_in->begin() + std::ptrdiff_t(scaled_index));
    } else {
      return;  // only what is in use now is left
    }
    worth_floor_ = std::max(worth_floor_, least);
  }
}

void BitmapCache::CountLevels(Bitmap& bitmap, std::int64_t before) {
  held_bytes_ += bitmap.levels_bytes() - before;
}

const Bitmap::Scaled& BitmapCache::ScaledTo(Bitmap& bitmap, std::int64_t width, std::int64_t height,
                                             std::int64_t part_x, std::int64_t part_y, int part_width,
                                             int part_height) {
  auto& cache = bitmap.scaled;
  auto hit = FindCovering(cache, width, height, part_x, part_y, part_width, part_height);
  if (hit == cache.end()) {
    ++scales_;
    // make room first: the least recently drawn sizes of this bitmap go, then the least
    // recently used pictures anywhere
    std::int64_t kept = std::int64_t(part_width) * part_height;
    for (const auto& c : cache) kept += std::int64_t(c.picture.width) * c.picture.height;
    while (!cache.empty() && (cache.size() >= kScaledPerBitmap || kept > 2 * max_cached_pixels_)) {
      auto oldest = std::min_element(cache.begin(), cache.end(),
                                     [](const Bitmap::Scaled& a, const Bitmap::Scaled& b) { return a.last_use < b.last_use; });
      kept -= std::int64_t(oldest->picture.width) * oldest->picture.height;
      held_bytes_ -= BytesOf(*oldest);
      cache.erase(oldest);
    }
    Bitmap::Scaled made;
    // one made ahead needs no pixels here: they may never have been decoded
    bitmap.last_use = use_counter_;
    if (!TakeAdoptedScaled(bitmap, width, height, part_x, part_y, part_width, part_height, made)) {
      Pixels(bitmap);
      const std::int64_t levels_before = bitmap.levels_bytes();
      made = {width, height, part_x, part_y, 0,
              ScaleRegion(bitmap.SourceFor(width, height), width, height, part_x, part_y, part_width, part_height)};
      CountLevels(bitmap, levels_before);
    }
    const std::int64_t bytes = BytesOf(made);
    MakeRoom(bytes);
    held_bytes_ += bytes;
    cache.push_back(std::move(made));
    hit = cache.end() - 1;
  }
  Touch(hit->last_use, hit->uses, hit->worth, ScaledRemakePerByte(bitmap, *hit));
  return *hit;
}

}  // namespace lumivane

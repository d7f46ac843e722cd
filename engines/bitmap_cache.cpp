#include "engines/bitmap_cache.h"

#include <algorithm>

#include "engines/bmp.h"

namespace lumivane {
namespace {

// Scaled sizes kept per decoded bitmap: enough for a burst's whole growth (six or seven sizes)
// and the size it is held at, so that every later burst of the same sprite grows from the cache;
// and at most this many pixels in all, so that a sprite drawn ever larger cannot hoard memory.
constexpr std::size_t kScaledPerBitmap = 8;
constexpr std::int64_t kScaledPixelsPerBitmap = 2 * BitmapCache::kMaxCachedScaledPixels;

}  // namespace

std::uint32_t PixelFromRgb(Rgb colour) {
  const auto c = std::uint32_t(colour);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

const Picture& Bitmap::SourceFor(std::int64_t width, std::int64_t height) {
  const Picture* best = &natural;
  for (std::size_t k = 0;; ++k) {
    const bool can_halve = best->width > 1 || best->height > 1;
    const std::int64_t half_w = best->width > 1 ? best->width / 2 : 1;
    const std::int64_t half_h = best->height > 1 ? best->height / 2 : 1;
    if (!can_halve || half_w < 2 * width || half_h < 2 * height) return *best;
    if (k == levels.size()) levels.push_back(Halve(*best));
    best = &levels[k];
  }
}

std::shared_ptr<Bitmap> BitmapCache::Acquire(const std::string& path, int32_t key) {
  auto cache_key = std::make_pair(path, key);
  if (auto it = bitmaps_.find(cache_key); it != bitmaps_.end()) return it->second;
  auto bitmap = std::make_shared<Bitmap>();
  auto bytes = files_.ReadAll(path);
  if (!bytes) return bitmap;  // not kept: the file may be readable next time
  ++decodes_;
  auto image = DecodeBmp(*bytes);
  if (!image) return bitmap;
  TransparentColour transparent;
  if (key == kKeyTopLeft) {
    transparent = {true, image->at(0, 0) & 0xFFFFFF};
  } else if (key == kKeyBlack) {
    transparent = {true, 0};
  } else if (key >= 0) {
    transparent = {true, PixelFromRgb(key)};
  }
  bitmap->natural = MakePicture(*image, transparent);
  bitmaps_.emplace(std::move(cache_key), bitmap);
  return bitmap;
}

const Picture& BitmapCache::ScaledTo(Bitmap& bitmap, std::int64_t width, std::int64_t height) {
  ++use_counter_;
  auto& cache = bitmap.scaled;
  auto hit = std::find_if(cache.begin(), cache.end(),
                          [&](const Bitmap::Scaled& c) { return c.width == width && c.height == height; });
  if (hit == cache.end()) {
    ++scales_;
    // make room first: the least recently drawn sizes go
    std::int64_t kept = width * height;
    for (const auto& c : cache) kept += std::int64_t(c.width) * c.height;
    while (!cache.empty() && (cache.size() >= kScaledPerBitmap || kept > kScaledPixelsPerBitmap)) {
      auto oldest = std::min_element(cache.begin(), cache.end(),
                                     [](const Bitmap::Scaled& a, const Bitmap::Scaled& b) { return a.last_use < b.last_use; });
      kept -= std::int64_t(oldest->width) * oldest->height;
      cache.erase(oldest);
    }
    cache.push_back({int(width), int(height), 0, Scale(bitmap.SourceFor(width, height), int(width), int(height))});
    hit = cache.end() - 1;
  }
  hit->last_use = use_counter_;
  return hit->picture;
}

Picture BitmapCache::ScaledPart(Bitmap& bitmap, std::int64_t width, std::int64_t height, std::int64_t x,
                                std::int64_t y, int part_width, int part_height) {
  ++scales_;
  return ScaleRegion(bitmap.SourceFor(width, height), width, height, x, y, part_width, part_height);
}

}  // namespace lumivane

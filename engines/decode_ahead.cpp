#include "engines/decode_ahead.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

#include "engines/bitmap_cache.h"
#include "engines/bmp.h"
#include "engines/software_display.h"

namespace lumivane {

std::vector<FileToDecode> FilesDrawnFor(FileSource& files, const std::vector<PictureAt>& pictures,
                                        int output_width, int output_height, int logical_width, int logical_height) {
  std::vector<FileToDecode> out;
  if (output_width <= 0 || output_height <= 0 || logical_width <= 0 || logical_height <= 0) return out;
  const OutputMapping mapping = OutputMapping::For(output_width, output_height, logical_width, logical_height);
  const double scale = mapping.scale;
  const bool sides_shown = mapping.X(0) > 0;
  const bool below_shown = mapping.Y(logical_height) < output_height;
  auto add = [&](const std::string& path, int32_t key, DrawnAt drawn) {
    // drawn at its own size, so enlarged as much as the show is
    const int factor = TwinFactorFor(scale, scale, [&](int k) { return files.Exists(TwinPath(path, k)); });
    FileToDecode file{factor == 1 ? path : TwinPath(path, factor), key, std::move(drawn)};
    for (const FileToDecode& seen : out) {
      // drawn twice: decoded once, and scaled ahead for the first place only
      if (seen.path == file.path && seen.key == file.key) return;
    }
    out.push_back(std::move(file));
  };
  for (const PictureAt& picture : pictures) {
    DrawnAt drawn{picture.path, -1, picture.x, picture.y, output_width, output_height, logical_width, logical_height};
    add(picture.path, picture.key, drawn);
    for (std::size_t i = 0; i < std::size(kPieceSuffixes); ++i) {
      const char* suffix = kPieceSuffixes[i];
      const bool below = std::string_view(suffix) == "-below";
      if (!(below ? below_shown : sides_shown)) continue;
      const std::string piece = PiecePath(picture.path, suffix);
      drawn.piece = int(i);
      if (files.Exists(piece)) add(piece, picture.key, drawn);
    }
  }
  return out;
}

namespace {

// The size a picture file is drawn at, from its header; nothing for a run-length file, whose size
// holds only if its whole stream decodes: that one is left to the display.
std::optional<BmpSize> HeaderSize(FileSource& files, const std::string& path) {
  std::uint64_t size = 0;
  const auto bytes = files.ReadStart(path, kBmpProbeBytes, size);
  if (!bytes) return std::nullopt;
  const auto probed = ProbeBmp(bytes->data(), bytes->size(), size);
  if (!probed || !probed->certain) return std::nullopt;
  return probed;
}

}  // namespace

namespace {

// Where a file drawn as `drawn` says is scaled to: the size the display scales it to and the part
// of that on the output, as SoftwareDisplay::DrawPicture asks for it.
struct ScalePlan {
  std::int64_t width = 0, height = 0, part_x = 0, part_y = 0;
  int part_width = 0, part_height = 0;
};

// Nothing when the display would not draw it scaled from this very file, or not on the output.
// Reads the headers of the pictures drawn.
std::optional<ScalePlan> PlanScale(FileSource& files, const std::string& file, const DrawnAt& drawn) {
  if (drawn.output_width <= 0 || drawn.output_height <= 0 || drawn.logical_width <= 0 || drawn.logical_height <= 0) {
    return std::nullopt;
  }
  const auto own = HeaderSize(files, drawn.picture);
  if (!own) return std::nullopt;
  // where it lands on the logical display, as SoftwareDisplay::Placement puts it
  std::int64_t x = drawn.x, y = drawn.y, width = own->width, height = own->height;
  std::string drawn_file = drawn.picture;
  if (drawn.piece >= 0) {
    if (std::size_t(drawn.piece) >= std::size(kPieceSuffixes)) return std::nullopt;
    drawn_file = PiecePath(drawn.picture, kPieceSuffixes[drawn.piece]);
    const auto piece = HeaderSize(files, drawn_file);
    if (!piece) return std::nullopt;
    static_assert(std::size(kPieceSuffixes) == 3, "a piece lies left of, right of or below its picture");
    if (drawn.piece == 0) x -= piece->width;
    if (drawn.piece == 1) x += width;
    if (drawn.piece == 2) y += height;
    width = piece->width;
    height = piece->height;
  }
  // and on the output, as the display maps it
  const OutputMapping mapping =
      OutputMapping::For(drawn.output_width, drawn.output_height, drawn.logical_width, drawn.logical_height);
  const double scale = mapping.scale;
  const std::int64_t x0 = mapping.X(x), y0 = mapping.Y(y), x1 = mapping.X(x + width), y1 = mapping.Y(y + height);
  const std::int64_t out_width = x1 - x0, out_height = y1 - y0;
  if (out_width <= 0 || out_height <= 0) return std::nullopt;
  // drawn from this very file (BitmapCache::SourceAt)
  const double enlarged = std::max(double(out_width) / double(width), double(out_height) / double(height));
  const int factor = TwinFactorFor(scale, enlarged, [&](int k) { return files.Exists(TwinPath(drawn_file, k)); });
  if ((factor == 1 ? drawn_file : TwinPath(drawn_file, factor)) != file) return std::nullopt;
  // only the part on the output
  const std::int64_t sx0 = std::max<std::int64_t>(x0, 0), sy0 = std::max<std::int64_t>(y0, 0);
  const std::int64_t sx1 = std::min<std::int64_t>(x1, drawn.output_width);
  const std::int64_t sy1 = std::min<std::int64_t>(y1, drawn.output_height);
  if (sx0 >= sx1 || sy0 >= sy1) return std::nullopt;
  return ScalePlan{out_width, out_height, sx0 - x0, sy0 - y0, int(sx1 - sx0), int(sy1 - sy0)};
}

std::optional<Bitmap::Scaled> ScaleAsPlanned(const std::optional<ScalePlan>& plan, Picture& pixels) {
  // drawn at its own size: copied, not scaled
  if (pixels.empty() || !plan || (plan->width == pixels.width && plan->height == pixels.height)) return std::nullopt;
  Bitmap source;
  source.natural = std::move(pixels);
  Bitmap::Scaled scaled{plan->width, plan->height, plan->part_x, plan->part_y, 0,
                        ScaleRegion(source.SourceFor(plan->width, plan->height), plan->width, plan->height,
                                    plan->part_x, plan->part_y, plan->part_width, plan->part_height)};
  pixels = std::move(source.natural);
  return scaled;
}

// The part of the file on the output scaled as ScaleAsPlanned would make it from the whole picture,
// made from only the pixels that part reads, decoded from `bytes` (the file's) under `key`, with
// the whole picture's size. Nothing where it would not be the same or cannot be done so: where
// ScaleAsPlanned gives nothing, where the display would shrink it from a halved copy of the whole
// picture, and for a run-length file.
struct PartScaledAhead {
  int width = 0, height = 0;
  Bitmap::Scaled scaled;
};
std::optional<PartScaledAhead> ScalePartAsPlanned(const std::optional<ScalePlan>& plan,
                                                  const FileBytes& bytes, int32_t key) {
  if (!plan) return std::nullopt;
  const auto size = ProbeBmp(bytes.data(), bytes.size(), bytes.size());
  if (!size || !size->certain || (plan->width == size->width && plan->height == size->height)) return std::nullopt;
  // a halved copy is made from all of it
  if (Bitmap::ShrinksFromHalving(size->width, size->height, plan->width, plan->height)) return std::nullopt;
  const ScaleReads xs = ScaleReadsFor(size->width, plan->width, plan->part_x, plan->part_width);
  const ScaleReads ys = ScaleReadsFor(size->height, plan->height, plan->part_y, plan->part_height);
  if (xs.end <= xs.first || ys.end <= ys.first) return std::nullopt;
  auto part =
      DecodePicturePart(bytes.data(), bytes.size(), key, xs.first, ys.first, xs.end - xs.first, ys.end - ys.first);
  if (!part) return std::nullopt;
  Picture scaled = ScaleRegionOfPart(*part, xs.first, ys.first, size->width, size->height, plan->width, plan->height,
                                     plan->part_x, plan->part_y, plan->part_width, plan->part_height);
  if (scaled.empty()) return std::nullopt;
  return PartScaledAhead{size->width, size->height,
                         Bitmap::Scaled{plan->width, plan->height, plan->part_x, plan->part_y, 0, std::move(scaled)}};
}

}  // namespace

std::optional<Bitmap::Scaled> ScaleAsDrawn(FileSource& files, const std::string& file, const DrawnAt& drawn,
                                           Picture& pixels) {
  if (pixels.empty()) return std::nullopt;
  return ScaleAsPlanned(PlanScale(files, file, drawn), pixels);
}

DecodeAhead::DecodeAhead(FileSource& files, std::vector<FileToDecode> wanted, int back_width, int back_height)
    : files_(files),
      wanted_(std::move(wanted)),
      back_width_(back_width > 0 && back_height > 0 ? back_width : 0),
      back_height_(back_width > 0 && back_height > 0 ? back_height : 0),
      decoded_(wanted_.size() + 1) {
  try {
    thread_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
    // no thread to be had: Take makes everything
  }
}

DecodeAhead::~DecodeAhead() {
  // nothing more is started; what is under way is finished before the thread goes
  next_job_.store(decoded_.size());
  if (thread_.joinable()) thread_.join();
}

void DecodeAhead::Work() {
  for (;;) {
    const std::size_t job = next_job_.fetch_add(1);
    if (job >= decoded_.size()) return;
    Do(job);
  }
}

void DecodeAhead::Do(std::size_t job) {
  if (job == 0) {
    Image back = back_width_ > 0 ? Image(back_width_, back_height_, 0) : Image();
    std::lock_guard lock(back_mutex_);
    back_ = std::move(back);
    back_done_ = true;
    back_made_.notify_all();
    return;
  }
  const FileToDecode& file = wanted_[job - 1];
  Decoded decoded{file, {}, {}, {}};
  const auto bytes = files_.MapOrRead(file.path);
  if (!bytes) return;
  const std::optional<ScalePlan> plan = file.drawn ? PlanScale(files_, file.path, *file.drawn) : std::nullopt;
  // Only what the part on the output reads is decoded: a panorama piece beside a 16:9 screen's
  // scene shows a fifth of its width.
  if (auto part = ScalePartAsPlanned(plan, *bytes, file.key)) {
    decoded.scaled = std::move(part->scaled);
    decoded.size_only = std::make_pair(part->width, part->height);
    decoded_[job] = std::move(decoded);
    return;
  }
  decoded.pixels = DecodePicture(bytes->data(), bytes->size(), file.key);
  decoded.scaled = ScaleAsPlanned(plan, decoded.pixels);
  decoded_[job] = std::move(decoded);
}

Image DecodeAhead::TakeBackBuffer() {
  if (back_taken_) return Image();
  back_taken_ = true;
  std::size_t unclaimed = 0;
  if (next_job_.compare_exchange_strong(unclaimed, 1)) Do(0);
  std::unique_lock lock(back_mutex_);
  back_made_.wait(lock, [this] { return back_done_; });
  return std::move(back_);
}

DecodeAhead::Taken DecodeAhead::Take() {
  Taken taken;
  if (taken_) return taken;
  taken_ = true;
  Work();
  if (thread_.joinable()) thread_.join();
  taken.back_buffer = TakeBackBuffer();
  for (std::size_t i = 0; i < wanted_.size(); ++i) {
    if (decoded_[i + 1]) taken.pictures.push_back(std::move(*decoded_[i + 1]));
  }
  return taken;
}

void AdoptInto(BitmapCache& cache, std::vector<DecodeAhead::Decoded> pictures) {
  for (DecodeAhead::Decoded& d : pictures) {
    if (d.scaled) cache.AdoptScaled(d.file.path, d.file.key, std::move(*d.scaled));
    if (d.size_only) {
      cache.AdoptSize(d.file.path, d.file.key, d.size_only->first, d.size_only->second);
    } else {
      cache.AdoptDecoded(d.file.path, d.file.key, std::move(d.pixels));
    }
  }
}

}  // namespace lumivane

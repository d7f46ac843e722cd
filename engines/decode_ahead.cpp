#include "engines/decode_ahead.h"

#include <cmath>
#include <string_view>
#include <system_error>
#include <utility>

#include "engines/bitmap_cache.h"
#include "engines/software_display.h"

namespace lumivane {

std::vector<FileToDecode> FilesDrawnFor(FileSource& files, const std::vector<FileToDecode>& pictures,
                                        int output_width, int output_height, int logical_width, int logical_height) {
  std::vector<FileToDecode> out;
  if (output_width <= 0 || output_height <= 0 || logical_width <= 0 || logical_height <= 0) return out;
  const double scale = SoftwareDisplay::ScaleFor(output_width, output_height, logical_width, logical_height);
  // the output pixel edges of the logical display, as the display rounds them
  const auto left_edge = std::floor((output_width - logical_width * scale) / 2 + 0.5);
  const auto bottom_edge = std::floor((output_height - logical_height * scale) / 2 + logical_height * scale + 0.5);
  const bool sides_shown = left_edge > 0;
  const bool below_shown = bottom_edge < output_height;
  auto add = [&](const std::string& path, int32_t key) {
    // drawn at its own size, so enlarged as much as the show is
    const int factor = TwinFactorFor(scale, scale, [&](int k) { return files.Exists(TwinPath(path, k)); });
    FileToDecode file{factor == 1 ? path : TwinPath(path, factor), key};
    for (const FileToDecode& seen : out) {
      if (seen == file) return;
    }
    out.push_back(std::move(file));
  };
  for (const FileToDecode& picture : pictures) {
    add(picture.path, picture.key);
    for (const char* suffix : kPieceSuffixes) {
      const bool below = std::string_view(suffix) == "-below";
      if (!(below ? below_shown : sides_shown)) continue;
      const std::string piece = PiecePath(picture.path, suffix);
      if (files.Exists(piece)) add(piece, picture.key);
    }
  }
  return out;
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
  Picture pixels;
  if (DecodeFile(files_, wanted_[job - 1].path, wanted_[job - 1].key, pixels)) decoded_[job] = std::move(pixels);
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
    if (decoded_[i + 1]) taken.pictures.push_back({wanted_[i], std::move(*decoded_[i + 1])});
  }
  return taken;
}

}  // namespace lumivane

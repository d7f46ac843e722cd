#include "engines/software_display.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "engines/bmp.h"
#include "engines/picture.h"

namespace lumivane {
namespace {

// Bit depths a caller may ask for; the back buffer is 32-bit in every case.
constexpr std::array<int32_t, 5> kAcceptedBits = {8, 15, 16, 24, 32};

// Scaled sizes kept per decoded bitmap: enough for a burst's whole growth (six or seven sizes)
// and the size it is held at, so that every later burst of the same sprite grows from the cache;
// and at most this many pixels in all, so that a sprite drawn ever larger cannot hoard memory.
constexpr std::size_t kScaledPerBitmap = 8;
constexpr std::int64_t kScaledPixelsPerBitmap = 2 * SoftwareDisplay::kMaxCachedScaledPixels;

int32_t Saturate(std::int64_t v) {
  return int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

struct SoftwareDisplay::Bitmap {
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
  const Picture& SourceFor(std::int64_t width, std::int64_t height) {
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
};

struct SoftwareDisplay::Sprite {
  std::vector<std::shared_ptr<Bitmap>> frames;  // frame n is frames[n - 1]; null or empty draws nothing
  int32_t frame = 1;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = -1;  // -1: not set, the frame's own size
  int32_t height = -1;
  int32_t delay_ms = 0;
  std::uint32_t last_change_ms = 0;
};

// One entry of the display list: exactly what decides the pixels an operation makes, so that two
// equal lists compose equal pictures.
struct SoftwareDisplay::Op {
  enum class Kind : std::uint8_t { kFill, kSprite, kFont, kText };
  Kind kind = Kind::kFill;
  std::uint32_t pixel = 0;                  // fill: its colour; text: its colour
  int32_t x = 0, y = 0;                     // sprite, text: top-left corner
  std::int64_t width = 0, height = 0;       // sprite: drawn size
  std::shared_ptr<Bitmap> bitmap;           // sprite: the picture; its pixels never change
  std::string text;                         // text: the text
  std::optional<FontChoice> font;           // font: the selection
  bool operator==(const Op&) const = default;
};

SoftwareDisplay::SoftwareDisplay(Clock& clock, FileSource& files, Presenter& presenter, TextRasterizer* text)
    : clock_(clock), files_(files), presenter_(presenter), text_(text) {}

SoftwareDisplay::~SoftwareDisplay() = default;

std::uint32_t SoftwareDisplay::ToPixel(Rgb colour) {
  const auto c = std::uint32_t(colour);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

bool SoftwareDisplay::OpenDisplay(int32_t width, int32_t height, int32_t bits, const std::string&) {
  if (width < 1 || height < 1 || width > kMaxDisplaySide || height > kMaxDisplaySide) return false;
  if (std::find(kAcceptedBits.begin(), kAcceptedBits.end(), bits) == kAcceptedBits.end()) return false;
  back_ = Image(width, height, 0);
  owed_rows_.assign(std::size_t(height), 0);
  fill_owed_ = false;
  open_ = true;
  // what was drawn on the old buffer is gone with it
  previous_.clear();
  BeginList();
  must_present_ = true;
  return true;
}

SpriteId SoftwareDisplay::CreateSprite() {
  if (sprites_.size() >= std::size_t(kMaxSprites)) return 0;
  auto sprite = std::make_unique<Sprite>();
  sprite->last_change_ms = clock_.NowMs();
  sprites_.push_back(std::move(sprite));
  return SpriteId(sprites_.size());
}

SoftwareDisplay::Sprite* SoftwareDisplay::Find(SpriteId id) {
  if (id < 1 || std::size_t(id) > sprites_.size()) return nullptr;
  return sprites_[std::size_t(id) - 1].get();
}

std::shared_ptr<SoftwareDisplay::Bitmap> SoftwareDisplay::Acquire(const std::string& path, int32_t key) {
  auto cache_key = std::make_pair(path, key);
  if (auto it = bitmaps_.find(cache_key); it != bitmaps_.end()) return it->second;
  auto bitmap = std::make_shared<Bitmap>();
  auto bytes = files_.ReadAll(path);
  if (!bytes) return bitmap;  // not kept: the file may be readable next time
  ++stats_.decodes;
  auto image = DecodeBmp(*bytes);
  if (!image) return bitmap;
  TransparentColour transparent;
  if (key == kKeyTopLeft) {
    transparent = {true, image->at(0, 0) & 0xFFFFFF};
  } else if (key == kKeyBlack) {
    transparent = {true, 0};
  } else if (key >= 0) {
    transparent = {true, ToPixel(key)};
  }
  bitmap->natural = MakePicture(*image, transparent);
  bitmaps_.emplace(std::move(cache_key), bitmap);
  return bitmap;
}

void SoftwareDisplay::LoadFrame(SpriteId id, int32_t frame, const std::string& path, int32_t key) {
  Sprite* s = Find(id);
  if (s == nullptr || frame < 1 || frame > kMaxFrames) return;
  if (s->frames.size() < std::size_t(frame)) s->frames.resize(std::size_t(frame));
  s->frames[std::size_t(frame) - 1] = Acquire(path, key);
}

void SoftwareDisplay::SetX(SpriteId id, int32_t x) {
  if (Sprite* s = Find(id)) s->x = x;
}

void SoftwareDisplay::SetY(SpriteId id, int32_t y) {
  if (Sprite* s = Find(id)) s->y = y;
}

void SoftwareDisplay::SetWidth(SpriteId id, int32_t width) {
  if (Sprite* s = Find(id)) s->width = std::max(width, 0);
}

void SoftwareDisplay::SetHeight(SpriteId id, int32_t height) {
  if (Sprite* s = Find(id)) s->height = std::max(height, 0);
}

const SoftwareDisplay::Bitmap* SoftwareDisplay::CurrentBitmap(const Sprite& s) const {
  if (s.frame < 1 || std::size_t(s.frame) > s.frames.size()) return nullptr;
  return s.frames[std::size_t(s.frame) - 1].get();
}

int32_t SoftwareDisplay::GetWidth(SpriteId id) {
  Sprite* s = Find(id);
  if (s == nullptr) return 0;
  if (s->width >= 0) return s->width;
  const Bitmap* b = CurrentBitmap(*s);
  return b ? b->natural.width : 0;
}

int32_t SoftwareDisplay::GetHeight(SpriteId id) {
  Sprite* s = Find(id);
  if (s == nullptr) return 0;
  if (s->height >= 0) return s->height;
  const Bitmap* b = CurrentBitmap(*s);
  return b ? b->natural.height : 0;
}

int32_t SoftwareDisplay::GetY(SpriteId id) {
  Sprite* s = Find(id);
  return s ? s->y : 0;
}

void SoftwareDisplay::SetFrameDelay(SpriteId id, int32_t delay_ms) {
  if (Sprite* s = Find(id)) s->delay_ms = std::max(delay_ms, 0);
}

bool SoftwareDisplay::DelayElapsed(SpriteId id) {
  Sprite* s = Find(id);
  if (s == nullptr) return false;
  if (s->delay_ms == 0) return true;
  // unsigned difference: correct across the wrap of the 32-bit tick count
  return clock_.NowMs() - s->last_change_ms >= std::uint32_t(s->delay_ms);
}

void SoftwareDisplay::NextFrame(SpriteId id) {
  Sprite* s = Find(id);
  if (s == nullptr) return;
  s->frame = std::size_t(s->frame) >= s->frames.size() ? 1 : s->frame + 1;
  s->last_change_ms = clock_.NowMs();
}

void SoftwareDisplay::SetFrame(SpriteId id, int32_t frame) {
  Sprite* s = Find(id);
  if (s == nullptr || frame < 1 || frame > kMaxFrames) return;
  s->frame = frame;
  s->last_change_ms = clock_.NowMs();
}

int32_t SoftwareDisplay::GetFrame(SpriteId id) {
  Sprite* s = Find(id);
  return s ? s->frame : 0;
}

void SoftwareDisplay::MoveUp(SpriteId id, int32_t pixels) {
  if (Sprite* s = Find(id)) s->y = Saturate(std::int64_t(s->y) - pixels);
}

void SoftwareDisplay::BeginList() {
  ops_.clear();
  composed_ = 0;
  start_font_ = selected_;
  uses_start_font_ = false;
  font_recorded_ = false;
}

void SoftwareDisplay::Record(Op op) { ops_.push_back(std::move(op)); }

void SoftwareDisplay::Fill(Rgb colour) {
  if (!open_) return;
  BeginList();  // nothing drawn before a fill can show
  Op op;
  op.kind = Op::Kind::kFill;
  op.pixel = ToPixel(colour);
  Record(std::move(op));
}

void SoftwareDisplay::Settle() const {
  for (; composed_ < ops_.size(); ++composed_) {
    if (composed_ == 0) compose_font_ = start_font_;
    Compose(ops_[composed_]);
    dirty_ = true;
  }
}

void SoftwareDisplay::Compose(const Op& op) const {
  switch (op.kind) {
    case Op::Kind::kFill:
      fill_pixel_ = op.pixel;
      std::fill(owed_rows_.begin(), owed_rows_.end(), std::uint8_t(1));
      fill_owed_ = true;
      return;
    case Op::Kind::kSprite:
      ComposeSprite(op);
      return;
    case Op::Kind::kFont:
      compose_font_ = op.font;
      return;
    case Op::Kind::kText:
      if (compose_font_ && compose_font_ != rasterizer_font_) {
        const FontChoice& f = *compose_font_;
        text_->SelectFont(f.face, f.size, f.weight_code, f.bold, f.italic, f.underline);
        rasterizer_font_ = compose_font_;
      }
      SettleFill();  // the text may touch any row
      text_->RenderText(back_, op.text, op.x, op.y, op.pixel);
      return;
  }
}

void SoftwareDisplay::SettleFill() const {
  if (!fill_owed_) return;
  for (std::size_t y = 0; y < owed_rows_.size(); ++y) {
    if (owed_rows_[y] == 0) continue;
    auto row = back_.pixels.begin() + std::ptrdiff_t(y * std::size_t(back_.width));
    std::fill(row, row + back_.width, fill_pixel_);
    owed_rows_[y] = 0;
  }
  fill_owed_ = false;
}

OwedFill SoftwareDisplay::Owed() const {
  return OwedFill{fill_owed_ ? owed_rows_.data() : nullptr, fill_pixel_};
}

void SoftwareDisplay::Draw(SpriteId id) {
  Sprite* s = Find(id);
  if (s == nullptr || !open_) return;
  if (s->frame < 1 || std::size_t(s->frame) > s->frames.size()) return;
  Bitmap* bitmap = s->frames[std::size_t(s->frame) - 1].get();
  if (bitmap == nullptr || bitmap->natural.empty()) return;
  const Picture& natural = bitmap->natural;
  const std::int64_t width = s->width >= 0 ? s->width : natural.width;
  const std::int64_t height = s->height >= 0 ? s->height : natural.height;
  if (width <= 0 || height <= 0) return;
  // nothing to do, and above all nothing to scale, when the sprite is wholly off screen
  if (s->x >= back_.width || s->y >= back_.height || s->x + width <= 0 || s->y + height <= 0) return;
  Op op;
  op.kind = Op::Kind::kSprite;
  op.x = s->x;
  op.y = s->y;
  op.width = width;
  op.height = height;
  op.bitmap = s->frames[std::size_t(s->frame) - 1];
  Record(std::move(op));
}

void SoftwareDisplay::ComposeSprite(const Op& op) const {
  Bitmap& bitmap = *op.bitmap;
  if (op.width == bitmap.natural.width && op.height == bitmap.natural.height) {
    Composite(back_, bitmap.natural, op.x, op.y, Owed());
    return;
  }
  DrawScaled(op, bitmap);
}

void SoftwareDisplay::DrawScaled(const Op& s, Bitmap& bitmap) const {
  const std::int64_t width = s.width, height = s.height;
  if (width * height > kMaxCachedScaledPixels) {
    // Only the part on screen is made, so an absurd size costs no more than a screenful.
    const std::int64_t x0 = std::max<std::int64_t>(s.x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(s.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(s.x + width, back_.width);
    const std::int64_t y1 = std::min<std::int64_t>(s.y + height, back_.height);
    ++stats_.scales;
    Picture part = ScaleRegion(bitmap.SourceFor(width, height), width, height, x0 - s.x, y0 - s.y, int(x1 - x0),
                               int(y1 - y0));
    Composite(back_, part, x0, y0, Owed());
    return;
  }
  ++use_counter_;
  auto& cache = bitmap.scaled;
  auto hit = std::find_if(cache.begin(), cache.end(),
                          [&](const Bitmap::Scaled& c) { return c.width == width && c.height == height; });
  if (hit == cache.end()) {
    ++stats_.scales;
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
  Composite(back_, hit->picture, s.x, s.y, Owed());
}

// The rasterizer is told at the first text drawn in the font, which is when it matters.
void SoftwareDisplay::SelectFont(const std::string& face, int32_t size, int32_t weight_code, bool bold,
                                 bool italic, bool underline) {
  selected_ = FontChoice{face, size, weight_code, bold, italic, underline};
  if (text_ == nullptr || !open_) return;
  Op op;
  op.kind = Op::Kind::kFont;
  op.font = selected_;
  Record(std::move(op));
  font_recorded_ = true;
}

void SoftwareDisplay::DrawString(const std::string& text, int32_t x, int32_t y, Rgb colour) {
  if (text_ == nullptr || !open_) return;
  if (!font_recorded_) uses_start_font_ = true;
  Op op;
  op.kind = Op::Kind::kText;
  op.x = x;
  op.y = y;
  op.pixel = ToPixel(colour);
  op.text = text;
  Record(std::move(op));
}

void SoftwareDisplay::Flip() {
  if (!open_) return;
  // A list that starts with a fill decides every pixel, so an equal one makes the same picture.
  // One that does not draws over what is there; only drawing nothing at all leaves that as it is.
  const bool unchanged =
      !must_present_ &&
      (ops_.empty() || (ops_.front().kind == Op::Kind::kFill && ops_ == previous_ &&
                          (!uses_start_font_ || start_font_ == previous_start_font_)));
  if (unchanged) {
    // Someone read the picture half-drawn: finish it, so that it is again the one presented.
    if (dirty_) Settle();
    ++stats_.frames_unchanged;
  } else {
    Settle();
    SettleFill();
    presenter_.Present(back_);
    ++stats_.frames_presented;
    must_present_ = false;
    if (!ops_.empty()) {
      std::swap(ops_, previous_);
      previous_start_font_ = start_font_;
    }
  }
  dirty_ = false;
  BeginList();
}

void SoftwareDisplay::SetVisible(bool visible) { visible_ = visible; }

void SoftwareDisplay::SetEventSink(DisplayEvents* sink) { sink_ = sink; }

void SoftwareDisplay::RaiseFrame() {
  if (sink_ != nullptr) sink_->OnFrame();
}

void SoftwareDisplay::RaiseMouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) {
  if (sink_ != nullptr) sink_->OnMouseMove(button, shift, x, y);
}

void SoftwareDisplay::RaiseMouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) {
  if (sink_ != nullptr) sink_->OnMouseDown(button, shift, x, y);
}

void SoftwareDisplay::RaiseKeyDown(int32_t key_code, int32_t shift) {
  if (sink_ != nullptr) sink_->OnKeyDown(key_code, shift);
}

}  // namespace lumivane

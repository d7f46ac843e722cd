#include "engines/software_display.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "engines/picture.h"

namespace lumivane {
namespace {

// Bit depths a caller may ask for; the back buffer is 32-bit in every case.
constexpr std::array<int32_t, 5> kAcceptedBits = {8, 15, 16, 24, 32};

// Decoded twins and scaled pictures may hold this many bytes per byte of the output picture,
// within these bounds: enough that a burst's sizes stay made, little enough that a 4K screen
// stays well within a screen saver's means. Only what is drawn is decoded, and only the sizes
// drawn are kept, so even within the least the show's pictures at 800 x 600 are made again from
// their files (tens of kilobytes each) only now and then. At 3840 x 2160 the scenery alone holds
// about 33 MB; the ceiling leaves the bursts about 15 MB beside it, which halves how often they
// are decoded and scaled again there (a show of two minutes: 840 decodes at 40 MB, 538 at 48)
// while the whole process stays near 100 MB.
constexpr double kCacheBytesPerOutputByte = 2.5;
constexpr std::int64_t kMinCacheBytes = std::int64_t(4) << 20;
constexpr std::int64_t kMaxCacheBytes = std::int64_t(48) << 20;
// When the changed rectangles cover more than this share of the output, the whole picture is
// composed at once: a few large rectangles cost more than one pass.
constexpr double kMostForRects = 0.6;

bool Overlap(const PixelRect& a, const PixelRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

PixelRect Bounds(const PixelRect& a, const PixelRect& b) {
  const int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int32_t x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

std::int64_t AreaOfRect(const PixelRect& r) { return std::int64_t(r.width) * r.height; }

PixelRect Intersect(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, const PixelRect& within) {
  x0 = std::max<std::int64_t>(x0, within.x);
  y0 = std::max<std::int64_t>(y0, within.y);
  x1 = std::min<std::int64_t>(x1, std::int64_t(within.x) + within.width);
  y1 = std::min<std::int64_t>(y1, std::int64_t(within.y) + within.height);
  if (x0 >= x1 || y0 >= y1) return {};
  return PixelRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

}  // namespace

// Overlapping rectangles become their bounding box until none overlap; past `most`, the pairs
// whose bounding box adds the least area are merged too.
std::vector<PixelRect> MergeRects(std::vector<PixelRect> rects, std::size_t most) {
  rects.erase(std::remove_if(rects.begin(), rects.end(), [](const PixelRect& r) { return r.empty(); }), rects.end());
  most = std::max<std::size_t>(most, 1);
  for (;;) {
    bool merged = false;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      for (std::size_t j = i + 1; j < rects.size();) {
        if (Overlap(rects[i], rects[j])) {
          rects[i] = Bounds(rects[i], rects[j]);
          rects[j] = rects.back();
          rects.pop_back();
          merged = true;
        } else {
          ++j;
        }
      }
    }
    if (merged) continue;
    if (rects.size() <= most) return rects;
    std::size_t best_i = 0, best_j = 1;
    std::int64_t best_cost = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < rects.size(); ++i) {
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        const std::int64_t cost = AreaOfRect(Bounds(rects[i], rects[j])) - AreaOfRect(rects[i]) - AreaOfRect(rects[j]);
        if (cost < best_cost) {
          best_cost = cost;
          best_i = i;
          best_j = j;
        }
      }
    }
    rects[best_i] = Bounds(rects[best_i], rects[best_j]);
    rects[best_j] = rects.back();
    rects.pop_back();
  }
}

namespace {

int32_t Saturate(std::int64_t v) {
  return int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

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

SoftwareDisplay::SoftwareDisplay(Clock& clock, FileSource& files, Presenter& presenter, TextRasterizer* text)
    : SoftwareDisplay(clock, std::make_shared<BitmapCache>(files), presenter, text) {}

SoftwareDisplay::SoftwareDisplay(Clock& clock, std::shared_ptr<BitmapCache> bitmaps, Presenter& presenter,
                                 TextRasterizer* text)
    : clock_(clock), presenter_(presenter), text_(text), bitmaps_(std::move(bitmaps)) {}

SoftwareDisplay::~SoftwareDisplay() = default;

std::uint32_t SoftwareDisplay::ToPixel(Rgb colour) { return PixelFromRgb(colour); }

bool SoftwareDisplay::OpenDisplay(int32_t width, int32_t height, int32_t bits, const std::string&) {
  if (width < 1 || height < 1 || width > kMaxDisplaySide || height > kMaxDisplaySide) return false;
  if (std::find(kAcceptedBits.begin(), kAcceptedBits.end(), bits) == kAcceptedBits.end()) return false;
  logical_width_ = width;
  logical_height_ = height;
  open_ = true;
  Resize();
  // what was drawn on the old buffer is gone with it
  list_.ForgetPresented();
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

void SoftwareDisplay::LoadFrame(SpriteId id, int32_t frame, const std::string& path, int32_t key) {
  Sprite* s = Find(id);
  if (s == nullptr || frame < 1 || frame > kMaxFrames) return;
  if (s->frames.size() < std::size_t(frame)) s->frames.resize(std::size_t(frame));
  // its header is read when the frame is first measured or drawn
  s->frames[std::size_t(frame) - 1] = bitmaps_->Name(path, key);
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

Bitmap* SoftwareDisplay::CurrentBitmap(const Sprite& s) {
  if (s.frame < 1 || std::size_t(s.frame) > s.frames.size()) return nullptr;
  Bitmap* bitmap = s.frames[std::size_t(s.frame) - 1].get();
  return bitmap ? &bitmaps_->Settle(*bitmap) : nullptr;
}

int32_t SoftwareDisplay::GetWidth(SpriteId id) {
  Sprite* s = Find(id);
  if (s == nullptr) return 0;
  if (s->width >= 0) return s->width;
  const Bitmap* b = CurrentBitmap(*s);
  return b ? b->width : 0;
}

int32_t SoftwareDisplay::GetHeight(SpriteId id) {
  Sprite* s = Find(id);
  if (s == nullptr) return 0;
  if (s->height >= 0) return s->height;
  const Bitmap* b = CurrentBitmap(*s);
  return b ? b->height : 0;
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
  list_.Begin(selected_);
  composed_ = 0;
}

void SoftwareDisplay::Fill(Rgb colour) {
  if (!open_) return;
  BeginList();  // nothing drawn before a fill can show
  DisplayOp op;
  op.kind = DisplayOp::Kind::kFill;
  op.pixel = ToPixel(colour);
  list_.Add(std::move(op));
}

void SoftwareDisplay::Settle() const {
  const std::vector<DisplayOp>& ops = list_.ops();
  for (; composed_ < ops.size(); ++composed_) {
    if (composed_ == 0) compose_font_ = list_.start_font();
    Compose(ops[composed_], nullptr);
    dirty_ = true;
  }
}

void SoftwareDisplay::Compose(const DisplayOp& op, const PixelRect* clip) const {
  switch (op.kind) {
    case DisplayOp::Kind::kFill:
      // owed, like a whole fill: written with what is drawn first on each row
      fill_pixel_ = op.pixel;
      if (clip != nullptr) {
        fill_x0_ = clip->x;
        fill_x1_ = clip->x + clip->width;
        std::fill(owed_rows_.begin() + clip->y, owed_rows_.begin() + clip->y + clip->height, std::uint8_t(1));
      } else {
        fill_x0_ = 0;
        fill_x1_ = back_.width;
        std::fill(owed_rows_.begin(), owed_rows_.end(), std::uint8_t(1));
      }
      fill_owed_ = true;
      return;
    case DisplayOp::Kind::kSprite:
      ComposeSprite(op, clip);
      return;
    case DisplayOp::Kind::kFont:
      compose_font_ = op.font;
      return;
    case DisplayOp::Kind::kText:
      UseFont(compose_font_);
      SettleFill();  // the text may touch any row
      text_->RenderText(back_, op.text, int32_t(OutputX(op.x)), int32_t(OutputY(op.y)), op.pixel,
                        clip != nullptr ? *clip : Whole());
      return;
  }
}

void SoftwareDisplay::UseFont(const std::optional<FontChoice>& font) const {
  if (!font || (font == rasterizer_font_ && rasterizer_scale_ == mapping_.scale)) return;
  const FontChoice& f = *font;
  text_->SelectFont(f.face, f.size, f.weight_code, f.bold, f.italic, f.underline, mapping_.scale);
  rasterizer_font_ = font;
  rasterizer_scale_ = mapping_.scale;
}

void SoftwareDisplay::SettleFill() const {
  if (!fill_owed_) return;
  for (std::size_t y = 0; y < owed_rows_.size(); ++y) {
    if (owed_rows_[y] == 0) continue;
    std::uint32_t* row = back_.pixels.data() + y * std::size_t(back_.width);
    FillPixels(row + fill_x0_, row + fill_x1_, fill_pixel_);
    owed_rows_[y] = 0;
  }
  fill_owed_ = false;
}

OwedFill SoftwareDisplay::Owed() const {
  return OwedFill{fill_owed_ ? owed_rows_.data() : nullptr, fill_pixel_, fill_x0_, fill_x1_};
}

void SoftwareDisplay::Draw(SpriteId id) {
  Sprite* s = Find(id);
  if (s == nullptr || !open_) return;
  Bitmap* bitmap = CurrentBitmap(*s);
  if (bitmap == nullptr || bitmap->width == 0) return;
  const std::int64_t width = s->width >= 0 ? s->width : bitmap->width;
  const std::int64_t height = s->height >= 0 ? s->height : bitmap->height;
  if (width == 0 || height == 0) return;
  // nothing to do, and above all nothing to scale, when the sprite and its pieces are wholly off
  // the output
  bitmaps_->FindPieces(*bitmap);
  bool visible = false;
  for (const Placed& p : Placement(*bitmap, s->x, s->y, width, height)) {
    visible = visible || !Intersect(p.x0, p.y0, p.x1, p.y1, Whole()).empty();
  }
  if (!visible) return;
  DisplayOp op;
  op.kind = DisplayOp::Kind::kSprite;
  op.x = s->x;
  op.y = s->y;
  op.width = width;
  op.height = height;
  op.bitmap = s->frames[std::size_t(s->frame) - 1];
  list_.Add(std::move(op));
}

std::vector<SoftwareDisplay::Placed> SoftwareDisplay::Placement(Bitmap& bitmap, std::int64_t x, std::int64_t y,
                                                                std::int64_t width, std::int64_t height) const {
  std::vector<Placed> out;
  out.push_back({&bitmap, OutputX(x), OutputY(y), OutputX(x + width), OutputY(y + height)});
  // pieces keep their own size, beside the sprite as drawn
  if (const Bitmap* left = bitmap.left.get()) {
    out.push_back({bitmap.left.get(), OutputX(x - left->width), OutputY(y), OutputX(x),
                   OutputY(y + left->height)});
  }
  if (const Bitmap* right = bitmap.right.get()) {
    out.push_back({bitmap.right.get(), OutputX(x + width), OutputY(y), OutputX(x + width + right->width),
                   OutputY(y + right->height)});
  }
  if (const Bitmap* below = bitmap.below.get()) {
    out.push_back({bitmap.below.get(), OutputX(x), OutputY(y + height), OutputX(x + below->width),
                   OutputY(y + height + below->height)});
  }
  return out;
}

void SoftwareDisplay::ComposeSprite(const DisplayOp& op, const PixelRect* clip) const {
  for (const Placed& p : Placement(*op.bitmap, op.x, op.y, op.width, op.height)) {
    DrawPicture(*p.bitmap, p.x0, p.y0, p.x1, p.y1, clip);
  }
}

void SoftwareDisplay::DrawPicture(Bitmap& bitmap, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                                  const PixelRect* clip) const {
  const std::int64_t width = x1 - x0, height = y1 - y0;
  const double enlarged = std::max(double(width) / bitmap.width, double(height) / bitmap.height);
  // Only the part on the output is made and kept, so a picture reaching far past the screen's
  // edges (the scenery's side pieces, an absurd size) costs no more than a screenful.
  const PixelRect shown = Intersect(x0, y0, x1, y1, Whole());
  const PixelRect visible = clip != nullptr ? Intersect(x0, y0, x1, y1, *clip) : shown;
  if (visible.empty()) {
    // Outside the changed areas, but still on the screen: the scenery beside the scene may go
    // untouched for a minute, and making it again when a rocket crosses it would stall that frame.
    if (!shown.empty()) {
      bitmaps_->KeepScaled(bitmap, mapping_.scale, enlarged, width, height, shown.x - x0, shown.y - y0, shown.width,
                           shown.height);
    }
    return;
  }
  const OwedFill owed = Owed();
  Bitmap& source = bitmaps_->SourceAt(bitmap, mapping_.scale, enlarged);
  if (width == source.width && height == source.height) {
    Composite(back_, bitmaps_->Pixels(source), x0, y0, owed, clip);
    return;
  }
  const Bitmap::Scaled& scaled =
      bitmaps_->ScaledTo(source, width, height, shown.x - x0, shown.y - y0, shown.width, shown.height);
  Composite(back_, scaled.picture, x0 + scaled.x, y0 + scaled.y, owed, clip);
}

PixelRect SoftwareDisplay::AreaOf(const DisplayOp& op, const std::optional<FontChoice>& font) const {
  if (op.kind == DisplayOp::Kind::kSprite) {
    PixelRect area;
    for (const Placed& p : Placement(*op.bitmap, op.x, op.y, op.width, op.height)) {
      const PixelRect r = Intersect(p.x0, p.y0, p.x1, p.y1, Whole());
      if (!r.empty()) area = area.empty() ? r : Bounds(area, r);
    }
    return area;
  }
  if (op.kind != DisplayOp::Kind::kText) return {};
  UseFont(font);
  const PixelRect extent = text_->TextExtent(op.text, int32_t(OutputX(op.x)), int32_t(OutputY(op.y)));
  if (extent.empty()) return {};
  return Intersect(extent.x, extent.y, std::int64_t(extent.x) + extent.width, std::int64_t(extent.y) + extent.height,
                   Whole());
}

// The rasterizer is told at the first text drawn in the font, which is when it matters.
void SoftwareDisplay::SelectFont(const std::string& face, int32_t size, int32_t weight_code, bool bold,
                                 bool italic, bool underline) {
  selected_ = FontChoice{face, size, weight_code, bold, italic, underline};
  if (text_ == nullptr || !open_) return;
  DisplayOp op;
  op.kind = DisplayOp::Kind::kFont;
  op.font = selected_;
  list_.Add(std::move(op));
}

void SoftwareDisplay::DrawString(const std::string& text, int32_t x, int32_t y, Rgb colour) {
  if (text_ == nullptr || !open_) return;
  DisplayOp op;
  op.kind = DisplayOp::Kind::kText;
  op.x = x;
  op.y = y;
  op.pixel = ToPixel(colour);
  op.text = text;
  list_.Add(std::move(op));
}

void SoftwareDisplay::Flip() {
  if (!open_) return;
  const bool unchanged = !must_present_ && list_.RepeatsPresented();
  if (unchanged) {
    // Someone read the picture half-drawn: finish it, so that it is again the one presented.
    if (dirty_) Settle();
    ++stats_.frames_unchanged;
  } else {
    const auto measure = [this] {
      list_.Measure([this](const DisplayOp& op, const std::optional<FontChoice>& font) { return AreaOf(op, font); });
    };
    std::vector<PixelRect> changed;
    bool whole = must_present_ || dirty_ || !list_.StartsLikePresented();
    if (!whole) {
      measure();
      changed = MergeRects(list_.Changes(), kMaxChangedRects);
      std::int64_t area = 0;
      for (const PixelRect& r : changed) area += AreaOfRect(r);
      whole = double(area) > kMostForRects * double(back_.width) * double(back_.height);
    }
    if (whole) {
      Settle();
      SettleFill();
      changed.assign(1, Whole());
      // where this picture's ops lie, for comparing the next frame with it
      if (list_.areas().size() != list_.ops().size()) measure();
    } else {
      ComposeChanged(changed);
      ++stats_.frames_partial;
    }
    for (const PixelRect& r : changed) stats_.pixels_composed += std::uint64_t(AreaOfRect(r));
    presenter_.Present(back_, changed);
    ++stats_.frames_presented;
    must_present_ = false;
    list_.MarkPresented();
  }
  dirty_ = false;
  BeginList();
}

void SoftwareDisplay::SetOutputSize(int32_t width, int32_t height) {
  const bool logical = width == 0 && height == 0;
  if (!logical && (width < 1 || height < 1 || width > kMaxDisplaySide || height > kMaxDisplaySide)) return;
  output_width_ = width;
  output_height_ = height;
  if (!open_) return;
  Resize();
  list_.ForgetPresented();
  // what was drawn so far this frame is composed again on the new buffer
  composed_ = 0;
  dirty_ = false;
  must_present_ = true;
}

double SoftwareDisplay::ScaleFor(int32_t width, int32_t height, int32_t logical_width, int32_t logical_height) {
  if (width == logical_width && height == logical_height) return 1.0;
  return std::min(double(width) / logical_width, double(height) / logical_height);
}

OutputMapping OutputMapping::For(int32_t width, int32_t height, int32_t logical_width, int32_t logical_height) {
  OutputMapping m;
  m.scale = SoftwareDisplay::ScaleFor(width, height, logical_width, logical_height);
  m.origin_x = (width - logical_width * m.scale) / 2;
  m.origin_y = (height - logical_height * m.scale) / 2;
  return m;
}

void SoftwareDisplay::OfferBackBuffer(Image black) { offered_back_ = std::move(black); }

void SoftwareDisplay::Resize() {
  const int32_t w = output_width_ > 0 ? output_width_ : logical_width_;
  const int32_t h = output_height_ > 0 ? output_height_ : logical_height_;
  mapping_ = OutputMapping::For(w, h, logical_width_, logical_height_);
  Image offered = std::move(offered_back_);
  offered_back_ = Image();
  // Not looked through for black: that would cost about what making it does.
  const bool fits = offered.width == w && offered.height == h && offered.pixels.size() == std::size_t(w) * std::size_t(h);
  back_ = fits ? std::move(offered) : Image(w, h, 0);
  owed_rows_.assign(std::size_t(h), 0);
  fill_owed_ = false;
  bitmaps_->SetMaxCachedPixels(std::int64_t(w) * h);
  bitmaps_->SetBudget(CacheBudgetFor(std::int64_t(w) * h));
}

std::int64_t SoftwareDisplay::CacheBudgetFor(std::int64_t output_pixels) {
  const double output_bytes = double(output_pixels) * 4;
  return std::clamp(std::int64_t(output_bytes * kCacheBytesPerOutputByte), kMinCacheBytes, kMaxCacheBytes);
}


void SoftwareDisplay::ComposeChanged(const std::vector<PixelRect>& rects) const {
  // Every op of the list, clipped to each rectangle in turn; an op that draws nowhere near a
  // rectangle is passed by.
  const std::vector<DisplayOp>& ops = list_.ops();
  const std::vector<PixelRect>& areas = list_.areas();
  for (const PixelRect& r : rects) {
    compose_font_ = list_.start_font();
    for (std::size_t i = 0; i < ops.size(); ++i) {
      const DisplayOp& op = ops[i];
      const bool draws = op.kind == DisplayOp::Kind::kSprite || op.kind == DisplayOp::Kind::kText;
      if (draws && !Overlap(areas[i], r)) continue;
      Compose(op, &r);
    }
    SettleFill();
  }
  composed_ = ops.size();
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

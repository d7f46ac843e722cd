#include "engines/software_display.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "engines/picture.h"

namespace lumivane {
namespace {

// Bit depths a caller may ask for; the back buffer is 32-bit in every case.
constexpr std::array<int32_t, 5> kAcceptedBits = {8, 15, 16, 24, 32};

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
    : clock_(clock), presenter_(presenter), text_(text), bitmaps_(files) {}

SoftwareDisplay::~SoftwareDisplay() = default;

std::uint32_t SoftwareDisplay::ToPixel(Rgb colour) { return PixelFromRgb(colour); }

bool SoftwareDisplay::OpenDisplay(int32_t width, int32_t height, int32_t bits, const std::string&) {
  if (width < 1 || height < 1 || width > kMaxDisplaySide || height > kMaxDisplaySide) return false;
  if (std::find(kAcceptedBits.begin(), kAcceptedBits.end(), bits) == kAcceptedBits.end()) return false;
  back_ = Image(width, height, 0);
  owed_rows_.assign(std::size_t(height), 0);
  fill_owed_ = false;
  open_ = true;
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
  s->frames[std::size_t(frame) - 1] = bitmaps_.Acquire(path, key);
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

const Bitmap* SoftwareDisplay::CurrentBitmap(const Sprite& s) const {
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
    Compose(ops[composed_]);
    dirty_ = true;
  }
}

void SoftwareDisplay::Compose(const DisplayOp& op) const {
  switch (op.kind) {
    case DisplayOp::Kind::kFill:
      fill_pixel_ = op.pixel;
      std::fill(owed_rows_.begin(), owed_rows_.end(), std::uint8_t(1));
      fill_owed_ = true;
      return;
    case DisplayOp::Kind::kSprite:
      ComposeSprite(op);
      return;
    case DisplayOp::Kind::kFont:
      compose_font_ = op.font;
      return;
    case DisplayOp::Kind::kText:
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
  DisplayOp op;
  op.kind = DisplayOp::Kind::kSprite;
  op.x = s->x;
  op.y = s->y;
  op.width = width;
  op.height = height;
  op.bitmap = s->frames[std::size_t(s->frame) - 1];
  list_.Add(std::move(op));
}

void SoftwareDisplay::ComposeSprite(const DisplayOp& op) const {
  Bitmap& bitmap = *op.bitmap;
  if (op.width == bitmap.natural.width && op.height == bitmap.natural.height) {
    Composite(back_, bitmap.natural, op.x, op.y, Owed());
    return;
  }
  DrawScaled(op, bitmap);
}

void SoftwareDisplay::DrawScaled(const DisplayOp& s, Bitmap& bitmap) const {
  const std::int64_t width = s.width, height = s.height;
  if (width * height > kMaxCachedScaledPixels) {
    // Only the part on screen is made, so an absurd size costs no more than a screenful.
    const std::int64_t x0 = std::max<std::int64_t>(s.x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(s.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(s.x + width, back_.width);
    const std::int64_t y1 = std::min<std::int64_t>(s.y + height, back_.height);
    Picture part = bitmaps_.ScaledPart(bitmap, width, height, x0 - s.x, y0 - s.y, int(x1 - x0), int(y1 - y0));
    Composite(back_, part, x0, y0, Owed());
    return;
  }
  Composite(back_, bitmaps_.ScaledTo(bitmap, width, height), s.x, s.y, Owed());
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
    Settle();
    SettleFill();
    presenter_.Present(back_, {PixelRect{0, 0, back_.width, back_.height}});
    ++stats_.frames_presented;
    must_present_ = false;
    list_.MarkPresented();
  }
  dirty_ = false;
  BeginList();
}

void SoftwareDisplay::SetOutputSize(int32_t width, int32_t height) {
  output_width_ = std::max(width, 0);
  output_height_ = std::max(height, 0);
  must_present_ = true;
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

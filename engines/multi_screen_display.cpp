/*
 * Fans each display call out to every SoftwareDisplay in order, while the read-back calls ask only
 * the first screen. The screens agree only while each receives the same calls in the same order,
 * since sprite ids come from the first screen alone. All screens share the BitmapCache made in the
 * constructor, and SizeCache resizes its budget whenever a screen is added, resized or opened.
 * OpenDisplay records its arguments so that a screen added later is opened the same way. Only the
 * first screen holds the event sink.
 */
#include "engines/multi_screen_display.h"

#include <algorithm>

namespace lumivane {

MultiScreenDisplay::MultiScreenDisplay(Clock& clock, FileSource& files)
    : clock_(clock), bitmaps_(std::make_shared<BitmapCache>(files)) {}

MultiScreenDisplay::~MultiScreenDisplay() = default;

SoftwareDisplay& MultiScreenDisplay::AddScreen(Presenter& presenter, TextRasterizer* text, int32_t width,
                                               int32_t height) {
  screens_.push_back(std::make_unique<SoftwareDisplay>(clock_, bitmaps_, presenter, text));
  SoftwareDisplay& added = *screens_.back();
  added.SetOutputSize(width, height);
  // Only after a successful OpenDisplay, and with the arguments it was last given, so the new
  // screen matches the others.
  if (opened_) added.OpenDisplay(width_, height_, bits_, device_);
  // Only the first screen keeps the sink; sink_ is still null if SetEventSink has not been called
  // yet.
  if (screens_.size() == 1) added.SetEventSink(sink_);
  SizeCache();
  return added;
}

void MultiScreenDisplay::SetScreenSize(std::size_t index, int32_t width, int32_t height) {
  // An index past the last screen is ignored.
  if (index >= screens_.size()) return;
  screens_[index]->SetOutputSize(width, height);
  SizeCache();
}

void MultiScreenDisplay::Invalidate() {
  ForEach([](SoftwareDisplay& s) { s.Invalidate(); });
}

// Each screen sizes the shared cache for itself alone when it opens or resizes; the screens
// together need room for all of them, and the largest may keep scaled pictures of its own size.
void MultiScreenDisplay::SizeCache() {
  std::int64_t pixels = 0, largest = 0;
  for (const auto& s : screens_) {
    // Screens not yet open take no share of the cache.
    if (!s->is_open()) continue;
    const std::int64_t p = std::int64_t(s->output_width()) * s->output_height();
    pixels += p;
    largest = std::max(largest, p);
  }
  // With no screen open the cache keeps its current sizing. Example: open screens of 1920x1080 and
  // 1280x720 give pixels = 2073600 + 921600 = 2995200 and largest = 2073600.
  if (pixels == 0) return;
  bitmaps_->SetMaxCachedPixels(largest);
  bitmaps_->SetBudget(SoftwareDisplay::CacheBudgetFor(pixels));
}

bool MultiScreenDisplay::OpenDisplay(int32_t width, int32_t height, int32_t bits, const std::string& device) {
  bool ok = !screens_.empty();
  // The call comes before `&& ok`, so every screen is opened even after one fails. With no
  // screens, ok starts false and the whole call fails.
  for (auto& s : screens_) ok = s->OpenDisplay(width, height, bits, device) && ok;
  // On failure nothing is recorded, but screens that did open stay open.
  if (!ok) return false;
  opened_ = true;
  width_ = width;
  height_ = height;
  bits_ = bits;
  device_ = device;
  SizeCache();
  return true;
}

SpriteId MultiScreenDisplay::CreateSprite() {
  SpriteId id = 0;
  for (std::size_t i = 0; i < screens_.size(); ++i) {
    const SpriteId made = screens_[i]->CreateSprite();
    // The ids made by later screens are discarded, so every later call passes the first screen's
    // id to all screens.
    if (i == 0) id = made;
  }
  return id;
}

void MultiScreenDisplay::LoadFrame(SpriteId id, int32_t frame, const std::string& path, int32_t key) {
  ForEach([&](SoftwareDisplay& s) { s.LoadFrame(id, frame, path, key); });
}
void MultiScreenDisplay::SetX(SpriteId id, int32_t x) {
  ForEach([&](SoftwareDisplay& s) { s.SetX(id, x); });
}
void MultiScreenDisplay::SetY(SpriteId id, int32_t y) {
  ForEach([&](SoftwareDisplay& s) { s.SetY(id, y); });
}
void MultiScreenDisplay::SetWidth(SpriteId id, int32_t width) {
  ForEach([&](SoftwareDisplay& s) { s.SetWidth(id, width); });
}
void MultiScreenDisplay::SetHeight(SpriteId id, int32_t height) {
  ForEach([&](SoftwareDisplay& s) { s.SetHeight(id, height); });
}
// These readers take the first screen's answer and give 0 when there are no screens.
int32_t MultiScreenDisplay::GetWidth(SpriteId id) { return screens_.empty() ? 0 : screens_[0]->GetWidth(id); }
int32_t MultiScreenDisplay::GetHeight(SpriteId id) { return screens_.empty() ? 0 : screens_[0]->GetHeight(id); }
int32_t MultiScreenDisplay::GetY(SpriteId id) { return screens_.empty() ? 0 : screens_[0]->GetY(id); }
void MultiScreenDisplay::SetFrameDelay(SpriteId id, int32_t delay_ms) {
  ForEach([&](SoftwareDisplay& s) { s.SetFrameDelay(id, delay_ms); });
}
// Gives false when there are no screens.
bool MultiScreenDisplay::DelayElapsed(SpriteId id) { return !screens_.empty() && screens_[0]->DelayElapsed(id); }
void MultiScreenDisplay::NextFrame(SpriteId id) {
  ForEach([&](SoftwareDisplay& s) { s.NextFrame(id); });
}
void MultiScreenDisplay::SetFrame(SpriteId id, int32_t frame) {
  ForEach([&](SoftwareDisplay& s) { s.SetFrame(id, frame); });
}
int32_t MultiScreenDisplay::GetFrame(SpriteId id) { return screens_.empty() ? 0 : screens_[0]->GetFrame(id); }
void MultiScreenDisplay::MoveUp(SpriteId id, int32_t pixels) {
  ForEach([&](SoftwareDisplay& s) { s.MoveUp(id, pixels); });
}
void MultiScreenDisplay::Fill(Rgb colour) {
  ForEach([&](SoftwareDisplay& s) { s.Fill(colour); });
}
void MultiScreenDisplay::Draw(SpriteId id) {
  ForEach([&](SoftwareDisplay& s) { s.Draw(id); });
}
void MultiScreenDisplay::SelectFont(const std::string& face, int32_t size, int32_t weight_code, bool bold,
                                    bool italic, bool underline) {
  ForEach([&](SoftwareDisplay& s) { s.SelectFont(face, size, weight_code, bold, italic, underline); });
}
void MultiScreenDisplay::DrawString(const std::string& text, int32_t x, int32_t y, Rgb colour) {
  ForEach([&](SoftwareDisplay& s) { s.DrawString(text, x, y, colour); });
}
void MultiScreenDisplay::Flip() {
  ForEach([](SoftwareDisplay& s) { s.Flip(); });
}
void MultiScreenDisplay::SetVisible(bool visible) {
  ForEach([&](SoftwareDisplay& s) { s.SetVisible(visible); });
}
void MultiScreenDisplay::SetEventSink(DisplayEvents* sink) {
  // Stored so that AddScreen can hand the sink to a first screen added later.
  sink_ = sink;
  if (!screens_.empty()) screens_[0]->SetEventSink(sink);
}

}  // namespace lumivane

#include "platform/headless/trace.h"

namespace lumivane {

Trace::Line::Line(Trace& t, char channel, std::string_view what) : out_(t.out_) {
  if (out_) *out_ << t.now_() << ' ' << channel << ' ' << what;
}

Trace::Line::~Line() {
  if (out_) *out_ << '\n';
}

Trace::Line& Trace::Line::Arg(std::int64_t v) {
  if (out_) *out_ << ' ' << v;
  return *this;
}

Trace::Line& Trace::Line::Arg(bool v) {
  if (out_) *out_ << (v ? " true" : " false");
  return *this;
}

Trace::Line& Trace::Line::Arg(std::string_view text) {
  if (out_) *out_ << ' ' << Quote(text);
  return *this;
}

std::string Trace::Quote(std::string_view text) {
  std::string q = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') q += '\\';
    if (c == '\n') {
      q += "\\n";
      continue;
    }
    q += c;
  }
  q += '"';
  return q;
}

bool TracingDisplay::OpenDisplay(int32_t width, int32_t height, int32_t bits, const std::string& device) {
  const bool ok = inner_.OpenDisplay(width, height, bits, device);
  trace_.Write('D', 3).Arg(width).Arg(height).Arg(bits).Arg(device).Result(ok);
  return ok;
}

SpriteId TracingDisplay::CreateSprite() {
  const SpriteId id = inner_.CreateSprite();
  trace_.Write('D', 4).Result(std::int64_t(id));
  return id;
}

void TracingDisplay::LoadFrame(SpriteId id, int32_t frame, const std::string& path, int32_t key) {
  trace_.Write('D', 38).Arg(id).Arg(frame).Arg(path).Arg(key);
  inner_.LoadFrame(id, frame, path, key);
}

void TracingDisplay::SetX(SpriteId id, int32_t x) {
  trace_.Write('D', 7).Arg(id).Arg(x);
  inner_.SetX(id, x);
}

void TracingDisplay::SetY(SpriteId id, int32_t y) {
  trace_.Write('D', 14).Arg(id).Arg(y);
  inner_.SetY(id, y);
}

void TracingDisplay::SetWidth(SpriteId id, int32_t width) {
  trace_.Write('D', 42).Arg(id).Arg(width);
  inner_.SetWidth(id, width);
}

void TracingDisplay::SetHeight(SpriteId id, int32_t height) {
  trace_.Write('D', 43).Arg(id).Arg(height);
  inner_.SetHeight(id, height);
}

int32_t TracingDisplay::GetWidth(SpriteId id) {
  const int32_t v = inner_.GetWidth(id);
  trace_.Write('D', 47).Arg(id).Result(std::int64_t(v));
  return v;
}

int32_t TracingDisplay::GetHeight(SpriteId id) {
  const int32_t v = inner_.GetHeight(id);
  trace_.Write('D', 46).Arg(id).Result(std::int64_t(v));
  return v;
}

int32_t TracingDisplay::GetY(SpriteId id) {
  const int32_t v = inner_.GetY(id);
  trace_.Write('D', 21).Arg(id).Result(std::int64_t(v));
  return v;
}

void TracingDisplay::SetFrameDelay(SpriteId id, int32_t delay_ms) {
  trace_.Write('D', 17).Arg(id).Arg(delay_ms);
  inner_.SetFrameDelay(id, delay_ms);
}

bool TracingDisplay::DelayElapsed(SpriteId id) {
  const bool v = inner_.DelayElapsed(id);
  trace_.Write('D', 19).Arg(id).Result(v);
  return v;
}

void TracingDisplay::NextFrame(SpriteId id) {
  trace_.Write('D', 63).Arg(id);
  inner_.NextFrame(id);
}

void TracingDisplay::SetFrame(SpriteId id, int32_t frame) {
  trace_.Write('D', 15).Arg(id).Arg(frame);
  inner_.SetFrame(id, frame);
}

int32_t TracingDisplay::GetFrame(SpriteId id) {
  const int32_t v = inner_.GetFrame(id);
  trace_.Write('D', 16).Arg(id).Result(std::int64_t(v));
  return v;
}

void TracingDisplay::MoveUp(SpriteId id, int32_t pixels) {
  trace_.Write('D', 52).Arg(id).Arg(pixels);
  inner_.MoveUp(id, pixels);
}

void TracingDisplay::Fill(Rgb colour) {
  trace_.Write('D', 8).Arg(colour);
  inner_.Fill(colour);
}

void TracingDisplay::Draw(SpriteId id) {
  trace_.Write('D', 5).Arg(id);
  inner_.Draw(id);
}

void TracingDisplay::SelectFont(const std::string& face, int32_t size, int32_t weight_code, bool bold,
                                bool italic, bool underline) {
  trace_.Write('D', 44).Arg(face).Arg(size).Arg(weight_code).Arg(bold).Arg(italic).Arg(underline);
  inner_.SelectFont(face, size, weight_code, bold, italic, underline);
}

void TracingDisplay::DrawString(const std::string& text, int32_t x, int32_t y, Rgb colour) {
  trace_.Write('D', 45).Arg(text).Arg(x).Arg(y).Arg(colour);
  inner_.DrawString(text, x, y, colour);
}

void TracingDisplay::Flip() {
  trace_.Write('D', 6);
  inner_.Flip();
}

BufferId TracingSound::Load(const std::string& path) {
  const BufferId b = inner_.Load(path);
  trace_.Write('S', 1).Arg(path).Result(std::int64_t(b));
  return b;
}

void TracingSound::SetVolume(BufferId buffer, int32_t volume) {
  trace_.Write('S', 21).Arg(buffer).Arg(volume);
  inner_.SetVolume(buffer, volume);
}

void TracingSound::Play(BufferId buffer, int32_t flags_a, int32_t flags_b) {
  trace_.Write('S', 2).Arg(buffer).Arg(flags_a).Arg(flags_b);
  inner_.Play(buffer, flags_a, flags_b);
}

void TracingSound::Release(BufferId buffer) {
  trace_.Write('S', 3).Arg(buffer);
  inner_.Release(buffer);
}

void TracingSound::StopAll() {
  trace_.Write('S', 8);
  inner_.StopAll();
}

}  // namespace lumivane

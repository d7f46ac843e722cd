/*
 * Writes the headless event trace and wraps the display and sound engines so the operations they
 * carry are logged. A Trace::Line writes the stamp, channel and name when it is built, appends
 * arguments and an optional "= result", and ends the line in its destructor. TracingDisplay and
 * TracingSound forward each override to inner(): calls that return a value run first and log their
 * result, while commands log first and then run. With a null stream nothing is written, but
 * forwarding is unchanged.
 */
#include "platform/headless/trace.h"

namespace lumivane {

// The clock is read once per line, when the line starts; the stream pointer is kept so that a
// Trace without a stream turns every later step into a no-op.
Trace::Line::Line(Trace& t, char channel, std::string_view what) : out_(t.out_) {
  if (out_) *out_ << t.now_() << ' ' << channel << ' ' << what;
}

// The line ends when the temporary Line dies at the end of the full expression, so each
// Display(...).Arg(...).Result(...) chain writes exactly one line. Copying is deleted, so Write's
// return relies on guaranteed copy elision and no copy can add a second newline.
Trace::Line::~Line() {
  if (out_) *out_ << '\n';
}

Trace::Line& Trace::Line::Arg(std::int64_t v) {
  if (out_) *out_ << ' ' << v;
  return *this;
}

// Booleans are printed as words.
Trace::Line& Trace::Line::Arg(bool v) {
  if (out_) *out_ << (v ? " true" : " false");
  return *this;
}

Trace::Line& Trace::Line::Arg(std::string_view text) {
  if (out_) *out_ << ' ' << Quote(text);
  return *this;
}

// Wraps text in double quotes and puts a backslash before each quote or backslash. A newline
// becomes the two characters \n, so an argument never breaks a trace line; other characters pass
// unchanged. Example: say "hi" followed by a newline becomes "say \"hi\"\n".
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

// The inner call runs first so its result can follow "=". An OpenDisplay(800, 600, 32, "x") that
// succeeds gives: <ms> D OpenDisplay 800 600 32 "x" = true.
bool TracingDisplay::OpenDisplay(int32_t width, int32_t height, int32_t bits, const std::string& device) {
  const bool ok = inner().OpenDisplay(width, height, bits, device);
  trace_.Display("OpenDisplay").Arg(width).Arg(height).Arg(bits).Arg(device).Result(ok);
  return ok;
}

SpriteId TracingDisplay::CreateSprite() {
  const SpriteId id = inner().CreateSprite();
  // The cast makes the 64-bit integer overload print the id.
  trace_.Display("CreateSprite").Result(std::int64_t(id));
  return id;
}

// Commands write their line before forwarding, so it precedes anything the inner call itself
// writes to the same trace.
void TracingDisplay::LoadFrame(SpriteId id, int32_t frame, const std::string& path, int32_t key) {
  trace_.Display("LoadFrame").Arg(id).Arg(frame).Arg(path).Arg(key);
  inner().LoadFrame(id, frame, path, key);
}

void TracingDisplay::SetX(SpriteId id, int32_t x) {
  trace_.Display("SetX").Arg(id).Arg(x);
  inner().SetX(id, x);
}

void TracingDisplay::SetY(SpriteId id, int32_t y) {
  trace_.Display("SetY").Arg(id).Arg(y);
  inner().SetY(id, y);
}

void TracingDisplay::SetWidth(SpriteId id, int32_t width) {
  trace_.Display("SetWidth").Arg(id).Arg(width);
  inner().SetWidth(id, width);
}

void TracingDisplay::SetHeight(SpriteId id, int32_t height) {
  trace_.Display("SetHeight").Arg(id).Arg(height);
  inner().SetHeight(id, height);
}

int32_t TracingDisplay::GetWidth(SpriteId id) {
  const int32_t v = inner().GetWidth(id);
  trace_.Display("GetWidth").Arg(id).Result(std::int64_t(v));
  return v;
}

int32_t TracingDisplay::GetHeight(SpriteId id) {
  const int32_t v = inner().GetHeight(id);
  trace_.Display("GetHeight").Arg(id).Result(std::int64_t(v));
  return v;
}

int32_t TracingDisplay::GetY(SpriteId id) {
  const int32_t v = inner().GetY(id);
  trace_.Display("GetY").Arg(id).Result(std::int64_t(v));
  return v;
}

void TracingDisplay::SetFrameDelay(SpriteId id, int32_t delay_ms) {
  trace_.Display("SetFrameDelay").Arg(id).Arg(delay_ms);
  inner().SetFrameDelay(id, delay_ms);
}

bool TracingDisplay::DelayElapsed(SpriteId id) {
  const bool v = inner().DelayElapsed(id);
  trace_.Display("DelayElapsed").Arg(id).Result(v);
  return v;
}

void TracingDisplay::NextFrame(SpriteId id) {
  trace_.Display("NextFrame").Arg(id);
  inner().NextFrame(id);
}

void TracingDisplay::SetFrame(SpriteId id, int32_t frame) {
  trace_.Display("SetFrame").Arg(id).Arg(frame);
  inner().SetFrame(id, frame);
}

int32_t TracingDisplay::GetFrame(SpriteId id) {
  const int32_t v = inner().GetFrame(id);
  trace_.Display("GetFrame").Arg(id).Result(std::int64_t(v));
  return v;
}

void TracingDisplay::MoveUp(SpriteId id, int32_t pixels) {
  trace_.Display("MoveUp").Arg(id).Arg(pixels);
  inner().MoveUp(id, pixels);
}

void TracingDisplay::Fill(Rgb colour) {
  trace_.Display("Fill").Arg(colour);
  inner().Fill(colour);
}

void TracingDisplay::Draw(SpriteId id) {
  trace_.Display("Draw").Arg(id);
  inner().Draw(id);
}

void TracingDisplay::SelectFont(const std::string& face, int32_t size, int32_t weight_code, bool bold,
                                bool italic, bool underline) {
  trace_.Display("SelectFont").Arg(face).Arg(size).Arg(weight_code).Arg(bold).Arg(italic).Arg(underline);
  inner().SelectFont(face, size, weight_code, bold, italic, underline);
}

void TracingDisplay::DrawString(const std::string& text, int32_t x, int32_t y, Rgb colour) {
  trace_.Display("DrawString").Arg(text).Arg(x).Arg(y).Arg(colour);
  inner().DrawString(text, x, y, colour);
}

void TracingDisplay::Flip() {
  trace_.Display("Flip");
  inner().Flip();
}

BufferId TracingSound::Load(const std::string& path) {
  const BufferId b = inner().Load(path);
  trace_.Sound("Load").Arg(path).Result(std::int64_t(b));
  return b;
}

void TracingSound::SetVolume(BufferId buffer, int32_t volume) {
  trace_.Sound("SetVolume").Arg(buffer).Arg(volume);
  inner().SetVolume(buffer, volume);
}

void TracingSound::Play(BufferId buffer, int32_t flags_a, int32_t flags_b) {
  trace_.Sound("Play").Arg(buffer).Arg(flags_a).Arg(flags_b);
  inner().Play(buffer, flags_a, flags_b);
}

void TracingSound::Release(BufferId buffer) {
  trace_.Sound("Release").Arg(buffer);
  inner().Release(buffer);
}

void TracingSound::StopAll() {
  trace_.Sound("StopAll");
  inner().StopAll();
}

}  // namespace lumivane

/*
 * Fakes for the host, the settings store, and the display and sound engines. Each call is written
 * as one line to the same CallLog, led by a letter (H, R or W, D, S) and followed by its
 * arguments, so a test can check the order of calls across all of them. Beside the log the fakes
 * keep only the state the show reads back: sprite positions and frames, stored values, loaded
 * buffers, a tick counter and a scripted random sequence. Filter and IndexOf search a log by
 * prefix and by whole line.
 */
#include "support/fakes.h"

#include <cmath>

namespace lumivane::testing {
namespace {

std::string B(bool v) { return v ? "1" : "0"; }
// Empty text is written as '' so it stays a visible token in the space-separated line, as in "D
// DrawString '' 0 0 16777215".
std::string S(const std::string& text) { return text.empty() ? "''" : text; }
std::string N(std::int64_t v) { return std::to_string(v); }

}  // namespace

// Returns the current reading and then advances it, so with tick_step 20 successive reads give
// 1000000, 1000020 and so on; the default step of 0 keeps the clock still.
std::uint32_t FakeHost::TickCount() {
  const std::uint32_t now = tick;
  tick += tick_step;
  return now;
}

// Floors before printing: 72000.4 gives T72000, and -0.5 would give T-1.
std::string FakeHost::FormatTime(double seconds) { return "T" + N(std::int64_t(std::floor(seconds))); }
void FakeHost::ShowCursor(bool show) { log_.push_back("H cursor " + B(show)); }
void FakeHost::SetScreenSaverRunning(bool running) { log_.push_back("H ssr " + B(running)); }
void FakeHost::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  log_.push_back("H msg " + text + "|" + title + "|" + N(int(icon)));
}
void FakeHost::SetWindowVisible(bool visible) { log_.push_back("H window " + B(visible)); }
void FakeHost::InstallPowerHook() { log_.push_back("H hook"); }
void FakeHost::CloseOtherWindows() { log_.push_back("H close"); }
void FakeHost::EndProgram() { log_.push_back("H end"); }

std::string MemoryStore::Read(const std::string& section, const std::string& key,
                              const std::string& fallback) {
  // The read is logged even when the key is missing, and then the fallback is returned.
  log_.push_back("R " + section + " " + key);
  const auto it = values.find({section, key});
  return it == values.end() ? fallback : it->second;
}

void MemoryStore::Save(const std::string& section, const std::string& key, const std::string& value) {
  log_.push_back("W " + section + " " + key + " " + S(value));
  values[{section, key}] = value;
}

// With recording off only the log line is skipped; the callers still update the sprite after
// calling this.
void FakeDisplay::Log(std::initializer_list<std::string> parts) {
  if (!recording) return;
  std::string line = "D";
  for (const auto& p : parts) line += " " + p;
  log_.push_back(std::move(line));
}

bool FakeDisplay::OpenDisplay(int32_t w, int32_t h, int32_t bits, const std::string& device) {
  Log({"OpenDisplay", N(w), N(h), N(bits), S(device)});
  return open_result;
}
SpriteId FakeDisplay::CreateSprite() {
  // Ids start at 1 and grow by one per call; the new sprite's state is reset to its defaults.
  const SpriteId id = next_id_++;
  sprites[id] = FakeSprite{};
  created.push_back(id);
  Log({"CreateSprite", "=", N(id)});
  return id;
}
void FakeDisplay::LoadFrame(SpriteId id, int32_t frame, const std::string& path, int32_t key) {
  Log({"LoadFrame", N(id), N(frame), S(path), N(key)});
  auto& s = sprite(id);
  // frames becomes the highest frame number loaded so far; a frame of 0 or less changes neither
  // frames nor files.
  if (frame > s.frames) s.frames = frame;
  if (frame >= 1) {
    // files grows to hold the frame, so loading frame 3 first leaves entries 1 and 2 empty.
    if (s.files.size() < std::size_t(frame)) s.files.resize(std::size_t(frame));
    s.files[std::size_t(frame - 1)] = path;
  }
}
void FakeDisplay::SetX(SpriteId id, int32_t x) { Log({"SetX", N(id), N(x)}); sprite(id).x = x; }
void FakeDisplay::SetY(SpriteId id, int32_t y) { Log({"SetY", N(id), N(y)}); sprite(id).y = y; }
void FakeDisplay::SetWidth(SpriteId id, int32_t w) { Log({"SetWidth", N(id), N(w)}); sprite(id).width = w; }
void FakeDisplay::SetHeight(SpriteId id, int32_t h) { Log({"SetHeight", N(id), N(h)}); sprite(id).height = h; }
int32_t FakeDisplay::GetWidth(SpriteId id) { Log({"GetWidth", N(id)}); return sprite(id).width; }
int32_t FakeDisplay::GetHeight(SpriteId id) { Log({"GetHeight", N(id)}); return sprite(id).height; }
int32_t FakeDisplay::GetY(SpriteId id) { Log({"GetY", N(id)}); return sprite(id).y; }
void FakeDisplay::SetFrameDelay(SpriteId id, int32_t d) { Log({"SetFrameDelay", N(id), N(d)}); sprite(id).delay = d; }
// The same flag answers for every sprite, whatever delay was set.
bool FakeDisplay::DelayElapsed(SpriteId id) { Log({"DelayElapsed", N(id)}); return delay_elapsed; }
void FakeDisplay::NextFrame(SpriteId id) {
  Log({"NextFrame", N(id)});
  auto& s = sprite(id);
  // Wraps to 1 at the last loaded frame: with 4 frames, 3 goes to 4 and 4 goes to 1; with one
  // frame or none loaded it stays at 1.
  s.frame = s.frame >= s.frames ? 1 : s.frame + 1;
}
void FakeDisplay::SetFrame(SpriteId id, int32_t f) { Log({"SetFrame", N(id), N(f)}); sprite(id).frame = f; }
int32_t FakeDisplay::GetFrame(SpriteId id) { Log({"GetFrame", N(id)}); return sprite(id).frame; }
// y falls as the sprite moves up: y 400 moved up 16 gives 384.
void FakeDisplay::MoveUp(SpriteId id, int32_t px) { Log({"MoveUp", N(id), N(px)}); sprite(id).y -= px; }
void FakeDisplay::Fill(Rgb colour) { Log({"Fill", N(colour)}); }
void FakeDisplay::Draw(SpriteId id) {
  Log({"Draw", N(id)});
  auto& s = sprite(id);
  s.drawn.push_back(s.frame);
}
void FakeDisplay::SelectFont(const std::string& face, int32_t size, int32_t weight, bool bold,
                             bool italic, bool underline) {
  Log({"SelectFont", S(face), N(size), N(weight), B(bold), B(italic), B(underline)});
}
void FakeDisplay::DrawString(const std::string& text, int32_t x, int32_t y, Rgb colour) {
  Log({"DrawString", S(text), N(x), N(y), N(colour)});
}
void FakeDisplay::Flip() { Log({"Flip"}); }
void FakeDisplay::SetVisible(bool visible) { Log({"SetVisible", B(visible)}); }

BufferId FakeSound::Load(const std::string& path) {
  // Ids start at 101, so a 0 in Release and SetVolume lines is never one this fake handed out.
  const BufferId id = next_id_++;
  loaded[id] = path;
  log_.push_back("S Load " + S(path) + " = " + N(id));
  return id;
}
void FakeSound::SetVolume(BufferId b, int32_t v) { log_.push_back("S SetVolume " + N(b) + " " + N(v)); }
void FakeSound::Play(BufferId b, int32_t a, int32_t c) {
  log_.push_back("S Play " + N(b) + " " + N(a) + " " + N(c));
}
void FakeSound::Release(BufferId b) { log_.push_back("S Release " + N(b)); }
void FakeSound::StopAll() { log_.push_back("S StopAll"); }
void FakeSound::SetVisible(bool visible) { log_.push_back("S SetVisible " + B(visible)); }

double ScriptedRandom::Next() {
  // Counts every draw, scripted or not; a fallback of 0 is valid, since only a negative fallback
  // means none.
  ++draws;
  if (!script.empty()) {
    const double v = script.front();
    script.pop_front();
    return v;
  }
  if (fallback >= 0) return fallback;
  return Random::Next();
}

std::vector<std::string> Filter(const CallLog& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& line : log) {
    // compare yields 0 only when the line begins with the whole prefix; an empty prefix matches
    // every line.
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  }
  return out;
}

int IndexOf(const CallLog& log, const std::string& line, std::size_t from) {
  for (std::size_t i = from; i < log.size(); ++i) {
    if (log[i] == line) return int(i);
  }
  return -1;
}

}  // namespace lumivane::testing

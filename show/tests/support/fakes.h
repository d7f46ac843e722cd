// Fakes of everything the show window talks to. Each records its calls as one line in a shared
// log ("D SetHeight 17 36": the display's SetHeight on sprite 17 with 36), so tests can compare
// the order of calls across the engines, the host and the store.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engines/display_engine.h"
#include "engines/sound_engine.h"
#include "settings/store.h"
#include "show/host.h"
#include "show/random.h"

namespace lumivane::testing {

using CallLog = std::vector<std::string>;

class FakeHost : public Host {
 public:
  explicit FakeHost(CallLog& log) : log_(log) {}

  // Each TickCount reading returns `tick` and then advances it by `tick_step`.
  std::uint32_t tick = 1000000;
  std::uint32_t tick_step = 0;
  double time_of_day = 20 * 3600;

  std::uint32_t TickCount() override;
  double TimeOfDay() override { return time_of_day; }
  // "T<whole seconds>", so a test can tell which time was drawn.
  std::string FormatTime(double seconds) override;
  void ShowCursor(bool show) override;
  void SetScreenSaverRunning(bool running) override;
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
  void SetWindowVisible(bool visible) override;
  void InstallPowerHook() override;
  void CloseOtherWindows() override;
  void EndProgram() override;

 private:
  CallLog& log_;
};

class MemoryStore : public SettingsStore {
 public:
  explicit MemoryStore(CallLog& log) : log_(log) {}
  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) override;
  void Save(const std::string& section, const std::string& key, const std::string& value) override;
  // Stores without logging: for setting up a test.
  void Put(const std::string& section, const std::string& key, const std::string& value) {
    values[{section, key}] = value;
  }

  std::map<std::pair<std::string, std::string>, std::string> values;

 private:
  CallLog& log_;
};

struct FakeSprite {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::int32_t frame = 1, frames = 0, delay = 0;
  std::vector<std::string> files;     // by frame, from 1
  std::vector<std::int32_t> drawn;    // the frame shown by each Draw
};

class FakeDisplay : public DisplayEngine {
 public:
  explicit FakeDisplay(CallLog& log) : log_(log) {}

  bool open_result = true;
  bool delay_elapsed = true;
  bool recording = true;  // off for long runs
  std::map<SpriteId, FakeSprite> sprites;
  std::vector<SpriteId> created;
  DisplayEvents* sink = nullptr;

  FakeSprite& sprite(SpriteId id) { return sprites[id]; }

  bool OpenDisplay(int32_t width, int32_t height, int32_t bits, const std::string& device) override;
  SpriteId CreateSprite() override;
  void LoadFrame(SpriteId id, int32_t frame, const std::string& path, int32_t key) override;
  void SetX(SpriteId id, int32_t x) override;
  void SetY(SpriteId id, int32_t y) override;
  void SetWidth(SpriteId id, int32_t width) override;
  void SetHeight(SpriteId id, int32_t height) override;
  int32_t GetWidth(SpriteId id) override;
  int32_t GetHeight(SpriteId id) override;
  int32_t GetY(SpriteId id) override;
  void SetFrameDelay(SpriteId id, int32_t delay_ms) override;
  bool DelayElapsed(SpriteId id) override;
  void NextFrame(SpriteId id) override;
  void SetFrame(SpriteId id, int32_t frame) override;
  int32_t GetFrame(SpriteId id) override;
  void MoveUp(SpriteId id, int32_t pixels) override;
  void Fill(Rgb colour) override;
  void Draw(SpriteId id) override;
  void SelectFont(const std::string& face, int32_t size, int32_t weight_code, bool bold, bool italic,
                  bool underline) override;
  void DrawString(const std::string& text, int32_t x, int32_t y, Rgb colour) override;
  void Flip() override;
  void SetVisible(bool visible) override;
  void SetEventSink(DisplayEvents* s) override { sink = s; }

 private:
  void Log(std::initializer_list<std::string> parts);
  CallLog& log_;
  SpriteId next_id_ = 1;
};

class FakeSound : public SoundEngine {
 public:
  explicit FakeSound(CallLog& log) : log_(log) {}
  BufferId Load(const std::string& path) override;
  void SetVolume(BufferId buffer, int32_t volume) override;
  void Play(BufferId buffer, int32_t flags_a, int32_t flags_b) override;
  void Release(BufferId buffer) override;
  void StopAll() override;
  void SetVisible(bool visible) override;

  std::map<BufferId, std::string> loaded;  // buffer → path

 private:
  CallLog& log_;
  BufferId next_id_ = 101;
};

// Serves scripted values first, then `fallback` when set, else the real sequence.
class ScriptedRandom : public Random {
 public:
  std::deque<double> script;
  double fallback = -1;  // negative: none
  int draws = 0;
  double Next() override;
};

// The values just below 1 and at 0: the ends of a uniform draw.
inline constexpr double kAlmostOne = 0.9999999999;

// Lines of the log that start with `prefix`.
std::vector<std::string> Filter(const CallLog& log, const std::string& prefix);
// Index of the first line equal to `line` at or after `from`, or -1.
int IndexOf(const CallLog& log, const std::string& line, std::size_t from = 0);

}  // namespace lumivane::testing

// The event trace of a headless run: one line per engine operation, engine event, timer tick
// and host call, in order, as "<ms> <channel> <name> [<arg> ...] [= <result>]". Operations carry
// the names of the engine interfaces' methods, so a trace reads like the code that made it:
//   1000 T SecondTick
//   1016 E Frame
//   1016 D SetHeight 6 70
//   3000 S Play 3 0 0
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "engines/display_engine.h"
#include "engines/sound_engine.h"

namespace lumivane {

class Trace {
 public:
  // `now` gives the virtual millisecond stamped on each line; a null stream traces nothing.
  Trace(std::ostream* out, std::function<std::uint64_t()> now) : out_(out), now_(std::move(now)) {}

  bool enabled() const { return out_ != nullptr; }

  // Starts a line: "<ms> <channel> <name>"; arguments and a result follow through the Line.
  class Line {
   public:
    Line(Trace& t, char channel, std::string_view what);
    Line(const Line&) = delete;
    ~Line();
    Line& Arg(std::int64_t v);
    Line& Arg(bool v);
    Line& Arg(std::string_view text);
    Line& Arg(const char* text) { return Arg(std::string_view(text)); }
    Line& Arg(const std::string& text) { return Arg(std::string_view(text)); }
    Line& Arg(int v) { return Arg(std::int64_t(v)); }
    template <typename T>
    Line& Result(T v) {
      if (out_) *out_ << " =";
      return Arg(v);
    }

   private:
    std::ostream* out_;
  };

  Line Write(char channel, std::string_view name) { return Line(*this, channel, name); }
  // One per channel: a display operation ("SetHeight"), a sound operation ("Play"), an engine
  // event ("Frame", "MouseMove", "MouseDown", "KeyDown"), a timer tick ("SecondTick",
  // "LaunchTick") and a host call ("cursor", "ssr", "msgbox", "end").
  Line Display(std::string_view operation) { return Write('D', operation); }
  Line Sound(std::string_view operation) { return Write('S', operation); }
  Line Event(std::string_view event) { return Write('E', event); }
  Line Timer(std::string_view tick) { return Write('T', tick); }
  Line Host(std::string_view call) { return Write('H', call); }

  static std::string Quote(std::string_view text);

 private:
  std::ostream* out_;
  std::function<std::uint64_t()> now_;
};

// Passes every operation on to `inner` and writes it to the trace (visibility and the event sink
// pass untraced).
class TracingDisplay : public ForwardingDisplay {
 public:
  TracingDisplay(DisplayEngine& inner, Trace& trace) : ForwardingDisplay(inner), trace_(trace) {}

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

 private:
  Trace& trace_;
};

class TracingSound : public ForwardingSound {
 public:
  TracingSound(SoundEngine& inner, Trace& trace) : ForwardingSound(inner), trace_(trace) {}

  BufferId Load(const std::string& path) override;
  void SetVolume(BufferId buffer, int32_t volume) override;
  void Play(BufferId buffer, int32_t flags_a, int32_t flags_b) override;
  void Release(BufferId buffer) override;
  void StopAll() override;

 private:
  Trace& trace_;
};

}  // namespace lumivane

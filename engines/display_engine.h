// The sprite display engine as the show uses it: one method per operation, and a sink for the
// events the engine raises.
#pragma once

#include <cstdint>
#include <string>

namespace lumivane {

using SpriteId = std::int32_t;
// red + 256 * green + 65536 * blue
using Rgb = std::int32_t;

constexpr Rgb MakeRgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Colour-key codes accepted by LoadFrame; a value >= 0 names the transparent colour as an Rgb,
// any other negative value makes the frame opaque.
//
// Where the transparent colour is black (kKeyBlack, kKeyTopLeft over a black top-left pixel, or
// the Rgb 0), the frame is light: each pixel adds its colour to what is below, channels
// saturating at 255, so black adds nothing, dim glow adds a little and overlapping bursts grow
// brighter. Any other transparent colour is a cut-out: that colour is transparent, every other
// pixel opaque. FrameLookFor (engines/bitmap_cache.h) is where this is decided.
enum ColourKey : std::int32_t {
  kKeyTopLeft = -1,  // the colour of the frame's top-left pixel is transparent
  kKeyBlack = -2,    // pure black (0, 0, 0) is transparent
};

// Events the engine raises to its owner. The show ignores the arguments.
class DisplayEvents {
 public:
  virtual ~DisplayEvents() = default;
  virtual void OnFrame() = 0;
  virtual void OnMouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) = 0;
  virtual void OnMouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) = 0;
  virtual void OnKeyDown(int32_t key_code, int32_t shift) = 0;
};

class DisplayEngine {
 public:
  virtual ~DisplayEngine() = default;

  virtual bool OpenDisplay(int32_t width, int32_t height, int32_t bits, const std::string& device) = 0;
  virtual SpriteId CreateSprite() = 0;
  virtual void LoadFrame(SpriteId id, int32_t frame, const std::string& path, int32_t key) = 0;
  virtual void SetX(SpriteId id, int32_t x) = 0;
  virtual void SetY(SpriteId id, int32_t y) = 0;
  virtual void SetWidth(SpriteId id, int32_t width) = 0;
  virtual void SetHeight(SpriteId id, int32_t height) = 0;
  virtual int32_t GetWidth(SpriteId id) = 0;
  virtual int32_t GetHeight(SpriteId id) = 0;
  virtual int32_t GetY(SpriteId id) = 0;
  virtual void SetFrameDelay(SpriteId id, int32_t delay_ms) = 0;
  virtual bool DelayElapsed(SpriteId id) = 0;
  virtual void NextFrame(SpriteId id) = 0;
  virtual void SetFrame(SpriteId id, int32_t frame) = 0;
  virtual int32_t GetFrame(SpriteId id) = 0;
  virtual void MoveUp(SpriteId id, int32_t pixels) = 0;
  virtual void Fill(Rgb colour) = 0;
  virtual void Draw(SpriteId id) = 0;
  virtual void SelectFont(const std::string& face, int32_t size, int32_t weight_code,
                          bool bold, bool italic, bool underline) = 0;
  virtual void DrawString(const std::string& text, int32_t x, int32_t y, Rgb colour) = 0;
  virtual void Flip() = 0;

  // The control's standard visible property (the show hides the control at load).
  virtual void SetVisible(bool visible) = 0;
  // Where the engine's events go; null stops them.
  virtual void SetEventSink(DisplayEvents* sink) = 0;
};

// Hands every operation to another engine unchanged. A wrapper (a trace, a gate, a counter)
// derives from it and overrides only the operations it has something to add to.
class ForwardingDisplay : public DisplayEngine {
 public:
  explicit ForwardingDisplay(DisplayEngine& inner) : inner_(inner) {}

  bool OpenDisplay(int32_t width, int32_t height, int32_t bits, const std::string& device) override {
    return inner_.OpenDisplay(width, height, bits, device);
  }
  SpriteId CreateSprite() override { return inner_.CreateSprite(); }
  void LoadFrame(SpriteId id, int32_t frame, const std::string& path, int32_t key) override {
    inner_.LoadFrame(id, frame, path, key);
  }
  void SetX(SpriteId id, int32_t x) override { inner_.SetX(id, x); }
  void SetY(SpriteId id, int32_t y) override { inner_.SetY(id, y); }
  void SetWidth(SpriteId id, int32_t width) override { inner_.SetWidth(id, width); }
  void SetHeight(SpriteId id, int32_t height) override { inner_.SetHeight(id, height); }
  int32_t GetWidth(SpriteId id) override { return inner_.GetWidth(id); }
  int32_t GetHeight(SpriteId id) override { return inner_.GetHeight(id); }
  int32_t GetY(SpriteId id) override { return inner_.GetY(id); }
  void SetFrameDelay(SpriteId id, int32_t delay_ms) override { inner_.SetFrameDelay(id, delay_ms); }
  bool DelayElapsed(SpriteId id) override { return inner_.DelayElapsed(id); }
  void NextFrame(SpriteId id) override { inner_.NextFrame(id); }
  void SetFrame(SpriteId id, int32_t frame) override { inner_.SetFrame(id, frame); }
  int32_t GetFrame(SpriteId id) override { return inner_.GetFrame(id); }
  void MoveUp(SpriteId id, int32_t pixels) override { inner_.MoveUp(id, pixels); }
  void Fill(Rgb colour) override { inner_.Fill(colour); }
  void Draw(SpriteId id) override { inner_.Draw(id); }
  void SelectFont(const std::string& face, int32_t size, int32_t weight_code, bool bold, bool italic,
                  bool underline) override {
    inner_.SelectFont(face, size, weight_code, bold, italic, underline);
  }
  void DrawString(const std::string& text, int32_t x, int32_t y, Rgb colour) override {
    inner_.DrawString(text, x, y, colour);
  }
  void Flip() override { inner_.Flip(); }
  void SetVisible(bool visible) override { inner_.SetVisible(visible); }
  void SetEventSink(DisplayEvents* sink) override { inner_.SetEventSink(sink); }

 protected:
  DisplayEngine& inner() { return inner_; }

 private:
  DisplayEngine& inner_;
};

}  // namespace lumivane

// The sprite display engine as the show uses it: one method per operation, with the
// operation's number beside it, and a sink for the events the engine raises.
#pragma once

#include <cstdint>
#include <string>

namespace lumivane {

using SpriteId = std::int32_t;
// red + 256 * green + 65536 * blue
using Rgb = std::int32_t;

constexpr Rgb MakeRgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Colour-key codes accepted by LoadFrame.
enum ColourKey : std::int32_t {
  kKeyTopLeft = -1,  // the colour of the frame's top-left pixel is transparent
  kKeyBlack = -2,    // pure black (0, 0, 0) is transparent
};

// Events the engine raises to its owner. The show ignores the arguments.
class DisplayEvents {
 public:
  virtual ~DisplayEvents() = default;
  virtual void OnFrame() = 0;                                                          // 11
  virtual void OnMouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) = 0;   // 12
  virtual void OnMouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) = 0;   // 13
  virtual void OnKeyDown(int32_t key_code, int32_t shift) = 0;                         // 16
};

class DisplayEngine {
 public:
  virtual ~DisplayEngine() = default;

  virtual bool OpenDisplay(int32_t width, int32_t height, int32_t bits, const std::string& device) = 0;  // 3
  virtual SpriteId CreateSprite() = 0;                                                     // 4
  virtual void LoadFrame(SpriteId id, int32_t frame, const std::string& path, int32_t key) = 0;  // 38
  virtual void SetX(SpriteId id, int32_t x) = 0;                                           // 7
  virtual void SetY(SpriteId id, int32_t y) = 0;                                           // 14
  virtual void SetWidth(SpriteId id, int32_t width) = 0;                                   // 42
  virtual void SetHeight(SpriteId id, int32_t height) = 0;                                 // 43
  virtual int32_t GetWidth(SpriteId id) = 0;                                               // 47
  virtual int32_t GetHeight(SpriteId id) = 0;                                              // 46
  virtual int32_t GetY(SpriteId id) = 0;                                                   // 21
  virtual void SetFrameDelay(SpriteId id, int32_t delay_ms) = 0;                           // 17
  virtual bool DelayElapsed(SpriteId id) = 0;                                              // 19
  virtual void NextFrame(SpriteId id) = 0;                                                 // 63
  virtual void SetFrame(SpriteId id, int32_t frame) = 0;                                   // 15
  virtual int32_t GetFrame(SpriteId id) = 0;                                               // 16
  virtual void MoveUp(SpriteId id, int32_t pixels) = 0;                                    // 52
  virtual void Fill(Rgb colour) = 0;                                                       // 8
  virtual void Draw(SpriteId id) = 0;                                                      // 5
  virtual void SelectFont(const std::string& face, int32_t size, int32_t weight_code,
                          bool bold, bool italic, bool underline) = 0;                     // 44
  virtual void DrawString(const std::string& text, int32_t x, int32_t y, Rgb colour) = 0;  // 45
  virtual void Flip() = 0;                                                                 // 6

  // The control's standard visible property (the show hides the control at load).
  virtual void SetVisible(bool visible) = 0;
  // Where events 11, 12, 13 and 16 go; null stops them.
  virtual void SetEventSink(DisplayEvents* sink) = 0;
};

}  // namespace lumivane

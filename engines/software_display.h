// The portable sprite display engine: a 32-bit back buffer in memory, sprites whose frames come
// from BMP files, scaling with premultiplied alpha, text through a TextRasterizer, and a Presenter
// that receives every finished picture. Hosts own the window and the frame pacing; they call the
// Raise* helpers to pass their input and frame ticks to the show.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engines/display_engine.h"
#include "engines/image.h"
#include "engines/picture.h"
#include "engines/services.h"

namespace lumivane {

class SoftwareDisplay : public DisplayEngine {
 public:
  // OpenDisplay accepts any size from 1 x 1 up to this on each side.
  static constexpr int kMaxDisplaySide = 8192;
  // Frame numbers run from 1 to this; LoadFrame and SetFrame ignore others.
  static constexpr int kMaxFrames = 1024;
  // CreateSprite returns 0 (a harmless id) once this many exist.
  static constexpr int kMaxSprites = 1 << 20;
  // Scaled pictures up to this many pixels are kept for reuse; larger drawn sizes are scaled
  // afresh each draw, and then only their visible part.
  static constexpr std::int64_t kMaxCachedScaledPixels = 1 << 20;

  // Counters for tests and benchmarks.
  struct Stats {
    std::uint64_t decodes = 0;  // bitmap files decoded
    std::uint64_t scales = 0;   // scaled pictures made
  };

  SoftwareDisplay(Clock& clock, FileSource& files, Presenter& presenter, TextRasterizer* text);
  ~SoftwareDisplay() override;
  SoftwareDisplay(const SoftwareDisplay&) = delete;
  SoftwareDisplay& operator=(const SoftwareDisplay&) = delete;

  // Any width and height in 1..kMaxDisplaySide and a bit depth of 8, 15, 16, 24 or 32 (the back
  // buffer is 32-bit whatever is asked) opens a black back buffer; anything else returns false
  // and leaves the engine as it was. Opening again replaces the back buffer; sprites remain.
  bool OpenDisplay(int32_t width, int32_t height, int32_t bits, const std::string& device) override;
  SpriteId CreateSprite() override;
  // Key -1: the frame's top-left colour is transparent; -2: black; any value >= 0: that RGB
  // (r + 256 g + 65536 b); other negative values: opaque. A file that cannot be read or decoded
  // leaves an empty frame, which draws nothing and measures 0 x 0.
  void LoadFrame(SpriteId id, int32_t frame, const std::string& path, int32_t key) override;
  void SetX(SpriteId id, int32_t x) override;
  void SetY(SpriteId id, int32_t y) override;
  // Drawn sizes; a negative size counts as 0, which draws nothing.
  void SetWidth(SpriteId id, int32_t width) override;
  void SetHeight(SpriteId id, int32_t height) override;
  // The drawn size; the current frame's own size while no size has been set.
  int32_t GetWidth(SpriteId id) override;
  int32_t GetHeight(SpriteId id) override;
  int32_t GetY(SpriteId id) override;
  // Milliseconds; 0, a negative value or no delay at all means DelayElapsed is always true.
  void SetFrameDelay(SpriteId id, int32_t delay_ms) override;
  // True once the delay has passed since the last NextFrame or SetFrame (or since creation),
  // measured on the clock's wrapping 32-bit milliseconds.
  bool DelayElapsed(SpriteId id) override;
  // The frame count is the highest frame number loaded; after it (or with none) comes frame 1.
  void NextFrame(SpriteId id) override;
  void SetFrame(SpriteId id, int32_t frame) override;
  int32_t GetFrame(SpriteId id) override;
  void MoveUp(SpriteId id, int32_t pixels) override;
  void Fill(Rgb colour) override;
  void Draw(SpriteId id) override;
  void SelectFont(const std::string& face, int32_t size, int32_t weight_code, bool bold, bool italic,
                  bool underline) override;
  void DrawString(const std::string& text, int32_t x, int32_t y, Rgb colour) override;
  // Hands the back buffer to the presenter; nothing before the display is open.
  void Flip() override;
  // Recorded only: the show hides the control and still expects its pictures.
  void SetVisible(bool visible) override;
  void SetEventSink(DisplayEvents* sink) override;

  // For hosts: forward their frame ticks and input to the sink, if there is one.
  void RaiseFrame();
  void RaiseMouseMove(int32_t button, int32_t shift, int32_t x, int32_t y);
  void RaiseMouseDown(int32_t button, int32_t shift, int32_t x, int32_t y);
  void RaiseKeyDown(int32_t key_code, int32_t shift);

  bool is_open() const { return open_; }
  bool visible() const { return visible_; }
  DisplayEvents* event_sink() const { return sink_; }
  // The picture so far, with any fill still owed written out.
  const Image& back_buffer() const {
    SettleFill();
    return back_;
  }
  const Stats& stats() const { return stats_; }

  // Converts the show's r + 256 g + 65536 b to an Image pixel, 0x00RRGGBB.
  static std::uint32_t ToPixel(Rgb colour);

 private:
  struct Bitmap;
  struct Sprite;

  Sprite* Find(SpriteId id);
  std::shared_ptr<Bitmap> Acquire(const std::string& path, int32_t key);
  const Bitmap* CurrentBitmap(const Sprite& sprite) const;
  void DrawScaled(const Sprite& sprite, Bitmap& bitmap, std::int64_t width, std::int64_t height);
  void SettleFill() const;
  OwedFill Owed();

  Clock& clock_;
  FileSource& files_;
  Presenter& presenter_;
  TextRasterizer* text_;
  DisplayEvents* sink_ = nullptr;
  bool open_ = false;
  bool visible_ = true;
  // Fill only records its colour; a row is filled when something is first drawn on it, or at
  // the latest when the picture is handed on. Reading the picture settles it, hence mutable.
  mutable Image back_;
  mutable std::vector<std::uint8_t> owed_rows_;  // one per back-buffer row: non-zero while its fill is owed
  mutable bool fill_owed_ = false;
  std::uint32_t fill_pixel_ = 0;
  std::vector<std::unique_ptr<Sprite>> sprites_;  // id n is sprites_[n - 1]
  std::map<std::pair<std::string, int32_t>, std::shared_ptr<Bitmap>> bitmaps_;
  std::uint64_t use_counter_ = 0;
  Stats stats_;
};

}  // namespace lumivane

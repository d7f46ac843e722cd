// One show on several screens. Every screen has its own SoftwareDisplay at its own output size
// and scale, presenting to its own presenter, and every one of them is told everything the show
// does, so they hold the same sprites in the same states; what the show reads back comes from
// the first. They share one bitmap cache, so a file is decoded once however many screens draw it.
//
// A host with one screen may use this too: with one screen it behaves as that SoftwareDisplay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engines/bitmap_cache.h"
#include "engines/display_engine.h"
#include "engines/services.h"
#include "engines/software_display.h"

namespace lumivane {

class MultiScreenDisplay : public DisplayEngine {
 public:
  MultiScreenDisplay(Clock& clock, FileSource& files);
  ~MultiScreenDisplay() override;
  MultiScreenDisplay(const MultiScreenDisplay&) = delete;
  MultiScreenDisplay& operator=(const MultiScreenDisplay&) = delete;

  // Adds a screen of width x height output pixels (0 x 0: the show's logical size) drawing
  // through `presenter` and `text` (each screen needs a rasterizer of its own, or none: glyphs are
  // made at the screen's scale). A screen added after OpenDisplay is opened at once; its sprites
  // are those created after it, so hosts add every screen before the show starts.
  SoftwareDisplay& AddScreen(Presenter& presenter, TextRasterizer* text, int32_t width = 0, int32_t height = 0);
  std::size_t screen_count() const { return screens_.size(); }
  SoftwareDisplay& screen(std::size_t index) { return *screens_[index]; }
  // A new output size for one screen; the cache is sized for all the screens together.
  void SetScreenSize(std::size_t index, int32_t width, int32_t height);
  // Every screen presents its whole picture at the next Flip.
  void Invalidate();
  // Decodes of every screen together, which share them.
  std::uint64_t decodes() const { return bitmaps_->decodes(); }
  std::int64_t cache_budget() const { return bitmaps_->budget(); }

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
  // Events are the host's to raise, on any screen's behalf; the sink is kept by the first screen.
  void SetEventSink(DisplayEvents* sink) override;

 private:
  template <typename F>
  void ForEach(F&& f) {
    for (auto& s : screens_) f(*s);
  }
  void SizeCache();

  Clock& clock_;
  std::shared_ptr<BitmapCache> bitmaps_;
  std::vector<std::unique_ptr<SoftwareDisplay>> screens_;
  // what OpenDisplay was last given, for screens added later
  bool opened_ = false;
  int32_t width_ = 0, height_ = 0, bits_ = 0;
  std::string device_;
  DisplayEvents* sink_ = nullptr;
};

}  // namespace lumivane

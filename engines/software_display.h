// The portable sprite display engine: a 32-bit back buffer in memory, sprites whose frames come
// from BMP files, scaling with premultiplied alpha, text through a TextRasterizer, and a Presenter
// that receives every finished picture. Hosts own the window and the frame pacing; they call the
// Raise* helpers to pass their input and frame ticks to the show.
//
// The show works on a logical display (OpenDisplay's size); the back buffer has the output's own
// size, and the logical display is scaled into it by one factor, centred. Sprites and text are
// composed at the output's resolution (text rasterised at the scaled size, sprites from larger
// twins of their pictures where there are some), and may reach past the logical display's sides
// into the rest of the output. Everything the show sets and reads back stays logical.
//
// Drawing between two Flips is recorded as a display list and composed at Flip. A frame whose
// list equals the one before it cannot look different, so it is neither composed nor presented:
// most frames of the show are such repeats, and a screen saver should not burn CPU on them. A
// frame that differs in a few entries is composed and presented only where those draw.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engines/bitmap_cache.h"
#include "engines/display_engine.h"
#include "engines/display_list.h"
#include "engines/image.h"
#include "engines/picture.h"
#include "engines/services.h"

namespace lumivane {

// Overlapping rectangles merged into their bounding boxes until none overlap, then the closest
// pairs merged until at most `most` remain. Empty rectangles are dropped.
std::vector<PixelRect> MergeRects(std::vector<PixelRect> rects, std::size_t most);

// Where a logical display lands on an output: one scale, centred. A logical edge maps to the
// output pixel edge nearest it, so a logical span [a, b) covers output pixels [X(a), X(b)) and
// neighbours share their edge: they tile exactly.
struct OutputMapping {
  double scale = 1.0;
  double origin_x = 0, origin_y = 0;  // where the logical top-left corner lands
  static OutputMapping For(int32_t width, int32_t height, int32_t logical_width, int32_t logical_height);
  std::int64_t X(std::int64_t x) const { return std::int64_t(std::floor(origin_x + double(x) * scale + 0.5)); }
  std::int64_t Y(std::int64_t y) const { return std::int64_t(std::floor(origin_y + double(y) * scale + 0.5)); }
};

class SoftwareDisplay : public DisplayEngine {
 public:
  // OpenDisplay accepts any size from 1 x 1 up to this on each side.
  static constexpr int kMaxDisplaySide = 8192;
  // Frame numbers run from 1 to this; LoadFrame and SetFrame ignore others.
  static constexpr int kMaxFrames = 1024;
  // CreateSprite returns 0 (a harmless id) once this many exist.
  static constexpr int kMaxSprites = 1 << 20;
  // Scaled pictures are kept for reuse, only their part on the output, up to this many pixels
  // or the output's size, whichever is larger.
  static constexpr std::int64_t kMaxCachedScaledPixels = BitmapCache::kMaxCachedScaledPixels;

  // Counters for tests and benchmarks.
  struct Stats {
    std::uint64_t decodes = 0;  // bitmap files decoded
    std::uint64_t scales = 0;   // scaled pictures made
    std::uint64_t frames_presented = 0;  // Flips that handed a picture to the presenter
    std::uint64_t frames_unchanged = 0;  // Flips skipped: the picture could not have changed
    std::uint64_t frames_partial = 0;    // presented Flips that composed only changed rectangles
    std::uint64_t pixels_composed = 0;   // output pixels recomposed by presented Flips
  };
  // Changed rectangles handed on at most; more are merged into bounding boxes.
  static constexpr std::size_t kMaxChangedRects = 16;

  SoftwareDisplay(Clock& clock, FileSource& files, Presenter& presenter, TextRasterizer* text);
  // A display drawing from a bitmap cache it shares with others (one show on several screens):
  // each file is decoded once whoever draws it.
  SoftwareDisplay(Clock& clock, std::shared_ptr<BitmapCache> bitmaps, Presenter& presenter, TextRasterizer* text);
  ~SoftwareDisplay() override;
  SoftwareDisplay(const SoftwareDisplay&) = delete;
  SoftwareDisplay& operator=(const SoftwareDisplay&) = delete;

  // Any width and height in 1..kMaxDisplaySide and a bit depth of 8, 15, 16, 24 or 32 (the back
  // buffer is 32-bit whatever is asked) opens a black back buffer of the output's size; anything
  // else returns false and leaves the engine as it was. Opening again replaces the back buffer;
  // sprites remain.
  bool OpenDisplay(int32_t width, int32_t height, int32_t bits, const std::string& device) override;
  SpriteId CreateSprite() override;
  // Key -1: the frame's top-left colour is transparent; -2: black; any value >= 0: that RGB
  // (r + 256 g + 65536 b); other negative values: opaque. A frame whose transparent colour is
  // black is drawn as light, its pixels adding to what is below (see ColourKey). A file that cannot be read or decoded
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
  // Composes the frame and hands the back buffer to the presenter; nothing before the display is
  // open. A frame drawn exactly like the one before it (same fill, same pictures at the same
  // places and sizes, same text, font and colours) is neither composed nor presented again; the
  // first frame after OpenDisplay or Invalidate always is.
  void Flip() override;
  // The next Flip presents even an unchanged picture: for a host whose window lost its contents.
  void Invalidate() { must_present_ = true; }
  // The output's size in pixels. The picture handed to the presenter has this size, and the show's
  // logical display (OpenDisplay's width x height) is scaled into it, centred. 0 x 0 (the default)
  // means the logical size. The next Flip recomposes and presents the whole picture. Sizes with a
  // side outside 1..kMaxDisplaySide (but for 0 x 0) are ignored.
  void SetOutputSize(int32_t width, int32_t height);
  // Output pixels per logical pixel, and where the logical display's top-left corner lands.
  double scale() const { return mapping_.scale; }
  // The scale a logical display of logical_width x logical_height gets on an output of width x
  // height pixels: the largest that fits it whole, exactly 1 where the sizes are equal.
  static double ScaleFor(int32_t width, int32_t height, int32_t logical_width, int32_t logical_height);
  // A picture for the next back buffer, made ahead (it takes a while at large sizes); every pixel
  // must be 0 (black). Used when the back buffer next made has its size, else let go then.
  void OfferBackBuffer(Image black);
  // The bitmap cache this display draws from (shared with other screens).
  BitmapCache& bitmap_cache() { return *bitmaps_; }
  double origin_x() const { return mapping_.origin_x; }
  double origin_y() const { return mapping_.origin_y; }
  // The output pixel edge of a logical column or row edge (see OutputMapping).
  std::int64_t OutputX(std::int64_t x) const { return mapping_.X(x); }
  std::int64_t OutputY(std::int64_t y) const { return mapping_.Y(y); }
  // The decoded twins and scaled pictures kept: bytes held and the most allowed.
  std::int64_t cached_bytes() const { return bitmaps_->held_bytes(); }
  std::int64_t cache_budget() const { return bitmaps_->budget(); }
  // The cache budget for outputs of `output_pixels` pixels in all.
  static std::int64_t CacheBudgetFor(std::int64_t output_pixels);
  // The output's size in pixels.
  int32_t output_width() const { return back_.width; }
  int32_t output_height() const { return back_.height; }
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
  // The picture so far: whatever has been drawn since the last Flip is composed first.
  const Image& back_buffer() const {
    Settle();
    SettleFill();
    return back_;
  }
  // Counts up to date with everything drawn so far.
  const Stats& stats() const {
    Settle();
    stats_.decodes = bitmaps_->decodes();
    stats_.scales = bitmaps_->scales();
    return stats_;
  }

  // Converts the show's r + 256 g + 65536 b to an Image pixel, 0x00RRGGBB.
  static std::uint32_t ToPixel(Rgb colour);

 private:
  struct Sprite;

  Sprite* Find(SpriteId id);
  // The sprite's current frame, its size known (see BitmapCache::Settle); null when none.
  Bitmap* CurrentBitmap(const Sprite& sprite);
  void BeginList();
  void Settle() const;
  // Composes `op`; within `clip` only when one is given (fonts in effect kept in compose_font_).
  void Compose(const DisplayOp& op, const PixelRect* clip) const;
  void ComposeSprite(const DisplayOp& op, const PixelRect* clip) const;
  // Draws `bitmap` to cover output pixels [x0, x1) x [y0, y1).
  void DrawPicture(Bitmap& bitmap, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                   const PixelRect* clip) const;
  // Output rectangles of a sprite drawn at logical (x, y, width, height) and of its pieces.
  struct Placed {
    Bitmap* bitmap;
    std::int64_t x0, y0, x1, y1;
  };
  std::vector<Placed> Placement(Bitmap& bitmap, std::int64_t x, std::int64_t y, std::int64_t width,
                                std::int64_t height) const;
  PixelRect AreaOf(const DisplayOp& op, const std::optional<FontChoice>& font) const;
  void UseFont(const std::optional<FontChoice>& font) const;
  void ComposeChanged(const std::vector<PixelRect>& rects) const;
  void Resize();
  void SettleFill() const;
  OwedFill Owed() const;
  PixelRect Whole() const { return PixelRect{0, 0, back_.width, back_.height}; }

  Clock& clock_;
  Presenter& presenter_;
  TextRasterizer* text_;
  DisplayEvents* sink_ = nullptr;
  bool open_ = false;
  bool visible_ = true;
  // Composing happens at Flip, or earlier when the picture or the counts are read: reading
  // settles the pending work, hence mutable.
  // A composed fill only records its colour; a row is filled when something is first drawn on
  // it, or at the latest when the picture is handed on.
  mutable Image back_;
  Image offered_back_;  // see OfferBackBuffer
  mutable std::vector<std::uint8_t> owed_rows_;  // one per back-buffer row: non-zero while its fill is owed
  mutable bool fill_owed_ = false;
  mutable std::uint32_t fill_pixel_ = 0;
  mutable int32_t fill_x0_ = 0, fill_x1_ = 0;  // the owed columns of an owed row
  std::vector<std::unique_ptr<Sprite>> sprites_;  // id n is sprites_[n - 1]
  // Composing scales, hence the cache is changed from const members.
  std::shared_ptr<BitmapCache> bitmaps_;
  mutable Stats stats_;

  // This frame's drawing so far, and the last frame presented.
  DisplayList list_;
  std::optional<FontChoice> selected_;          // the latest SelectFont
  int32_t output_width_ = 0, output_height_ = 0;  // 0 x 0: the logical size
  int32_t logical_width_ = 0, logical_height_ = 0;
  OutputMapping mapping_;
  bool must_present_ = true;                    // the back buffer is new or the host asked for a picture
  mutable std::size_t composed_ = 0;            // list_.ops()[0, composed_) are in the back buffer
  mutable bool dirty_ = false;                  // this frame has been partly composed already
  mutable std::optional<FontChoice> compose_font_;     // the font in effect at composed_
  mutable std::optional<FontChoice> rasterizer_font_;  // the font last handed to the rasterizer
  mutable double rasterizer_scale_ = 0;                // and the scale it was handed at
};

}  // namespace lumivane

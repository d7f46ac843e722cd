// What one frame draws, recorded between two Flips, beside what the last presented frame drew: a
// frame whose list equals the one before it cannot look different, so it need not be composed or
// presented again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engines/bitmap_cache.h"

namespace lumivane {

struct FontChoice {
  std::string face;
  int32_t size = 0;
  int32_t weight_code = 0;
  bool bold = false, italic = false, underline = false;
  bool operator==(const FontChoice&) const = default;
};

// One entry of the display list: exactly what decides the pixels an operation makes, so that two
// equal lists compose equal pictures.
struct DisplayOp {
  enum class Kind : std::uint8_t { kFill, kSprite, kFont, kText };
  Kind kind = Kind::kFill;
  std::uint32_t pixel = 0;                  // fill: its colour; text: its colour
  int32_t x = 0, y = 0;                     // sprite, text: top-left corner
  std::int64_t width = 0, height = 0;       // sprite: drawn size
  std::shared_ptr<Bitmap> bitmap;           // sprite: the picture; its pixels never change
  std::string text;                         // text: the text
  std::optional<FontChoice> font;           // font: the selection
  bool operator==(const DisplayOp&) const = default;
};

class DisplayList {
 public:
  // Starts the list afresh; `font` is the font selected now, which text drawn before any font
  // op of this list uses. A fill starts a list too, since it hides everything drawn before it.
  void Begin(const std::optional<FontChoice>& font) {
    ops_.clear();
    start_font_ = font;
    uses_start_font_ = false;
    font_recorded_ = false;
  }
  void Add(DisplayOp op) {
    if (op.kind == DisplayOp::Kind::kFont) font_recorded_ = true;
    if (op.kind == DisplayOp::Kind::kText && !font_recorded_) uses_start_font_ = true;
    ops_.push_back(std::move(op));
  }

  const std::vector<DisplayOp>& ops() const { return ops_; }
  const std::optional<FontChoice>& start_font() const { return start_font_; }

  // True when composing this list could only give the picture presented last. A list that
  // starts with a fill decides every pixel, so an equal one makes the same picture; one that does
  // not draws over what is there, and only drawing nothing at all leaves that as it is.
  bool RepeatsPresented() const {
    return ops_.empty() || (ops_.front().kind == DisplayOp::Kind::kFill && ops_ == presented_ &&
                            (!uses_start_font_ || start_font_ == presented_start_font_));
  }
  // This list's picture has been presented: later lists are compared with it. Drawing nothing
  // changed nothing, so an empty list leaves the comparison as it was.
  void MarkPresented() {
    if (ops_.empty()) return;
    std::swap(ops_, presented_);
    presented_start_font_ = start_font_;
  }
  // The presented picture is gone (a new back buffer): no list repeats it.
  void ForgetPresented() { presented_.clear(); }

 private:
  std::vector<DisplayOp> ops_;
  std::vector<DisplayOp> presented_;
  std::optional<FontChoice> start_font_;
  std::optional<FontChoice> presented_start_font_;
  bool font_recorded_ = false;    // ops_ selects a font
  bool uses_start_font_ = false;  // ops_ draws text before selecting a font
};

}  // namespace lumivane

// What one frame draws, recorded between two Flips, beside what the last presented frame drew: a
// frame whose list equals the one before it cannot look different, so it need not be composed or
// presented again; and one that differs only in some entries differs only where those draw.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engines/bitmap_cache.h"
#include "engines/image.h"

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
    areas_.clear();
    fonts_.clear();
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
  // Where an op draws, given the font in effect for text: empty for what draws nothing.
  using AreaOf = std::function<PixelRect(const DisplayOp& op, const std::optional<FontChoice>& font)>;
  // Works out where each op of this list draws, for Changes now and, once presented, for the
  // comparison with the next list.
  void Measure(const AreaOf& area_of) {
    areas_.assign(ops_.size(), PixelRect{});
    fonts_.assign(ops_.size(), std::nullopt);
    std::optional<FontChoice> font = start_font_;
    for (std::size_t i = 0; i < ops_.size(); ++i) {
      const DisplayOp& op = ops_[i];
      if (op.kind == DisplayOp::Kind::kFont) font = op.font;
      if (op.kind == DisplayOp::Kind::kText) fonts_[i] = font;
      if (op.kind == DisplayOp::Kind::kSprite || op.kind == DisplayOp::Kind::kText) areas_[i] = area_of(op, font);
    }
  }
  const std::vector<PixelRect>& areas() const { return areas_; }

  // True when this list and the presented one (measured) both start with the same fill: then,
  // once this one is measured, the pictures differ at most in the areas Changes lists.
  bool StartsLikePresented() const {
    return !ops_.empty() && !presented_.empty() && ops_.front().kind == DisplayOp::Kind::kFill &&
           presented_.front().kind == DisplayOp::Kind::kFill && ops_.front().pixel == presented_.front().pixel &&
           presented_areas_.size() == presented_.size();
  }
  // The areas of the ops that one of the two lists draws and the other does not. The ops both
  // draw are matched in order, so wherever no listed area lies the same ops draw the same pixels
  // in the same order: the pictures are equal there.
  std::vector<PixelRect> Changes() const {
    std::vector<PixelRect> out;
    std::vector<bool> matched(presented_.size(), false);
    std::size_t next = 1;  // both start with the same fill
    for (std::size_t i = 1; i < ops_.size(); ++i) {
      if (ops_[i].kind == DisplayOp::Kind::kFont || areas_[i].empty()) continue;
      // a bounded look-ahead: an op found far on is taken as new, which is only less thrifty
      const std::size_t end = std::min(presented_.size(), next + kLookAhead);
      std::size_t j = next;
      while (j < end && !(presented_areas_[j] == areas_[i] && presented_fonts_[j] == fonts_[i] && presented_[j] == ops_[i])) ++j;
      if (j < end) {
        matched[j] = true;
        next = j + 1;
      } else {
        out.push_back(areas_[i]);
      }
    }
    for (std::size_t j = 1; j < presented_.size(); ++j) {
      if (!matched[j] && presented_[j].kind != DisplayOp::Kind::kFont && !presented_areas_[j].empty()) {
        out.push_back(presented_areas_[j]);
      }
    }
    return out;
  }

  // This list's picture has been presented: later lists are compared with it. Drawing nothing
  // changed nothing, so an empty list leaves the comparison as it was.
  void MarkPresented() {
    if (ops_.empty()) return;
    std::swap(ops_, presented_);
    std::swap(areas_, presented_areas_);
    std::swap(fonts_, presented_fonts_);
    presented_start_font_ = start_font_;
  }
  // The presented picture is gone (a new back buffer): no list repeats it.
  void ForgetPresented() {
    presented_.clear();
    presented_areas_.clear();
    presented_fonts_.clear();
  }

 private:
  static constexpr std::size_t kLookAhead = 16;
  std::vector<DisplayOp> ops_;
  std::vector<PixelRect> areas_, presented_areas_;                 // per op, once measured
  std::vector<std::optional<FontChoice>> fonts_, presented_fonts_;  // per text op: its font
  std::vector<DisplayOp> presented_;
  std::optional<FontChoice> start_font_;
  std::optional<FontChoice> presented_start_font_;
  bool font_recorded_ = false;    // ops_ selects a font
  bool uses_start_font_ = false;  // ops_ draws text before selecting a font
};

}  // namespace lumivane

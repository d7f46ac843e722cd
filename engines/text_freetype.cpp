/*
 * Draws text into an Image with FreeType, using fontconfig to choose the font file. SelectFont
 * resolves a family, weight and slant to an FT_Face and converts points to pixels. MeasureWidth,
 * RenderText and TextExtent then apply that size to the face before use, because one face can
 * serve several requests. All three walk the decoded text with 26.6 advances and kerning,
 * MeasureWidth inline and the other two through LayOut. Glyph bitmaps are cached as 8-bit coverage
 * per face, size and code point, and RenderText blends them over the target inside a clip. Faces
 * and the library are released by Impl's destructor.
 */
#include "engines/text_freetype.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "engines/utf8.h"

namespace lumivane {
namespace {

// Cached glyph bitmaps are dropped wholesale past this, so an endless stream of distinct
// characters cannot grow memory without bound.
constexpr std::size_t kMaxGlyphCacheBytes = std::size_t(16) * 1024 * 1024;

// A glyph rendered once at one face and size. A glyph that failed to load or render keeps zero
// size and no coverage, and one that failed only to render still keeps its advance.
struct Glyph {
  int left = 0;  // from the pen position to the bitmap's left edge
  int top = 0;   // from the baseline up to the bitmap's top edge
  int width = 0;
  int height = 0;
  FT_Pos advance = 0;  // 26.6 fixed point
  FT_UInt index = 0;
  std::vector<std::uint8_t> coverage;  // width * height, 0..255
};

std::uint32_t BlendChannel(std::uint32_t dst, std::uint32_t src, std::uint32_t coverage) {
  // This is a rounded linear mix. Over black (dst 0) with src 255 at coverage 128, it gives (0 +
  // 32640 + 127) / 255 = 128.
  return (dst * (255 - coverage) + src * coverage + 127) / 255;
}

std::uint32_t BlendPixel(std::uint32_t dst, std::uint32_t src, std::uint32_t coverage) {
  // Full coverage returns the source exactly, with anything above bit 23 masked off.
  if (coverage >= 255) return src & 0xFFFFFF;
  return BlendChannel(dst >> 16 & 0xFF, src >> 16 & 0xFF, coverage) << 16 |
         BlendChannel(dst >> 8 & 0xFF, src >> 8 & 0xFF, coverage) << 8 |
         BlendChannel(dst & 0xFF, src & 0xFF, coverage);
}

// Copies a rendered FreeType bitmap into 8-bit coverage, whatever its pixel mode and pitch.
std::vector<std::uint8_t> CoverageOf(const FT_Bitmap& bitmap) {
  const int w = int(bitmap.width);
  const int h = int(bitmap.rows);
  std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y) {
    // A negative pitch means rows are stored bottom-up, so row y is read from stored row h - 1 -
    // y.
    const unsigned char* row = bitmap.pitch >= 0 ? bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch
                                                 : bitmap.buffer + std::ptrdiff_t(h - 1 - y) * -bitmap.pitch;
    for (int x = 0; x < w; ++x) {
      std::uint8_t c = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Mono bitmaps pack 8 pixels per byte, most significant bit first.
        c = (row[x >> 3] >> (7 - (x & 7)) & 1) ? 255 : 0;
      } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        // Gray levels are scaled so the top level becomes 255; with num_grays 256, levels is 255
        // and values pass through unchanged. The floor of 1 keeps the division defined. Other
        // pixel modes give coverage 0.
        const int levels = std::max(int(bitmap.num_grays) - 1, 1);
        c = std::uint8_t(row[x] * 255 / levels);
      }
      out[std::size_t(y) * std::size_t(w) + std::size_t(x)] = c;
    }
  }
  return out;
}

void FillRect(Image& target, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::uint32_t pixel) {
  // The bounds are half-open and are clamped to the image, so a rectangle wholly outside it fills
  // nothing.
  x0 = std::max<std::int64_t>(x0, 0);
  y0 = std::max<std::int64_t>(y0, 0);
  x1 = std::min<std::int64_t>(x1, target.width);
  y1 = std::min<std::int64_t>(y1, target.height);
  for (std::int64_t y = y0; y < y1; ++y) {
    for (std::int64_t x = x0; x < x1; ++x) target.pixels[std::size_t(y * target.width + x)] = pixel & 0xFFFFFF;
  }
}

}  // namespace

int PixelSizeForPoints(int32_t points, double scale) {
  // The negated test (!(scale > 0)) also rejects a NaN scale.
  if (points <= 0 || !(scale > 0)) return 0;
  // points * 4 / 3 is never half way between two whole numbers, so rounding is exact
  const double exact = std::min(double(points) * 96.0 * scale / 72.0, double(FreeTypeText::kMaxPixelSize));
  const std::int64_t px = std::llround(exact);
  return int(std::clamp<std::int64_t>(px, FreeTypeText::kMinPixelSize, FreeTypeText::kMaxPixelSize));
}

struct FreeTypeText::Impl {
  FT_Library library = nullptr;
  bool fontconfig_ready = false;
  // This map owns every opened face and is the only one the destructor frees. A failed open is
  // stored as nullptr, so the same file is not retried.
  std::map<std::pair<std::string, int>, FT_Face> faces_by_file;  // (file, face index)
  // Requests map to the shared handles in faces_by_file, including nullptr for requests that found
  // nothing.
  std::map<std::tuple<std::string, bool, bool>, FT_Face> faces_by_request;
  std::map<FT_Face, std::string> file_of;
  // A face holds one size at a time, so this records what was last set to avoid needless
  // FT_Set_Pixel_Sizes calls.
  std::map<FT_Face, int> size_of;  // the pixel size last set on each face
  // Keyed by face and pixel size, so glyphs from one size are never reused at another.
  std::map<std::tuple<FT_Face, int, char32_t>, Glyph> glyphs;
  std::size_t glyph_bytes = 0;

  FT_Face face = nullptr;
  int pixel_size = 0;
  bool underline = false;

  Impl() {
    // If either library fails to initialise, it stays unusable and every later Open yields
    // nullptr.
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
    fontconfig_ready = FcInit() == FcTrue;
  }

  ~Impl() {
    // Each face is freed exactly once, through the map that owns it.
    for (auto& [key, f] : faces_by_file) {
      if (f != nullptr) FT_Done_Face(f);
    }
    if (library != nullptr) FT_Done_FreeType(library);
  }

  std::pair<std::string, int> MatchFile(const std::string& family, bool bold, bool italic) const {
    // Any failure here returns an empty file name, which Open treats as no match.
    if (!fontconfig_ready) return {};
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return {};
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The substitution steps fill in fontconfig's defaults, which is how an empty or unknown
    // family still finds some font.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return {};
    std::pair<std::string, int> found;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
      // The index selects a face within a collection file; it stays 0 if the match has none.
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      found = {reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(match);
    return found;
  }

  FT_Face Open(const std::string& family, bool bold, bool italic) {
    auto request = std::make_tuple(family, bold, italic);
    // Repeated requests, including ones that failed before, are answered from the cache without
    // asking fontconfig again.
    if (auto it = faces_by_request.find(request); it != faces_by_request.end()) return it->second;
    FT_Face opened = nullptr;
    auto file = MatchFile(family, bold, italic);
    if (library != nullptr && !file.first.empty()) {
      if (auto it = faces_by_file.find(file); it != faces_by_file.end()) {
        opened = it->second;
      } else {
        if (FT_New_Face(library, file.first.c_str(), file.second, &opened) != 0) opened = nullptr;
        // most faces open on a Unicode map already; one without keeps its default map
        if (opened != nullptr) FT_Select_Charmap(opened, FT_ENCODING_UNICODE);
        faces_by_file[file] = opened;
        if (opened != nullptr) file_of[opened] = file.first;
      }
    }
    faces_by_request[request] = opened;
    return opened;
  }

  bool ApplySize() {
    // operator[] adds 0 for a face not seen yet. Callers never get here with pixel_size 0, so the
    // first use always sets a size.
    auto& current = size_of[face];
    if (current == pixel_size) return true;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixel_size)) != 0) return false;
    current = pixel_size;
    return true;
  }

  const Glyph& GlyphFor(char32_t cp) {
    auto key = std::make_tuple(face, pixel_size, cp);
    if (auto it = glyphs.find(key); it != glyphs.end()) return it->second;
    // Clearing ends the life of every Glyph reference handed out before it. Each reference must
    // therefore be used before the next call to GlyphFor.
    if (glyph_bytes > kMaxGlyphCacheBytes) {
      glyphs.clear();
      glyph_bytes = 0;
    }
    Glyph g;
    // An unmapped code point gets index 0, the face's missing-glyph shape.
    g.index = FT_Get_Char_Index(face, FT_ULong(cp));
    if (FT_Load_Glyph(face, g.index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0) {
      FT_GlyphSlot slot = face->glyph;
      // The advance is kept even if rendering fails, so layout still moves the pen.
      g.advance = slot->advance.x;
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(slot->bitmap.width);
        g.height = int(slot->bitmap.rows);
        g.coverage = CoverageOf(slot->bitmap);
      }
    }
    // The count adds the bitmap and the Glyph itself but not the map's per-node cost.
    glyph_bytes += g.coverage.size() + sizeof(Glyph);
    return glyphs.emplace(key, std::move(g)).first->second;
  }

  FT_Pos Kerning(FT_UInt previous, FT_UInt next) const {
    // Index 0 stands for "no previous glyph" at the start of a line, and for missing glyphs.
    if (previous == 0 || next == 0 || !FT_HAS_KERNING(face)) return 0;
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(face, previous, next, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return delta.x;
  }
};

FreeTypeText::FreeTypeText() : impl_(std::make_unique<Impl>()) {}

FreeTypeText::~FreeTypeText() = default;

void FreeTypeText::SelectFont(const std::string& face, int32_t size, int32_t weight_code, bool bold, bool italic,
                              bool underline, double scale) {
  // A weight code from 600 to 1000 counts as bold even when the bold flag is false.
  const bool heavy = bold || (weight_code >= 600 && weight_code <= 1000);
  impl_->face = impl_->Open(face, heavy, italic);
  // An invalid size or scale gives 0, which the drawing and measuring methods treat as nothing to
  // do.
  impl_->pixel_size = PixelSizeForPoints(size, scale);
  impl_->underline = underline;
}

std::string FreeTypeText::selected_file() const {
  auto it = impl_->file_of.find(impl_->face);
  // Faces that never opened have no entry, so this gives an empty name.
  return it == impl_->file_of.end() ? std::string() : it->second;
}

int FreeTypeText::pixel_size() const { return impl_->face != nullptr ? impl_->pixel_size : 0; }

int32_t FreeTypeText::MeasureWidth(const std::string& text) {
  Impl& m = *impl_;
  if (m.face == nullptr || m.pixel_size == 0 || !m.ApplySize()) return 0;
  FT_Pos pen = 0;
  FT_UInt previous = 0;
  for (char32_t cp : DecodeUtf8(text)) {
    const Glyph& g = m.GlyphFor(cp);
    pen += m.Kerning(previous, g.index) + g.advance;
    previous = g.index;
  }
  // The shift by 6 floors 26.6 to whole pixels, and the clamp keeps an enormous line within
  // int32_t.
  return int32_t(std::clamp<FT_Pos>(pen >> 6, 0, INT32_MAX));
}

// Walks the line as RenderText draws it: `glyph` gets each glyph with its bitmap's top-left
// corner, and the pen's end is returned (26.6). Stops once the pen passes `stop_x` (pixels).
template <typename GlyphFn>
std::int64_t FreeTypeText::LayOut(const std::string& text, std::int64_t x, std::int64_t baseline, std::int64_t stop_x,
                                  GlyphFn&& glyph) {
  Impl& m = *impl_;
  // The pen is 64-bit, so even INT32_MIN * 64 fits without overflow.
  std::int64_t pen = x * 64;  // 26.6
  FT_UInt previous = 0;
  for (char32_t cp : DecodeUtf8(text)) {
    // The check comes before each glyph, so the glyph that first crosses stop_x is still laid out.
    if ((pen >> 6) >= stop_x) break;
    const Glyph& g = m.GlyphFor(cp);
    // Kerning moves the pen before the glyph is placed and the advance after it, so `glyph` sees
    // the kerned position.
    pen += m.Kerning(previous, g.index);
    previous = g.index;
    glyph(g, (pen >> 6) + g.left, baseline - g.top);
    pen += g.advance;
  }
  return pen;
}

void FreeTypeText::RenderText(Image& target, const std::string& text, int32_t x, int32_t y, std::uint32_t pixel,
                              const PixelRect& clip) {
  Impl& m = *impl_;
  if (m.face == nullptr || m.pixel_size == 0 || target.empty() || text.empty() || !m.ApplySize()) return;
  // The clip is first cut to the image, since the clip may extend beyond it.
  const std::int64_t left = std::max<std::int64_t>(clip.x, 0);
  const std::int64_t top = std::max<std::int64_t>(clip.y, 0);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t(clip.x) + clip.width, target.width);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(clip.y) + clip.height, target.height);
  if (left >= right || top >= bottom) return;
  const FT_Size_Metrics& metrics = m.face->size->metrics;
  // Ascent and descent are rounded up from 26.6 to whole pixels. The baseline sits one ascent
  // below y, which makes y the top of the line.
  const std::int64_t ascent = (metrics.ascender + 63) >> 6;
  const std::int64_t descent = (-metrics.descender + 63) >> 6;
  const std::int64_t baseline = std::int64_t(y) + ascent;
  // a line wholly above or below the clip draws nothing
  if (baseline + descent + 1 < top || std::int64_t(y) >= bottom) return;

  // a glyph whose pen lies past the clip may still reach back into it by less than its size
  const std::int64_t pen = LayOut(text, x, baseline, right + m.pixel_size, [&](const Glyph& g, std::int64_t gx, std::int64_t gy) {
    // Glyphs wholly outside the clip are skipped. The rest are drawn only over the rows and
    // columns that lie inside it.
    if (gx >= right || gx + g.width <= left || gy >= bottom || gy + g.height <= top) return;
    const int cx0 = int(std::max<std::int64_t>(0, left - gx));
    const int cx1 = int(std::min<std::int64_t>(g.width, right - gx));
    const int cy0 = int(std::max<std::int64_t>(0, top - gy));
    const int cy1 = int(std::min<std::int64_t>(g.height, bottom - gy));
    for (int row = cy0; row < cy1; ++row) {
      const std::uint8_t* cov = &g.coverage[std::size_t(row) * std::size_t(g.width)];
      std::uint32_t* dst = &target.pixels[std::size_t((gy + row) * target.width + gx + cx0)];
      for (int col = cx0; col < cx1; ++col, ++dst) {
        // Zero coverage leaves the pixel untouched, which keeps the background showing through
        // between strokes.
        if (cov[col] != 0) *dst = BlendPixel(*dst, pixel, cov[col]);
      }
    }
  });
  if (m.underline) {
    // The underline is filled solid after the glyphs, cut to the same clip, and spans from x to
    // the pen's end.
    const PixelRect line = UnderlineOf(x, baseline, pen);
    FillRect(target, std::max<std::int64_t>(line.x, left), std::max<std::int64_t>(line.y, top),
             std::min<std::int64_t>(std::int64_t(line.x) + line.width, right),
             std::min<std::int64_t>(std::int64_t(line.y) + line.height, bottom), pixel);
  }
}

PixelRect FreeTypeText::UnderlineOf(std::int64_t x, std::int64_t baseline, std::int64_t pen) const {
  const FT_Face f = impl_->face;
  const FT_Size_Metrics& metrics = f->size->metrics;
  // Underline position and thickness are in font units, with position negative below the baseline.
  // FT_MulFix with y_scale turns them into 26.6, and the negation makes positive mean downward in
  // the image.
  const std::int64_t position = -(FT_MulFix(f->underline_position, metrics.y_scale) >> 6);
  const std::int64_t thickness = std::max<std::int64_t>(1, FT_MulFix(f->underline_thickness, metrics.y_scale) >> 6);
  // The width never goes below 0, even if kerning pulls the pen back past x.
  return PixelRect{int32_t(x), int32_t(baseline + position), int32_t(std::max<std::int64_t>(0, (pen >> 6) - x)),
                   int32_t(thickness)};
}

PixelRect FreeTypeText::TextExtent(const std::string& text, int32_t x, int32_t y) {
  Impl& m = *impl_;
  // The text is laid out the same way as in RenderText, but with no clip and no stop.
  if (m.face == nullptr || m.pixel_size == 0 || text.empty() || !m.ApplySize()) return {};
  const std::int64_t baseline = std::int64_t(y) + ((m.face->size->metrics.ascender + 63) >> 6);
  std::int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  auto add = [&](std::int64_t ax, std::int64_t ay, std::int64_t w, std::int64_t h) {
    // Empty glyph boxes, such as a space's, add nothing to the extent.
    if (w <= 0 || h <= 0) return;
    x0 = std::min(x0, ax);
    y0 = std::min(y0, ay);
    x1 = std::max(x1, ax + w);
    y1 = std::max(y1, ay + h);
  };
  const std::int64_t pen = LayOut(text, x, baseline, INT64_MAX, [&](const Glyph& g, std::int64_t gx, std::int64_t gy) {
    add(gx, gy, g.width, g.height);
  });
  if (m.underline) {
    const PixelRect line = UnderlineOf(x, baseline, pen);
    add(line.x, line.y, line.width, line.height);
  }
  // If no glyph and no underline added anything, the extent is empty.
  if (x0 >= x1) return {};
  // Clamping to half the int32 range keeps each width and height subtraction within int32:
  // (INT32_MAX / 2) - (INT32_MIN / 2) still fits.
  auto clamp = [](std::int64_t v) { return int32_t(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
  return PixelRect{clamp(x0), clamp(y0), clamp(x1) - clamp(x0), clamp(y1) - clamp(y0)};
}

}  // namespace lumivane

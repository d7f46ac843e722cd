// UTF-8 to code points for text drawing: malformed input never fails, it yields U+FFFD.
// Header-only so that the text libraries of every host can use it without further linking.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace lumivane {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Each invalid sequence (bad lead byte, missing or stray continuation, overlong form, surrogate,
// value above U+10FFFF, truncated end) becomes one U+FFFD, and decoding resumes at the next byte
// that could start a character.
inline std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
      out.push_back(kReplacementChar);  // a stray continuation byte or an impossible lead
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    for (; j < n && j <= i + std::size_t(extra); ++j) {
      const auto c = static_cast<unsigned char>(text[j]);
      if ((c & 0xC0) != 0x80) break;
      cp = cp << 6 | (c & 0x3F);
    }
    const bool complete = j == i + 1 + std::size_t(extra);
    if (!complete || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacementChar);
      i = j;  // j > i: at least the lead byte is consumed
      continue;
    }
    out.push_back(cp);
    i = j;
  }
  return out;
}

}  // namespace lumivane

/*
 * Converts text between UTF-8 and UTF-16 with the Windows code-page calls, each in two passes: the
 * first measures the output and the second fills a string of exactly that length. Empty, oversized
 * or unconvertible input gives an empty string.
 */
#include "platform/win32/utf.h"

#include <windows.h>

#include <climits>

namespace lumivane::win32 {

std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int in = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), in, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), in, out.data(), n);
  return out;
}

std::string WideToUtf8(std::wstring_view text) {
  // A UTF-16 unit becomes at most three UTF-8 bytes, so this limit keeps the output length within
  // an int.
  if (text.empty() || text.size() > INT_MAX / 3) return {};
  const int in = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), in, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), in, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace lumivane::win32

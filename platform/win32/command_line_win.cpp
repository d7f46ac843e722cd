#include "platform/win32/command_line_win.h"

namespace lumivane::win32 {

namespace {
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
}  // namespace

std::wstring ArgumentsOf(std::wstring_view line) {
  std::size_t i = 0;
  bool quoted = false;
  // The program path has no escapes: quotes only switch blanks between separating and not.
  for (; i < line.size(); ++i) {
    const wchar_t c = line[i];
    if (c == L'"') {
      quoted = !quoted;
    } else if (!quoted && IsBlank(c)) {
      break;
    }
  }
  while (i < line.size() && IsBlank(line[i])) ++i;
  return std::wstring(line.substr(i));
}

}  // namespace lumivane::win32

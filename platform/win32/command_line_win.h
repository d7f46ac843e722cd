// The argument text of a Windows command line: what follows the program path.
#pragma once

#include <string>
#include <string_view>

namespace lumivane::win32 {

// Skips the program path the way the C runtime does (a quoted path runs to the closing quote,
// an unquoted one to the first blank) and the blanks after it. The rest is returned unchanged.
std::wstring ArgumentsOf(std::wstring_view command_line);

}  // namespace lumivane::win32

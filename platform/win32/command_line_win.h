// The argument text of a Windows command line: what follows the program path.
#pragma once

#include <string>
#include <string_view>

namespace lumivane::win32 {

// Skips the program path the way the C runtime does (it runs to the first blank outside double
// quotes) and the blanks after it. The rest is returned unchanged.
std::wstring ArgumentsOf(std::wstring_view command_line);

}  // namespace lumivane::win32

// Text crosses the Windows boundary as UTF-16; everything inside the program is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace lumivane::win32 {

// Malformed input never fails: bad sequences become U+FFFD.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace lumivane::win32

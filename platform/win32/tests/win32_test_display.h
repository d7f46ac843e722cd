// Window tests need a display. Under Wine that is an X server; when the tests run without one,
// they say so and skip instead of failing on a missing window.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

namespace lumivane::win32 {

inline bool NoDisplayUnderWine() {
  // Wine passes the Unix environment through; real Windows has no DISPLAY and always windows.
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  wchar_t display[256] = {};
  return wine && GetEnvironmentVariableW(L"DISPLAY", display, 256) == 0;
}

}  // namespace lumivane::win32

#define LUMIVANE_REQUIRE_DISPLAY()                                                  \
  do {                                                                              \
    if (::lumivane::win32::NoDisplayUnderWine()) GTEST_SKIP() << "no X display for Wine: run under Xvfb"; \
  } while (0)

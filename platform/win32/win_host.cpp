/*
 * Host services that need no window: environment variables read as UTF-8, the asset folder with
 * its override, the local time of day and its formatting, and an append-only trace file named by
 * an environment variable.
 */
#include "platform/win32/win_host.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/win32/utf.h"

namespace lumivane::win32 {

std::string EnvironmentText(const wchar_t* name) {
  // A zero-length query returns the size needed, terminator included; zero means the variable is
  // not set.
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return {};
  std::vector<wchar_t> buffer(needed + 1, L'\0');
  const DWORD got = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
  // A result as large as the buffer means the value grew between the two calls; it then reads as
  // unset.
  if (got == 0 || got >= buffer.size()) return {};
  return WideToUtf8(std::wstring_view(buffer.data(), got));
}

std::string WithTrailingSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

std::string AssetFolder() {
  std::string folder = EnvironmentText(kAssetsVariable);
  if (folder.empty()) return kAssetFolder;
  return WithTrailingSeparator(std::move(folder));
}

double LocalTimeOfDay() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0;
}

std::string FormatTimeOfDay(double seconds) {
  constexpr double kDay = 86400.0;
  if (!std::isfinite(seconds)) seconds = 0;
  seconds = std::fmod(seconds, kDay);
  // fmod keeps the dividend's sign, so -3600 becomes 82800, i.e. 23:00; a tiny negative plus a day
  // can round to exactly 86400, which the check below maps to midnight.
  if (seconds < 0) seconds += kDay;
  // Whole seconds, as a clock shows them; fmod can leave a value a hair under a day.
  long whole = static_cast<long>(std::floor(seconds));
  if (whole >= 86400) whole = 0;
  SYSTEMTIME t{};
  t.wYear = 2000;
  t.wMonth = 1;
  t.wDay = 1;
  t.wHour = static_cast<WORD>(whole / 3600);
  t.wMinute = static_cast<WORD>(whole / 60 % 60);
  t.wSecond = static_cast<WORD>(whole % 60);
  wchar_t text[128] = {};
  // The count includes the terminator, so 1 or less means failure or empty text and the fixed
  // 24-hour form is used; n - 1 drops the terminator.
  const int n = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &t, nullptr, text, 128);
  if (n <= 1) {
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
    return fallback;
  }
  return WideToUtf8(std::wstring_view(text, static_cast<std::size_t>(n - 1)));
}

HostTrace::HostTrace() : path_(EnvironmentText(kTraceVariable)) {}

void HostTrace::Line(const std::string& text) const {
  if (path_.empty()) return;
  // Opened for each line, so every line is on disk even if the process ends abruptly.
  if (FILE* f = _wfopen(Utf8ToWide(path_).c_str(), L"ab")) {
    std::fputs(text.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

}  // namespace lumivane::win32

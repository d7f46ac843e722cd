// System services of the Windows host that need no window: the time of day and its text, the
// asset folder, and the optional host trace used by the end-to-end tests.
#pragma once

#include <string>

namespace lumivane::win32 {

// Where the show's pictures and sounds are installed.
inline constexpr char kAssetFolder[] = "C:\\Ondrevik\\Tamberlin\\Lumivane\\";
// Environment variables: LUMIVANE_ASSETS names another asset folder (development and tests);
// LUMIVANE_TRACE_HOST names a file the host appends one line to for each host event.
inline constexpr wchar_t kAssetsVariable[] = L"LUMIVANE_ASSETS";
inline constexpr wchar_t kTraceVariable[] = L"LUMIVANE_TRACE_HOST";

// The asset folder, ending with a backslash: the override when it is set and not empty.
std::string AssetFolder();
// `folder` with a trailing path separator added when it has none; empty stays empty.
std::string WithTrailingSeparator(std::string folder);

// Seconds since local midnight, with milliseconds.
double LocalTimeOfDay();
// A time of day in the user's time format, without a date. Values outside one day wrap into it;
// a value that is not a number reads as midnight.
std::string FormatTimeOfDay(double seconds_since_midnight);

// An environment variable as UTF-8; empty when it is not set.
std::string EnvironmentText(const wchar_t* name);

// Appends lines to the file named by LUMIVANE_TRACE_HOST; does nothing when it is not set.
class HostTrace {
 public:
  HostTrace();
  explicit HostTrace(std::string path) : path_(std::move(path)) {}
  void Line(const std::string& text) const;
  bool enabled() const { return !path_.empty(); }

 private:
  std::string path_;
};

}  // namespace lumivane::win32

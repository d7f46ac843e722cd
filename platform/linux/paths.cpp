/*
 * Builds the settings file path and picks the asset folder from plain strings and a caller-given
 * existence test, so the rules run without touching the file system. WithTrailingSlash normalises
 * each folder before names are appended or prefixes compared.
 */
#include "platform/linux/paths.h"

#include <vector>

namespace lumivane {
namespace {

bool Absolute(const char* p) { return p && p[0] == '/'; }

// The file whose presence marks a usable asset folder.
constexpr char kMarker[] = "bg.bmp";

}  // namespace

std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string SettingsFilePath(const char* xdg_config_home, const char* home) {
  std::string base;
  // With an unset or relative XDG_CONFIG_HOME and HOME="/home/u", the result is
  // "/home/u/.config/lumivane/lumivane.ini".
  if (Absolute(xdg_config_home)) {
    base = xdg_config_home;
  } else if (Absolute(home)) {
    base = WithTrailingSlash(home) + ".config";
  } else {
    return {};
  }
  return WithTrailingSlash(base) + "lumivane/lumivane.ini";
}

std::string ResolveAssetFolder(const std::string& option, const std::string& installed,
                               const std::string& build_tree, bool run_from_build_tree,
                               const std::function<bool(const std::string&)>& file_exists) {
  if (!option.empty()) return WithTrailingSlash(option);
  const std::vector<std::string> candidates =
      run_from_build_tree ? std::vector<std::string>{build_tree, installed} : std::vector<std::string>{installed};
  for (const std::string& candidate : candidates) {
    // Skipping empty candidates keeps the marker from being looked for as a relative "bg.bmp".
    if (candidate.empty()) continue;
    const std::string folder = WithTrailingSlash(candidate);
    if (file_exists(folder + kMarker)) return folder;
  }
  return {};
}

bool IsInside(const std::string& program, const std::string& folder) {
  if (folder.empty() || program.empty()) return false;
  // The trailing slash keeps folder "/opt/lumi" from matching a program under "/opt/lumivane/".
  const std::string prefix = WithTrailingSlash(folder);
  return program.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace lumivane

#include "platform/linux/paths.h"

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
                               const std::string& build_tree,
                               const std::function<bool(const std::string&)>& file_exists) {
  if (!option.empty()) return WithTrailingSlash(option);
  for (const std::string& candidate : {installed, build_tree}) {
    if (candidate.empty()) continue;
    const std::string folder = WithTrailingSlash(candidate);
    if (file_exists(folder + kMarker)) return folder;
  }
  return {};
}

}  // namespace lumivane

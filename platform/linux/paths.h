// Where the Linux program keeps its settings and finds its pictures and sounds.
#pragma once

#include <functional>
#include <string>

namespace lumivane {

// "$XDG_CONFIG_HOME/lumivane/lumivane.ini", or "$HOME/.config/lumivane/lumivane.ini" when the
// variable is unset, empty or not absolute (as the XDG rules ask). Empty when neither gives an
// absolute folder. Arguments are the variables' values or null.
std::string SettingsFilePath(const char* xdg_config_home, const char* home);

// The asset folder, ending with '/': the "--assets" folder when given (used even if it does not
// exist, so a mistake shows as missing pictures, not as another folder's); else, for a program
// run from its build tree, the build's assets folder, then the installed one; else the installed
// one. A folder counts when it holds the background picture. Empty when none does.
std::string ResolveAssetFolder(const std::string& option, const std::string& installed,
                               const std::string& build_tree, bool run_from_build_tree,
                               const std::function<bool(const std::string&)>& file_exists);

// Whether `program` (an absolute path) lies inside `folder`.
bool IsInside(const std::string& program, const std::string& folder);

// `folder` with one trailing '/'; empty stays empty.
std::string WithTrailingSlash(std::string folder);

}  // namespace lumivane

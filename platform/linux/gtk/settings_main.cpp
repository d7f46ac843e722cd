// lumivane-settings: the control box on the user's settings file, without the show.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/linux/gtk/gtk_setup.h"
#include "platform/linux/paths.h"
#include "settings/ini_store.h"

int main() {
  using namespace lumivane;
  // SettingsFilePath gets both variables as std::getenv returns them, null when unset; an empty
  // result means neither gave a folder to keep the settings file in.
  const std::string ini = SettingsFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (ini.empty()) {
    std::fprintf(stderr, "lumivane-settings: neither XDG_CONFIG_HOME nor HOME names a folder for the settings\n");
    return 1;
  }
  std::error_code ec;
  // The folder is made before the store opens the file inside it; a failure is left in ec and the
  // run goes on.
  std::filesystem::create_directories(std::filesystem::path(ini).parent_path(), ec);
  IniFileStore store(ini);
  return RunControlBox(store);
}

// The Linux program: the show full screen, in a window, or in another program's window
// (XScreenSaver, a settings pane), chosen by the command line.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/linux_host.h"
#include "platform/linux/options.h"
#include "platform/linux/paths.h"
#include "platform/linux/sdl/show_app.h"
#include "settings/ini_store.h"
#include "platform/linux/gtk/gtk_setup.h"

int main(int argc, char** argv) {
  using namespace lumivane;
  const double started = MonotonicMs();
  // Only the time format follows the user's locale; numbers in the settings stay in the C form.
  std::setlocale(LC_TIME, "");

  const std::vector<std::string> args(argv + 1, argv + argc);
  const LinuxOptions options = ParseLinuxOptions(args, std::getenv("XSCREENSAVER_WINDOW"));
  switch (options.mode) {
    case LinuxMode::kHelp:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case LinuxMode::kError:
      std::fprintf(stderr, "lumivane: %s\n%s", options.error.c_str(), UsageText().c_str());
      return 2;
    case LinuxMode::kNothing:
      return 0;
    case LinuxMode::kSettings: {
      const std::string ini = SettingsFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
      if (ini.empty()) {
        std::printf("lumivane: no settings folder (neither XDG_CONFIG_HOME nor HOME is set); the settings are in lumivane.ini\n");
        return 0;
      }
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(ini).parent_path(), ec);
      IniFileStore store(ini);
      return RunControlBox(store);
    }
    case LinuxMode::kPassword:
      std::printf("lumivane: passwords are handled by the system's screen locker\n");
      return 0;
    default:
      return RunSdlShow(options, started);
  }
}

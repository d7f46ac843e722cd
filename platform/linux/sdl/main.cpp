// The Linux program: the show full screen, in a window, or in another program's window
// (XScreenSaver, a settings pane), chosen by the command line.
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/linux_host.h"
#include "platform/linux/options.h"
#include "platform/linux/paths.h"
#include "platform/linux/sdl/show_app.h"

namespace {

constexpr char kSettingsProgram[] = "lumivane-settings";

// Replaces this process with the settings program beside this one (where it is installed and
// built), else the one on the PATH; returns only when neither could be started.
int RunSettingsProgram() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  char* const args[] = {const_cast<char*>(kSettingsProgram), nullptr};
  if (!ec) {
    const std::string beside = (self.parent_path() / kSettingsProgram).string();
    execv(beside.c_str(), args);
  }
  execvp(kSettingsProgram, args);
  std::fprintf(stderr, "lumivane: cannot start %s: %s\n", kSettingsProgram, std::strerror(errno));
  return 1;
}

// The show's large allocations are pictures, made and given up again as the cache turns over.
// With glibc's sliding threshold, a freed picture raises the threshold, so the next ones of that
// size land on the heap, where a single one still in use pins the memory of all that were freed
// below it. A fixed threshold keeps each picture in its own mapping, given back when freed. The
// sound thread's allocations are few and small: it needs no arena of its own.
void KeepHeapLean() {
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_ARENA_MAX, 1);
}

}  // namespace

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
      // The control box is its own program: GTK and the libraries it brings would otherwise be
      // loaded into every show, which has no use for them.
      return RunSettingsProgram();
    }
    case LinuxMode::kPassword:
      std::printf("lumivane: passwords are handled by the system's screen locker\n");
      return 0;
    default:
      KeepHeapLean();
      return RunSdlShow(options, started);
  }
}

// The Linux program's command line: the Windows screen-saver switches ("/s", "/p <window>",
// "/c", "/a") and the XScreenSaver conventions ("--root", "--window-id <id>" and the
// XSCREENSAVER_WINDOW variable), plus "--window" and "--assets DIR".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

enum class LinuxMode {
  kShow,       // full screen on the desktop
  kWindowed,   // an ordinary resizable window, for trying the show out
  kEmbedded,   // drawn into someone else's X window; input belongs to that window's owner
  kRoot,       // drawn into the root window
  kPreview,    // "/p": drawn into the settings pane's window, silent
  kSettings,   // "/c"
  kPassword,   // "/a"
  kNothing,    // an unknown switch: end at once, quietly
  kHelp,
  kError,
};

struct LinuxOptions {
  LinuxMode mode = LinuxMode::kShow;
  std::uint64_t window_id = 0;  // kEmbedded and kPreview
  std::string assets;           // "--assets DIR" as given; empty when absent
  std::string error;            // kError: what was wrong, for the user
  bool stats = false;           // "--stats": frame figures on stderr at the end

  // Whether key presses and mouse input end the show (only when the show owns its window).
  bool EndsOnInput() const { return mode == LinuxMode::kShow || mode == LinuxMode::kWindowed; }
  bool PlaysSound() const {
    return mode == LinuxMode::kShow || mode == LinuxMode::kWindowed || mode == LinuxMode::kEmbedded ||
           mode == LinuxMode::kRoot;
  }
};

// An X window id as XScreenSaver and xwininfo print them: decimal or 0x-prefixed hex, blanks
// around it allowed. Empty for anything else, for 0 and for values beyond 32 bits (X ids are
// 29-bit numbers).
std::optional<std::uint64_t> ParseWindowId(const std::string& text);

// `args` excludes the program name; `xscreensaver_window` is the variable's value or null.
LinuxOptions ParseLinuxOptions(const std::vector<std::string>& args, const char* xscreensaver_window);

// One line per option, for "--help" and for mistakes.
std::string UsageText();

}  // namespace lumivane

// The monitors the show is drawn on, as Windows lays them out on the virtual screen. The program
// is per-monitor DPI aware, so every rectangle here is in physical pixels.
#pragma once

#include <windows.h>

#include <vector>

namespace lumivane::win32 {

struct Monitor {
  RECT rect{};           // on the virtual screen
  bool primary = false;  // the one at 0,0 that holds the taskbar and the start-up dialogs
  int dpi = 0;           // its own text resolution; 0 when the system cannot say
};

// The rectangle spanning every monitor (SM_XVIRTUALSCREEN and the others).
RECT VirtualScreen();
// Every monitor the system has, in the order it lists them.
std::vector<Monitor> ListMonitors();

// The monitors that get a picture of their own, the primary one first (the show reads back from
// the first screen): all of them, or only the primary one when `every_monitor` is false. Empty
// rectangles and repeated ones count for nothing; with no monitor left, one screen over
// `fallback` so the show is never drawn nowhere.
std::vector<Monitor> ShowMonitors(std::vector<Monitor> monitors, bool every_monitor, const RECT& fallback);

}  // namespace lumivane::win32

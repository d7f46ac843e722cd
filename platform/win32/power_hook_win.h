// The show window's monitor-power hook: its window procedure is replaced by one that sees the
// system's request to switch the monitor off before the window does.
#pragma once

#include <windows.h>

#include <functional>

namespace lumivane::win32 {

struct PowerHook {
  // The user's "PwrSave" choice, asked only when a request comes: true swallows the request so
  // the monitor stays on while the show runs; false (and no choice at all) lets it go on to the
  // system, whose power settings then hold.
  std::function<bool()> keep_monitor_on;
};

// Subclasses `window`; `hook` must outlive the window or the hook's removal. Returns false when
// the window could not be subclassed or already carries a hook.
bool InstallPowerHook(HWND window, PowerHook* hook);
// Puts the previous procedure back.
void RemovePowerHook(HWND window);

LRESULT CALLBACK PowerHookProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace lumivane::win32

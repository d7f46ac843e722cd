// The control box as a Win32 dialog over the Setup view-model, with the logo picker it opens.
#pragma once

#include <windows.h>

#include "settings/store.h"

namespace lumivane::win32 {

// Shows the control box modeless and without an owner and runs its message loop until it
// closes; a picker left hidden by Cancel goes with it. Returns 0 once the box has closed, the
// exit code of a WM_QUIT that ended the loop, or 1 when the box could not be created (its
// resource templates are missing from `instance`).
int RunControlBox(HINSTANCE instance, SettingsStore& store);

}  // namespace lumivane::win32

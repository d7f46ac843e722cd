// lumivane.scr: the screen saver's entry point.
#include <windows.h>

#include "app/main.h"
#include "platform/win32/command_line_win.h"
#include "platform/win32/win_app.h"

namespace {

// Full-resolution pixels on high-DPI screens; absent on old systems, hence looked up.
void BecomeDpiAware() {
  if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
    using SetAware = BOOL(WINAPI*)();
    if (auto set = reinterpret_cast<SetAware>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")))) {
      set();
    }
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  BecomeDpiAware();
  lumivane::win32::WinApp app(instance, lumivane::win32::ArgumentsOf(GetCommandLineW()));
  lumivane::Main(app);
  return 0;
}

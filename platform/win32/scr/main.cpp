// lumivane.scr: the screen saver's entry point.
#include <windows.h>

#include "app/main.h"
#include "platform/win32/command_line_win.h"
#include "platform/win32/startup_marks.h"
#include "platform/win32/win_app.h"

namespace {

// Full-resolution pixels on every monitor, each at its own DPI. The manifest asks for the same
// before the program starts; these calls stand in where a system did not read it. Each is looked
// up, the newest first, since older systems lack them.
void BecomeDpiAware() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (auto set = reinterpret_cast<SetContext>(
          reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))) {
    const auto per_monitor_v2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
    const auto per_monitor = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
    // Refused when the manifest already chose: that choice stands.
    if (set(per_monitor_v2) || set(per_monitor) || GetLastError() == ERROR_ACCESS_DENIED) return;
  }
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    using SetAwareness = HRESULT(WINAPI*)(int);
    constexpr int kPerMonitorAware = 2;  // PROCESS_PER_MONITOR_DPI_AWARE
    if (auto set = reinterpret_cast<SetAwareness>(reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")))) {
      const HRESULT result = set(kPerMonitorAware);
      if (SUCCEEDED(result) || result == E_ACCESSDENIED) return;
    }
  }
  using SetAware = BOOL(WINAPI*)();
  if (auto set = reinterpret_cast<SetAware>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")))) {
    set();
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  lumivane::win32::StartupMarks::Process().Once("winmain");
  BecomeDpiAware();
  lumivane::win32::StartupMarks::Process().Once("dpi aware");
  lumivane::win32::WinApp app(instance, lumivane::win32::ArgumentsOf(GetCommandLineW()));
  lumivane::Main(app);
  return 0;
}

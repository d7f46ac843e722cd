#include "platform/win32/win_app.h"

#include "platform/win32/preview_window.h"
#include "platform/win32/registry_store.h"
#include "platform/win32/show_window.h"
#include "platform/win32/utf.h"

namespace lumivane::win32 {

WinApp::WinApp(HINSTANCE instance, std::wstring arguments)
    : instance_(instance), arguments_(std::move(arguments)) {
  mutex_ = CreateMutexW(nullptr, FALSE, kInstanceMutex);
  previous_instance_ = mutex_ && GetLastError() == ERROR_ALREADY_EXISTS;
}

WinApp::~WinApp() {
  if (mutex_) CloseHandle(mutex_);
}

std::string WinApp::CommandLine() { return WideToUtf8(arguments_); }

bool WinApp::DisplayPropertiesOpen() { return FindWindowW(nullptr, L"Display Properties") != nullptr; }

void WinApp::RunShow() {
  RegistryStore store;
  ShowConfig config;
  config.asset_folder = AssetFolder();
  config.store = &store;
  config.trace = trace_;
  config.on_end = [] { ExitProcess(0); };
  ShowSession session(instance_, std::move(config));
  if (!session.window() || !session.Load()) return;
  session.ShowFullScreen();
  session.SetScreenSaverRunning(true);
  session.Run();
}

void WinApp::RunPreview(std::int64_t parent) {
  // Window handles are 32-bit values on both 32- and 64-bit Windows; the pane passes it unsigned.
  const auto handle = reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::uint32_t>(parent)));
  trace_.Line("preview " + std::to_string(parent));
  win32::RunPreview(instance_, parent ? handle : nullptr);
}

void WinApp::RunSettings() {
  // The control box is not part of this program yet: settings mode opens nothing.
  trace_.Line("settings");
}

void WinApp::RunPassword() {
  RegistryStore store;
  ShowConfig config;
  config.asset_folder = AssetFolder();
  config.store = &store;
  config.trace = trace_;
  config.play_sound = false;
  config.on_end = [] { ExitProcess(0); };
  ShowSession session(instance_, std::move(config));
  if (!session.window() || !session.Load()) return;
  // The load hid the cursor for the show; the password dialog needs it.
  ::ShowCursor(TRUE);
  const bool called = ChangeScreenSaverPassword(session.window());
  ::ShowCursor(FALSE);
  trace_.Line(called ? "password" : "password unavailable");
  // The hidden show window would otherwise wait for input it can never get.
  session.form().CloseDown();
}

bool ChangeScreenSaverPassword(HWND owner) {
  using ChangePassword = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);
  HMODULE mpr = LoadLibraryW(L"mpr.dll");
  if (!mpr) return false;
  const auto change = reinterpret_cast<ChangePassword>(
      reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA")));
  if (change) change("SCRSAVE", owner, 0, nullptr);
  FreeLibrary(mpr);
  return change != nullptr;
}

}  // namespace lumivane::win32

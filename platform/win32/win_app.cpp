#include "platform/win32/win_app.h"

#include "platform/win32/dialogs/setup_dialog.h"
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

namespace {

// The show as the program runs it: registry settings, the installed (or overridden) asset folder,
// and the process ending with the show.
ShowConfig ProgramShowConfig(SettingsStore& store, const HostTrace& trace, bool play_sound) {
  ShowConfig config;
  config.asset_folder = AssetFolder();
  config.store = &store;
  config.trace = trace;
  config.play_sound = play_sound;
  config.on_end = [] { ExitProcess(0); };
  return config;
}

}  // namespace

void WinApp::RunShow() {
  RegistryStore store;
  ShowConfig config = ProgramShowConfig(store, trace_, true);
  config.decode_ahead = true;
  ShowSession session(instance_, std::move(config));
  if (!session.window() || !session.Load()) return;
  // The show's clock starts as its windows are being shown, its first frame due at once: it is
  // drawn as soon as they are on the screen, with what was decoded and scaled meanwhile.
  session.Start(true);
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
  trace_.Line("settings");
  RegistryStore store;
  RunControlBox(instance_, store);
}

void WinApp::RunPassword() {
  RegistryStore store;
  // No sound: the show never runs in this mode.
  ShowSession session(instance_, ProgramShowConfig(store, trace_, false));
  if (!session.window() || !session.Load()) return;
  // The load hid the cursor for the show; the password dialog needs it.
  ::ShowCursor(TRUE);
  const bool called = ChangeScreenSaverPassword(session.window());
  ::ShowCursor(FALSE);
  trace_.Line(called ? "password" : "password unavailable");
  // The hidden show window would otherwise wait for input it can never get.
  session.show().CloseDown();
}

bool ChangeScreenSaverPassword(HWND owner) {
  using ChangePassword = DWORD(WINAPI*)(LPCSTR, HWND, UINT, UINT);
  HMODULE mpr = LoadLibraryW(L"mpr.dll");
  if (!mpr) return false;
  const auto change = reinterpret_cast<ChangePassword>(
      reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA")));
  if (change) change("SCRSAVE", owner, 0, 0);
  FreeLibrary(mpr);
  return change != nullptr;
}

}  // namespace lumivane::win32

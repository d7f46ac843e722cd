// The entry point's platform side on Windows: the previous-instance flag, the window lookup and
// the four run modes.
#pragma once

#include <windows.h>

#include <string>

#include "app/main.h"
#include "platform/win32/win_host.h"

namespace lumivane::win32 {

// Held by every running instance, whatever its mode.
inline constexpr wchar_t kInstanceMutex[] = L"Local\\Lumivane.Instance";

class WinApp : public AppHost {
 public:
  // `arguments`: the command line without the program path.
  WinApp(HINSTANCE instance, std::wstring arguments);
  ~WinApp() override;
  WinApp(const WinApp&) = delete;
  WinApp& operator=(const WinApp&) = delete;

  std::string CommandLine() override;
  bool DisplayPropertiesOpen() override;
  bool PreviousInstance() override { return previous_instance_; }
  void RunShow() override;
  void RunPreview(std::int64_t parent) override;
  void RunSettings() override;
  void RunPassword() override;

 private:
  HINSTANCE instance_;
  std::wstring arguments_;
  HANDLE mutex_ = nullptr;
  bool previous_instance_ = false;
  HostTrace trace_;
};

// Hands the screen-saver password change to the multiple-provider router when it offers it;
// returns false (and does nothing) where the library or the function is missing.
bool ChangeScreenSaverPassword(HWND owner);

}  // namespace lumivane::win32

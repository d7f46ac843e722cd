#include "platform/win32/power_hook_win.h"

#include "app/power_hook.h"

namespace lumivane::win32 {

namespace {

// The hook and the previous procedure travel with the window as properties, so the window's own
// user data stays free for its owner.
constexpr wchar_t kHookProp[] = L"Lumivane.PowerHook";
constexpr wchar_t kPreviousProp[] = L"Lumivane.PowerHook.Previous";

}  // namespace

bool InstallPowerHook(HWND window, PowerHook* hook) {
  if (!hook || !IsWindow(window) || GetPropW(window, kHookProp)) return false;
  const auto previous = GetWindowLongPtrW(window, GWLP_WNDPROC);
  if (!previous) return false;
  // The properties go first: the next message may already arrive through the hook.
  SetPropW(window, kHookProp, hook);
  SetPropW(window, kPreviousProp, reinterpret_cast<HANDLE>(previous));
  if (!SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PowerHookProc))) {
    RemovePropW(window, kHookProp);
    RemovePropW(window, kPreviousProp);
    return false;
  }
  return true;
}

void RemovePowerHook(HWND window) {
  const auto previous = reinterpret_cast<LONG_PTR>(GetPropW(window, kPreviousProp));
  if (!previous) return;
  SetWindowLongPtrW(window, GWLP_WNDPROC, previous);
  RemovePropW(window, kPreviousProp);
  RemovePropW(window, kHookProp);
}

LRESULT CALLBACK PowerHookProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* hook = static_cast<PowerHook*>(GetPropW(window, kHookProp));
  const auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, kPreviousProp));
  if (hook && IsMonitorPowerRequest(message, static_cast<std::uint64_t>(wparam))) {
    const bool keep = hook->keep_monitor_on && hook->keep_monitor_on();
    const PowerHookDecision decision = DecidePowerHook(message, static_cast<std::uint64_t>(wparam), keep);
    if (!decision.pass_on) return 0;
  }
  if (message == WM_NCDESTROY) {
    RemovePropW(window, kHookProp);
    RemovePropW(window, kPreviousProp);
  }
  if (!previous) return DefWindowProcW(window, message, wparam, lparam);
  return CallWindowProcW(previous, window, message, wparam, lparam);
}

}  // namespace lumivane::win32

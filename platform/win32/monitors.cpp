#include "platform/win32/monitors.h"

#include <algorithm>

namespace lumivane::win32 {

namespace {

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A monitor's own DPI through the shell's per-monitor call (Windows 8.1 and later); looked up
// at run time so older systems still start.
int MonitorDpi(HMONITOR monitor) {
  using GetDpi = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const GetDpi get = [] {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    return shcore ? reinterpret_cast<GetDpi>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  UINT x = 0, y = 0;
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI: the one text is meant to be made at
  if (get && SUCCEEDED(get(monitor, kEffectiveDpi, &x, &y)) && y > 0) return static_cast<int>(y);
  return 0;
}

BOOL CALLBACK AddMonitor(HMONITOR handle, HDC, LPRECT, LPARAM data) {
  auto& monitors = *reinterpret_cast<std::vector<Monitor>*>(data);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(handle, &info)) {
    monitors.push_back(Monitor{info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0, MonitorDpi(handle)});
  }
  return TRUE;
}

}  // namespace

RECT VirtualScreen() {
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (w > 0 && h > 0) return RECT{x, y, x + w, y + h};
  // Systems without the virtual-screen metrics have a single screen.
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

std::vector<Monitor> ListMonitors() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

std::vector<Monitor> ShowMonitors(std::vector<Monitor> monitors, bool every_monitor, const RECT& fallback) {
  std::vector<Monitor> kept;
  for (const Monitor& m : monitors) {
    if (IsEmpty(m.rect)) continue;
    // Mirrored monitors show the same pixels: one picture serves them all.
    const auto twin = std::find_if(kept.begin(), kept.end(), [&](const Monitor& k) { return Same(k.rect, m.rect); });
    if (twin != kept.end()) {
      twin->primary = twin->primary || m.primary;
      continue;
    }
    kept.push_back(m);
  }
  if (kept.empty()) return {Monitor{fallback, true, 0}};
  // No monitor marked primary: the first one listed stands in for it.
  auto primary = std::find_if(kept.begin(), kept.end(), [](const Monitor& m) { return m.primary; });
  if (primary == kept.end()) primary = kept.begin();
  std::rotate(kept.begin(), primary, primary + 1);
  kept.front().primary = true;
  for (auto it = kept.begin() + 1; it != kept.end(); ++it) it->primary = false;
  if (!every_monitor) kept.resize(1);
  return kept;
}

}  // namespace lumivane::win32

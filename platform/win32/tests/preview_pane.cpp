// Plays the screen-saver dialog's preview pane for the end-to-end test: makes a pane window,
// starts "<saver> /p <pane>", checks that a child window covering the pane's client area
// appears, then destroys the pane and checks that the saver ends.
// Usage: lumivane_preview_pane <path of lumivane.scr> [seconds to wait, default 30]
// Prints one line per check; exit code 0 when all passed.
// Also: lumivane_preview_pane --window <title> <seconds> keeps a top-level window with that
// title open for the given time (the test's stand-in for the display settings dialog).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Found {
  HWND child = nullptr;
  RECT rect{};
};

BOOL CALLBACK OnChild(HWND child, LPARAM param) {
  auto* found = reinterpret_cast<Found*>(param);
  found->child = child;
  GetClientRect(child, &found->rect);
  return FALSE;
}

// Pumps this thread's messages (the saver's child sends to its parent's thread) until `done`
// or the deadline.
template <typename Done>
bool PumpUntil(DWORD deadline_ms, HANDLE handle, Done done) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    const DWORD spent = GetTickCount() - start;
    if (spent >= deadline_ms) return false;
    MsgWaitForMultipleObjects(handle ? 1 : 0, handle ? &handle : nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

}  // namespace

int HoldWindow(const wchar_t* title, DWORD seconds) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"LumivaneTestDialog";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPED | WS_VISIBLE, 300, 300, 200, 100,
                                nullptr, nullptr, wc.hInstance, nullptr);
  if (!window) return 1;
  std::printf("window %p\n", static_cast<void*>(window));
  std::fflush(stdout);
  PumpUntil(seconds * 1000, nullptr, [] { return false; });
  DestroyWindow(window);
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && std::wcscmp(argv[1], L"--window") == 0) {
    return HoldWindow(argv[2], static_cast<DWORD>(_wtoi(argv[3])));
  }
  if (argc < 2) {
    std::printf("usage: lumivane_preview_pane <saver> [seconds]\n");
    return 2;
  }
  const DWORD wait_ms = (argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) : 30) * 1000;

  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"LumivaneTestPane";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  RegisterClassW(&wc);
  HWND pane = CreateWindowExW(0, wc.lpszClassName, L"Preview pane", WS_OVERLAPPED | WS_VISIBLE, 10, 10, 200, 180,
                              nullptr, nullptr, wc.hInstance, nullptr);
  if (!pane) {
    std::printf("FAIL pane window\n");
    return 1;
  }
  RECT pane_rect{};
  GetClientRect(pane, &pane_rect);

  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\" /p " +
                         std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pane)));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("FAIL start saver (error %lu)\n", GetLastError());
    return 1;
  }
  int failures = 0;

  Found found;
  const bool appeared = PumpUntil(wait_ms, nullptr, [&] {
    found = Found{};
    EnumChildWindows(pane, &OnChild, reinterpret_cast<LPARAM>(&found));
    return found.child != nullptr && found.rect.right == pane_rect.right && found.rect.bottom == pane_rect.bottom;
  });
  if (appeared) {
    std::printf("ok child covers the pane (%ldx%ld)\n", found.rect.right, found.rect.bottom);
  } else {
    ++failures;
    std::printf("FAIL no child covering the pane %ldx%ld (child %p, %ldx%ld)\n", pane_rect.right,
                pane_rect.bottom, static_cast<void*>(found.child), found.rect.right, found.rect.bottom);
  }
  if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
    ++failures;
    std::printf("FAIL saver ended while its pane still exists\n");
  } else {
    std::printf("ok saver runs while the pane exists\n");
  }

  DestroyWindow(pane);
  const bool ended = PumpUntil(10000, pi.hProcess, [&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; });
  if (ended) {
    std::printf("ok saver ended after the pane was destroyed\n");
  } else {
    ++failures;
    std::printf("FAIL saver still running 10 s after the pane was destroyed\n");
    TerminateProcess(pi.hProcess, 3);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return failures == 0 ? 0 : 1;
}

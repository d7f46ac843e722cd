/*
 * Implements the Win32 helpers shared by the dialogs, and the DialogWindow base. Text passes
 * between controls and callers as UTF-8, converted from and to UTF-16 on each call. The
 * per-monitor DPI functions are looked up in user32 once each, with system-wide answers used when
 * they are absent. DialogWindow ties a modeless dialog to its C++ object through DWLP_USER:
 * Procedure stores the object from WM_INITDIALOG's lparam, forwards messages to Handle, and clears
 * both links at WM_NCDESTROY.
 */
#include "platform/win32/dialogs/dialog_common.h"

#include "platform/win32/utf.h"
#include "settings/schema.h"

namespace lumivane::win32 {

namespace {

// Looked up at run time: per-monitor DPI calls exist from Windows 10 on.
template <typename F>
F User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  // A function the system lacks gives null, which each caller tests before use.
  return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

}  // namespace

int WindowDpi(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  // Static, so the lookup happens once per process, on the first call.
  static const auto get_dpi_for_window = User32Function<GetDpi>("GetDpiForWindow");
  if (get_dpi_for_window && window) {
    if (const UINT dpi = get_dpi_for_window(window); dpi > 0) return static_cast<int>(dpi);
  }
  // Fallback: the device context's vertical DPI, or 96 when no context is obtained or it reports
  // zero.
  int dpi = 96;
  if (HDC dc = GetDC(window)) {
    if (const int caps = GetDeviceCaps(dc, LOGPIXELSY); caps > 0) dpi = caps;
    ReleaseDC(window, dc);
  }
  return dpi;
}

// MulDiv rounds to nearest; for example, 10 pixels at 144 DPI give 10 × 144 / 96 = 15.
int ScaledForWindow(HWND window, int pixels_at_96) { return MulDiv(pixels_at_96, WindowDpi(window), 96); }

int WindowMetric(HWND window, int index) {
  using GetMetric = int(WINAPI*)(int, UINT);
  static const auto get_metric_for_dpi = User32Function<GetMetric>("GetSystemMetricsForDpi");
  // Without GetSystemMetricsForDpi, the answer is at the system DPI, however the window is scaled.
  if (get_metric_for_dpi) return get_metric_for_dpi(index, static_cast<UINT>(WindowDpi(window)));
  return GetSystemMetrics(index);
}

std::string ControlText(HWND control) {
  if (!control) return {};
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return {};
  // One extra element for the terminating null that GetWindowTextW writes. The resize then drops
  // it, and a failed copy leaves an empty string.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return WideToUtf8(text);
}

void ShowControlText(HWND control, const std::string& text) {
  // A null control is ignored. Equal text is caught after decoding to UTF-8, so no SetWindowTextW
  // call or change notification happens.
  if (!control || ControlText(control) == text) return;
  SetWindowTextW(control, Utf8ToWide(text).c_str());
}

std::string DialogItemText(HWND dialog, int id) { return ControlText(GetDlgItem(dialog, id)); }

void ShowDialogItemText(HWND dialog, int id, const std::string& text) {
  ShowControlText(GetDlgItem(dialog, id), text);
}

UINT MessageBoxIconStyle(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation:
      return MB_ICONINFORMATION;
    case MessageIcon::kExclamation:
      return MB_ICONEXCLAMATION;
    case MessageIcon::kNone:
      break;
  }
  return 0;
}

void ShowMessageBox(HWND owner, const std::string& text, const std::string& title, MessageIcon icon) {
  const std::wstring caption = Utf8ToWide(title.empty() ? std::string(kApplication) : title);
  MessageBoxW(owner, Utf8ToWide(text).c_str(), caption.c_str(), MB_OK | MessageBoxIconStyle(icon));
}

}  // namespace lumivane::win32

namespace lumivane::win32 {

DialogWindow::~DialogWindow() {
  // The derived dialog is gone by now: its window must not reach Handle any more.
  if (hwnd_) {
    // Clearing the link first makes Procedure find null and return FALSE for the destroy messages,
    // so Handle is never called on the dead derived object.
    SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    DestroyWindow(hwnd_);
  }
}

bool DialogWindow::CreateFromTemplate(HINSTANCE instance, int template_id, HWND owner) {
  // A second call keeps the existing dialog and reports success.
  if (hwnd_) return true;
  // Procedure sets hwnd_ while WM_INITDIALOG runs inside this call, so the returned handle itself
  // is not needed.
  CreateDialogParamW(instance, MAKEINTRESOURCEW(template_id), owner, &DialogWindow::Procedure,
                     reinterpret_cast<LPARAM>(this));
  return hwnd_ != nullptr;
}

void DialogWindow::DestroyDialog() {
  if (hwnd_) DestroyWindow(hwnd_);  // WM_NCDESTROY clears hwnd_
}

INT_PTR CALLBACK DialogWindow::Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<DialogWindow*>(lparam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
    self->hwnd_ = hwnd;
  }
  // Messages that arrive before WM_INITDIALOG, or after the link is cleared, find no object and
  // get FALSE, which lets the dialog manager handle them.
  auto* self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!self) return FALSE;
  const INT_PTR result = self->Handle(message, wparam, lparam);
  // Cleared only after Handle, so window() is still valid while Handle processes WM_NCDESTROY.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}

}  // namespace lumivane::win32

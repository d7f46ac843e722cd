// What the control box and the logo picker share at the Win32 boundary: text in and out of
// controls as UTF-8, message boxes, and a guard that tells the dialogs' own updates of their
// controls apart from the user's edits.
#pragma once

#include <windows.h>

#include <string>

#include "settings/dialog_host.h"

namespace lumivane::win32 {

std::string ControlText(HWND control);
// Leaves the control alone when it already shows the text, so a caret in the middle of typing
// stays where it is.
void ShowControlText(HWND control, const std::string& text);
std::string DialogItemText(HWND dialog, int id);
void ShowDialogItemText(HWND dialog, int id, const std::string& text);

// The window's pixels to the inch: its monitor's own where the system knows per-monitor DPI,
// the system's otherwise. Pixel sizes in the dialogs are given at 96 and scaled by this.
int WindowDpi(HWND window);
// `pixels_at_96` at the window's DPI.
int ScaledForWindow(HWND window, int pixels_at_96);
// A system metric at the window's DPI (GetSystemMetrics answers at the system's).
int WindowMetric(HWND window, int index);

// A modal message box with an OK button; an empty title shows the application's name.
void ShowMessageBox(HWND owner, const std::string& text, const std::string& title, MessageIcon icon);
UINT MessageBoxIconStyle(MessageIcon icon);

// Sets a flag for as long as it lives and restores its earlier value after.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = before_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool before_;
};

}  // namespace lumivane::win32

namespace lumivane::win32 {

// A dialog made modeless from a resource template, its procedure forwarded to Handle.
class DialogWindow {
 public:
  DialogWindow() = default;
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;
  virtual ~DialogWindow();

  HWND window() const { return hwnd_; }

 protected:
  // Creates the dialog (hidden unless its template says otherwise); false when the template
  // cannot be loaded.
  bool CreateFromTemplate(HINSTANCE instance, int template_id, HWND owner);
  void DestroyDialog();
  // Runs for every message once WM_INITDIALOG has begun; window() is valid throughout.
  virtual INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam) = 0;

 private:
  static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  HWND hwnd_ = nullptr;
};

}  // namespace lumivane::win32

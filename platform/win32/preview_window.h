// The preview: a child window of the screen-saver dialog's pane showing the preview picture.
#pragma once

#include <windows.h>

namespace lumivane::win32 {

inline constexpr wchar_t kPreviewWindowClass[] = L"LumivanePreview";

// Creates the preview window over the whole client area of `pane`; null when `pane` is not a
// window. `picture` may be null (the window is then black); the window does not own it.
HWND CreatePreviewWindow(HINSTANCE instance, HWND pane, HBITMAP picture);

// Shows the embedded preview picture in `pane` until the pane goes away. With no valid pane
// there is nowhere to draw and nothing that would ever end the program: it returns at once.
void RunPreview(HINSTANCE instance, HWND pane);

}  // namespace lumivane::win32

/*
 * Builds the screen-saver preview, a child window that fills the dialog's pane with a bitmap from
 * the program's resources. RunPreview loads the bitmap and passes its handle through
 * CreatePreviewWindow as the creation parameter. PreviewProc stores that handle as a window
 * property during WM_NCCREATE, and PaintPreview reads it back on every paint. When the pane
 * destroys the window, WM_DESTROY posts a quit message, which ends RunPreview's message loop, and
 * RunPreview then deletes the bitmap it loaded.
 */
#include "platform/win32/preview_window.h"

#include "platform/win32/scr/resource_ids.h"

namespace lumivane::win32 {

namespace {

// This property holds the bitmap handle from creation until WM_DESTROY, so nothing needs the
// window's user data.
constexpr wchar_t kPictureProp[] = L"Lumivane.Preview.Picture";

void PaintPreview(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT client{};
  GetClientRect(window, &client);
  auto picture = static_cast<HBITMAP>(GetPropW(window, kPictureProp));
  BITMAP info{};
  // A null bitmap, a failed GetObjectW or zero dimensions all fall through to the black fill.
  if (picture && GetObjectW(picture, sizeof info, &info) && info.bmWidth > 0 && info.bmHeight > 0) {
    if (HDC memory = CreateCompatibleDC(dc)) {
      HGDIOBJ old = SelectObject(memory, picture);
      // HALFTONE averages source pixels when shrinking, and it needs the brush origin reset right
      // after it is chosen.
      SetStretchBltMode(dc, HALFTONE);
      SetBrushOrgEx(dc, 0, 0, nullptr);
      // The whole bitmap is stretched to the client size whatever its aspect ratio, so a 400x300
      // picture in a 152x112 pane is squeezed to fit.
      StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
      // The bitmap is selected out before the memory DC is deleted, so it stays usable for later
      // paints.
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  } else {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  EndPaint(window, &ps);
}

LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      if (create->lpCreateParams) SetPropW(window, kPictureProp, create->lpCreateParams);
      break;
    }
    // The paint covers the whole client area, so skipping the erase avoids a flash of background.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintPreview(window);
      return 0;
    case WM_DESTROY:
      // The pane took its children with it: the preview is over.
      RemovePropW(window, kPictureProp);
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

HWND CreatePreviewWindow(HINSTANCE instance, HWND pane, HBITMAP picture) {
  if (!pane || !IsWindow(pane)) return nullptr;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &PreviewProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kPreviewWindowClass;
  // A second call finds the class already registered, and that still counts as success.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  RECT area{};
  GetClientRect(pane, &area);
  return CreateWindowExW(0, kPreviewWindowClass, L"Preview", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                         area.right, area.bottom, pane, nullptr, instance, picture);
}

void RunPreview(HINSTANCE instance, HWND pane) {
  auto picture = static_cast<HBITMAP>(
      LoadImageW(instance, MAKEINTRESOURCEW(IDB_PREVIEW), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  HWND window = CreatePreviewWindow(instance, pane, picture);
  if (window) {
    MSG msg;
    // The loop stops on WM_QUIT, where GetMessageW returns 0, and on an error, where it returns
    // -1.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // The bitmap is freed even when no window was created.
  if (picture) DeleteObject(picture);
}

}  // namespace lumivane::win32

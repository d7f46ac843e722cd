/*
 * Shows the logo picker as a dialog whose state lives in the GetLogo model. Each user command goes
 * to the model in OnCommand, and Refresh then copies the model's drives, folder chain, files, file
 * name and file types back into the controls. The shown_* vectors hold what each control was last
 * filled with, so a list is refilled only when the model's content differs. refreshing_ keeps the
 * notifications raised by that filling from reaching the model again. ShowModal runs its own
 * message loop with the owner disabled until the model calls HideLogoPicker or CloseLogoPicker,
 * both of which go through LeaveModal.
 */
#include "platform/win32/dialogs/logo_dialog.h"

#include <algorithm>

#include "platform/win32/dialogs/dialogs_ids.h"
#include "platform/win32/utf.h"

namespace lumivane::win32 {
namespace {

// Only paths starting with a drive and a backslash, such as "C:\PICS", get split into a chain of
// folders; anything else is shown as a single line.
bool IsDriveRoot(const std::string& path) { return path.size() >= 3 && path[1] == ':' && path[2] == '\\'; }

// Redraw is held off while the control is reset and each item is added, then the control is
// repainted once. The reset and add messages are parameters, so the same code fills both combo
// boxes (CB_) and list boxes (LB_). Each item's wide string lives until its SendMessageW call
// returns.
void FillList(HWND control, UINT reset, UINT add, const std::vector<std::string>& items) {
  SendMessageW(control, WM_SETREDRAW, FALSE, 0);
  SendMessageW(control, reset, 0, 0);
  for (const std::string& item : items) {
    SendMessageW(control, add, 0, reinterpret_cast<LPARAM>(Utf8ToWide(item).c_str()));
  }
  SendMessageW(control, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(control, nullptr, TRUE);
}

// Lets a list box scroll sideways to its widest line; it shows the bar only when one is needed.
void FitHorizontalExtent(HWND list, const std::vector<std::string>& lines) {
  // The list's own font is selected into the DC so the text is measured as the list draws it. The
  // previous font is put back before the DC is released.
  HDC dc = GetDC(list);
  if (!dc) return;
  const HGDIOBJ font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
  int widest = 0;
  for (const std::string& line : lines) {
    const std::wstring text = Utf8ToWide(line);
    SIZE size{};
    // A failed measurement is skipped. An empty list gives 0, which removes any horizontal
    // scrolling.
    if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size)) widest = std::max<int>(widest, size.cx);
  }
  SelectObject(dc, font);
  ReleaseDC(list, dc);
  // The extent is the widest text plus four edge widths; for example, 300 px of text with a 2 px
  // edge gives 308.
  SendMessageW(list, LB_SETHORIZONTALEXTENT, widest + WindowMetric(list, SM_CXEDGE) * 4, 0);
}

// Sets the selection only when it differs, so a refresh with nothing new sends no set message. An
// index of -1 clears the selection in both kinds of control.
void SelectIn(HWND control, UINT get, UINT set, int index) {
  if (static_cast<int>(SendMessageW(control, get, 0, 0)) != index) SendMessageW(control, set, index, 0);
}

// Exact, case-sensitive match; -1 when absent, which SelectIn turns into no selection.
int IndexOf(const std::vector<std::string>& items, const std::string& item) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == item) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Example: path "C:\PICS\Sub" with subfolders {"A"} gives "C:\" (depth 0), "PICS" (1), "Sub" (2),
// then "A" (3) whose path is the current path joined with "A". An empty path yields nothing, not
// even the subfolders.
std::vector<DirectoryEntry> DirectoryEntries(const std::string& path, const std::vector<std::string>& subfolders) {
  std::vector<DirectoryEntry> entries;
  if (path.empty()) return entries;
  if (!IsDriveRoot(path)) {
    // A folder without a drive letter (a network path) shows as one line.
    entries.push_back({path, path, 0});
  } else {
    // The root keeps its backslash ("C:\"), so the same string labels the line and opens the root.
    std::string walked = path.substr(0, 3);
    entries.push_back({walked, walked, 0});
    std::size_t start = 3;
    while (start < path.size()) {
      std::size_t end = path.find('\\', start);
      if (end == std::string::npos) end = path.size();
      // Empty segments from doubled or trailing backslashes are skipped, so "C:\PICS\" adds no
      // blank line.
      if (end > start) {
        const std::string name = path.substr(start, end - start);
        walked = JoinPath(walked, name);
        // The depth is the entry's position in the chain, taken before it is pushed.
        entries.push_back({name, walked, static_cast<int>(entries.size())});
      }
      start = end + 1;
    }
  }
  // Subfolders sit one level below the last chain line; under a network path that is depth 1.
  const int depth = static_cast<int>(entries.size());
  for (const std::string& name : subfolders) entries.push_back({name, JoinPath(path, name), depth});
  return entries;
}

// Exact string comparison against each entry's path; -1 leaves the folder list with no line
// selected.
int CurrentDirectoryIndex(const std::vector<DirectoryEntry>& entries, const std::string& path) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].path == path) return static_cast<int>(i);
  }
  return -1;
}

// Three spaces per level: "Sub" at depth 2 becomes six spaces then "Sub". The driver trims these
// spaces to find a folder by name.
std::string DirectoryLabel(const DirectoryEntry& entry) {
  return std::string(static_cast<std::size_t>(entry.depth) * 3, ' ') + entry.name;
}

// The model is given this dialog as its host and calls back ShowMessage, HideLogoPicker and
// CloseLogoPicker. No window exists until the first ShowModal.
LogoDialog::LogoDialog(HINSTANCE instance, SettingsStore& store, LogoFileSystem& files)
    : instance_(instance), model_(store, files, *this) {}

void LogoDialog::ShowModal(HWND owner) {
  // The window is built only on the first show or after Unload destroyed it. A picker hidden by
  // Cancel is reused and keeps its position.
  const bool created = !window();
  if (created && !CreateFromTemplate(instance_, IDD_GETLOGO, owner)) return;
  // The model is loaded and the controls filled before the window is shown, so the first paint
  // already has the model's content.
  model_.Load();
  Refresh();
  if (created) PlaceOverOwner(owner);

  owner_ = owner;
  modal_ = true;
  // Disabling the owner is what makes the picker modal. The loop below still dispatches the
  // owner's messages, so it keeps painting but takes no input.
  if (owner_) EnableWindow(owner_, FALSE);
  ShowWindow(window(), SW_SHOW);
  SetForegroundWindow(window());

  MSG msg;
  // The loop ends when LeaveModal clears modal_ (through the model's callbacks) or when the window
  // has been destroyed.
  while (modal_ && window()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // On WM_QUIT the picker is hidden as Cancel would hide it. The quit is posted again with the
    // same code so the outer loop ends too.
    if (got == 0) {
      HideLogoPicker();
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // A GetMessageW error ends the picker like Cancel, without posting a quit.
    if (got == -1) {
      HideLogoPicker();
      break;
    }
    // IsDialogMessageW gives the keyboard handling of a dialog: Tab moves focus, Enter sends IDOK
    // and Escape sends IDCANCEL.
    if (!IsDialogMessageW(window(), &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Runs on every way out of the loop, so the owner is enabled again. When a callback already did
  // this, owner_ is null and only modal_ is cleared.
  LeaveModal();
}

// Leaves modal state first, so the owner is enabled and activated before the window is destroyed.
void LogoDialog::Unload() {
  LeaveModal();
  DestroyDialog();
}

void LogoDialog::LeaveModal() {
  modal_ = false;
  // The owner comes back before the picker goes, so activation returns to it and not to
  // another program's window.
  if (owner_) {
    EnableWindow(owner_, TRUE);
    // Activation is handed over only when the picker actually holds it.
    if (window() && GetActiveWindow() == window()) SetActiveWindow(owner_);
    owner_ = nullptr;
  }
}

// Centres the picker over its owner, then clamps it into the work area of the owner's monitor.
// Example: an owner 400 px wide at x = 0 and a picker 500 px wide give x = (400 - 500) / 2 = -50,
// which is clamped to a work-area left edge of 0.
void LogoDialog::PlaceOverOwner(HWND owner) {
  RECT outer{}, own{};
  if (!owner || !GetWindowRect(owner, &outer) || !GetWindowRect(window(), &own)) return;
  const int width = own.right - own.left, height = own.bottom - own.top;
  int x = outer.left + (outer.right - outer.left - width) / 2;
  int y = outer.top + (outer.bottom - outer.top - height) / 2;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    // When the picker is wider than the work area, the inner min gives a position left of
    // work.left and the outer max moves it to the left edge.
    x = std::max<int>(work.left, std::min<int>(x, work.right - width));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
  }
  SetWindowPos(window(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void LogoDialog::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  ShowMessageBox(window(), text, title, icon);
}

// Used for Cancel: the window and its controls stay as they are, so the shown_* caches remain
// valid for the next show.
void LogoDialog::HideLogoPicker() {
  LeaveModal();
  if (window()) ShowWindow(window(), SW_HIDE);
}

// Destroys the window; the next ShowModal creates a new one, and its WM_INITDIALOG clears the
// caches.
void LogoDialog::CloseLogoPicker() { Unload(); }

INT_PTR LogoDialog::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      // A new window's controls are empty. Clearing the caches makes the first Refresh fill every
      // control, even when the model's lists equal what an earlier window showed.
      shown_drives_.clear();
      shown_directories_.clear();
      shown_files_.clear();
      shown_file_types_.clear();
      return TRUE;
    case WM_COMMAND:
      // While Refresh is setting controls, the notifications it causes (such as EN_CHANGE from the
      // file name text) are dropped.
      if (!refreshing_) OnCommand(LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_CLOSE:
      // The close box acts as Cancel.
      model_.CancelClicked();
      return TRUE;
    default:
      return FALSE;
  }
}

// Each control passes on only the notification codes it handles. Everything else returns before
// the Refresh at the end.
void LogoDialog::OnCommand(int id, int code) {
  const HWND control = GetDlgItem(window(), id);
  const auto list_index = [&] { return static_cast<int>(SendMessageW(control, LB_GETCURSEL, 0, 0)); };
  const auto combo_index = [&] { return static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)); };
  switch (id) {
    case IDC_DRIVE:
      if (code != CBN_SELCHANGE) return;
      // The combo index is checked against the model's drive list; -1 (no selection) is ignored.
      if (const int index = combo_index(); index >= 0 && index < static_cast<int>(model_.Drives().size())) {
        model_.SetDrive(model_.Drives()[index]);
      }
      break;
    case IDC_DIRECTORY:
      if (code != LBN_DBLCLK) return;
      OpenDirectoryEntry(list_index());
      break;
    case IDC_FILES:
      if (code == LBN_SELCHANGE) {
        model_.ClickFile(list_index());
      } else if (code == LBN_DBLCLK) {
        model_.DoubleClickFile(list_index());
      } else {
        return;
      }
      break;
    case IDC_FILENAME:
      if (code != EN_CHANGE) return;
      // Every keystroke in the name box reaches the model as the box's whole text.
      model_.SetFileNameText(ControlText(control));
      break;
    case IDC_FILETYPE:
      if (code != CBN_SELCHANGE) return;
      model_.ChooseFileType(combo_index());
      break;
    case IDOK:
      // Enter in the folder list opens the folder, as in the system's own file dialogs.
      if (GetFocus() == GetDlgItem(window(), IDC_DIRECTORY)) {
        OpenDirectoryEntry(static_cast<int>(SendDlgItemMessageW(window(), IDC_DIRECTORY, LB_GETCURSEL, 0, 0)));
      } else {
        model_.OkClicked();
      }
      break;
    case IDCANCEL:
      model_.CancelClicked();
      break;
    default:
      return;
  }
  // A model callback may have destroyed the window (CloseLogoPicker after a successful OK), so
  // there may be nothing left to refresh.
  if (window()) Refresh();
}

// Only an index inside the cache is used. The list lines match the cache entries one for one,
// since the labels were added in the same order.
void LogoDialog::OpenDirectoryEntry(int index) {
  if (index < 0 || index >= static_cast<int>(shown_directories_.size())) return;
  // A folder gone since the list was filled stays shut; the refresh shows what is there now.
  model_.SetDirectoryPath(shown_directories_[index].path);
}

// Every control update below runs under the guard, so Handle ignores the notifications these
// updates raise.
void LogoDialog::Refresh() {
  if (!window()) return;
  FlagScope guard(refreshing_);
  RefreshDrives();
  RefreshDirectories();
  ShowDialogItemText(window(), IDC_DIRNAME, model_.DirNameLabel());
  RefreshFiles();
  ShowDialogItemText(window(), IDC_FILENAME, model_.FileNameText());
  RefreshFileTypes();
}

void LogoDialog::RefreshDrives() {
  const HWND control = GetDlgItem(window(), IDC_DRIVE);
  // The model's list is compared with the one shown; the combo is refilled only when they differ.
  // The selection is synced on every refresh.
  if (model_.Drives() != shown_drives_) {
    shown_drives_ = model_.Drives();
    FillList(control, CB_RESETCONTENT, CB_ADDSTRING, shown_drives_);
  }
  SelectIn(control, CB_GETCURSEL, CB_SETCURSEL, IndexOf(shown_drives_, model_.Drive()));
}

void LogoDialog::RefreshDirectories() {
  const HWND control = GetDlgItem(window(), IDC_DIRECTORY);
  // The entries are rebuilt from the model on each refresh and compared with what the list holds.
  auto entries = DirectoryEntries(model_.DirectoryPath(), model_.Subfolders());
  if (entries != shown_directories_) {
    shown_directories_ = std::move(entries);
    std::vector<std::string> labels;
    for (const DirectoryEntry& entry : shown_directories_) labels.push_back(DirectoryLabel(entry));
    FillList(control, LB_RESETCONTENT, LB_ADDSTRING, labels);
    FitHorizontalExtent(control, labels);
    // The selection is set only when the list is refilled. A line the user highlighted by a single
    // click therefore stays highlighted, and Enter then opens it.
    SendMessageW(control, LB_SETCURSEL, CurrentDirectoryIndex(shown_directories_, model_.DirectoryPath()), 0);
  }
}

void LogoDialog::RefreshFiles() {
  const HWND control = GetDlgItem(window(), IDC_FILES);
  if (model_.Files() != shown_files_) {
    shown_files_ = model_.Files();
    FillList(control, LB_RESETCONTENT, LB_ADDSTRING, shown_files_);
    FitHorizontalExtent(control, shown_files_);
  }
  // The file selection follows the model on every refresh, including -1 for no file.
  SelectIn(control, LB_GETCURSEL, LB_SETCURSEL, model_.SelectedFile());
}

void LogoDialog::RefreshFileTypes() {
  const HWND control = GetDlgItem(window(), IDC_FILETYPE);
  if (model_.FileTypes() != shown_file_types_) {
    shown_file_types_ = model_.FileTypes();
    FillList(control, CB_RESETCONTENT, CB_ADDSTRING, shown_file_types_);
  }
  SelectIn(control, CB_GETCURSEL, CB_SETCURSEL, model_.FileTypeIndex());
}

}  // namespace lumivane::win32

// The logo picker as a Win32 dialog over the GetLogo view-model.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/dialogs/dialog_common.h"
#include "settings/get_logo.h"

namespace lumivane::win32 {

// One line of the folder list: the folders from the drive's root down to the current one, then
// the current folder's subfolders one step further in.
struct DirectoryEntry {
  std::string name;
  std::string path;  // what a double-click opens
  int depth = 0;
  bool operator==(const DirectoryEntry&) const = default;
};
std::vector<DirectoryEntry> DirectoryEntries(const std::string& path, const std::vector<std::string>& subfolders);
// Index in `entries` of the current folder (the last of the chain), or -1.
int CurrentDirectoryIndex(const std::vector<DirectoryEntry>& entries, const std::string& path);
// The entry's name indented by its depth, as the list shows it.
std::string DirectoryLabel(const DirectoryEntry& entry);

class LogoDialog final : public DialogWindow, public GetLogoHost {
 public:
  LogoDialog(HINSTANCE instance, SettingsStore& store, LogoFileSystem& files);

  // Loads the picker if needed and shows it over `owner`, which stays disabled until OK or
  // Cancel; returns then. A WM_QUIT ends it as Cancel would and is passed on to the outer loop.
  void ShowModal(HWND owner);
  // Unloads a picker left hidden by Cancel.
  void Unload();

  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
  void HideLogoPicker() override;
  void CloseLogoPicker() override;

 protected:
  INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void OnCommand(int id, int code);
  void Refresh();
  void RefreshDrives();
  void RefreshDirectories();
  void RefreshFiles();
  void RefreshFileTypes();
  void OpenDirectoryEntry(int index);
  void LeaveModal();
  void PlaceOverOwner(HWND owner);

  HINSTANCE instance_;
  GetLogo model_;
  HWND owner_ = nullptr;
  bool modal_ = false;
  bool refreshing_ = false;
  std::vector<std::string> shown_drives_;
  std::vector<DirectoryEntry> shown_directories_;
  std::vector<std::string> shown_files_;
  std::vector<std::string> shown_file_types_;
};

}  // namespace lumivane::win32

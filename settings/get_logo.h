// The logo picker: choose a bitmap by drive, folder and file; OK stores its path in "LogoName".
//
// Paths are Windows-style unless the file system says otherwise: a drive is "C:", its root "C:\",
// a folder "C:\PICS" (no backslash at the end except at a root). A POSIX file system has one tree:
// its drives are mount points ("/", "/home"), a path's drive is the longest mount point holding it,
// and "/" is the only root. As with Setup, the view shows the model's values again after every
// call.
#pragma once

#include <string>
#include <vector>

#include "settings/dialog_host.h"
#include "settings/store.h"

namespace lumivane {

inline constexpr char kGetLogoTitle[] = "Select Your Logo";
inline constexpr char kBmpFileType[] = "BMP files (*.BMP)";
inline constexpr char kBmpPattern[] = "*.BMP";
inline constexpr char kDriveError[] = "Drive error!";
inline constexpr char kDriveErrorTitle[] = "Error";
inline constexpr char kNoFileSelected[] = "You must first select a file!";

enum class PathStyle { kWindows, kPosix };

class LogoFileSystem {
 public:
  virtual ~LogoFileSystem() = default;
  // How the paths below are written; asked once, when the picker is made.
  virtual PathStyle Style() const { return PathStyle::kWindows; }
  // Drives in the order the drive list shows them ("C:", "D:", ...).
  virtual std::vector<std::string> Drives() = 0;
  // The folder the picker opens in.
  virtual std::string StartFolder() = 0;
  // Whether the folder (a drive's root included) can be opened and listed.
  virtual bool CanOpen(const std::string& folder) = 0;
  // Names (not paths) of the folder's subfolders and of its files.
  virtual std::vector<std::string> Folders(const std::string& folder) = 0;
  virtual std::vector<std::string> Files(const std::string& folder) = 0;
};

class GetLogoHost : public DialogHost {
 public:
  // Cancel: the picker is hidden but stays loaded with its state.
  virtual void HideLogoPicker() = 0;
  // OK: the picker is unloaded; a later show loads it afresh.
  virtual void CloseLogoPicker() = 0;
};

// Matches a name against a pattern of "*" and "?" wildcards, ignoring ASCII letter case.
bool MatchesPattern(const std::string& pattern, const std::string& name);
// "C:" of "C:\PICS" (upper-cased); empty when the path has no drive.
std::string DriveOf(const std::string& path);
// The folder and the name joined by one backslash.
std::string JoinPath(const std::string& folder, const std::string& name);

class GetLogo {
 public:
  GetLogo(SettingsStore& store, LogoFileSystem& files, GetLogoHost& host);

  // The load handler; does nothing while the picker is loaded (shown again after Cancel).
  void Load();
  bool Loaded() const { return loaded_; }

  const std::vector<std::string>& Drives() const { return drives_; }
  const std::string& Drive() const { return drive_; }
  void SetDrive(const std::string& drive);

  // dirDirectory: the current folder and its subfolders; lblDirName shows the same path.
  const std::string& DirectoryPath() const { return directory_path_; }
  const std::string& DirNameLabel() const { return dir_name_label_; }
  std::vector<std::string> Subfolders() const;
  // False (and nothing changes) when the folder cannot be opened.
  bool SetDirectoryPath(const std::string& path);
  bool OpenSubfolder(const std::string& name);
  bool OpenParent();

  // filFiles: the folder it lists, its pattern, the matching names and the selected one (-1).
  const std::string& FilePath() const { return file_path_; }
  const std::string& Pattern() const { return pattern_; }
  const std::vector<std::string>& Files() const { return files_; }
  int SelectedFile() const { return selected_file_; }
  void ClickFile(int index);
  void DoubleClickFile(int index);

  const std::string& FileNameText() const { return file_name_text_; }
  void SetFileNameText(const std::string& text) { file_name_text_ = text; }

  const std::vector<std::string>& FileTypes() const { return file_types_; }
  int FileTypeIndex() const { return file_type_index_; }
  void ChooseFileType(int index);

  void OkClicked();
  void CancelClicked();

 private:
  void OnDriveChange();
  void OnDirectoryChange();
  void RefreshFiles();
  std::string DriveOfPath(const std::string& path) const;
  std::string Normalise(const std::string& path) const;

  SettingsStore& store_;
  LogoFileSystem& fs_;
  GetLogoHost& host_;
  PathStyle style_;
  bool loaded_ = false;
  std::vector<std::string> drives_;
  std::string drive_;
  std::string directory_path_;
  std::string dir_name_label_;
  std::string file_path_;
  std::string pattern_;
  std::vector<std::string> files_;
  int selected_file_ = -1;
  std::string file_name_text_;
  std::vector<std::string> file_types_;
  int file_type_index_ = -1;
};

}  // namespace lumivane

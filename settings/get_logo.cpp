/*
 * Implements the logo picker's view-model and the path helpers it uses. Load reads the drives and
 * start folder and applies the BMP filter. A drive change goes through SetDirectoryPath, which on
 * success updates the drive and calls OnDirectoryChange. That call points the file list at the new
 * folder and refills it through RefreshFiles. OkClicked writes the chosen path to the store and
 * unloads the picker, while Cancel keeps it loaded.
 */
#include "settings/get_logo.h"

#include <algorithm>

#include "settings/numbers.h"
#include "settings/schema.h"

namespace lumivane {
namespace {

// ASCII letters only; every other byte, UTF-8 included, compares as it is.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Upper(x) < Upper(y); });
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

char Separator(PathStyle style) { return style == PathStyle::kPosix ? '/' : '\\'; }

bool IsRoot(const std::string& path, PathStyle style = PathStyle::kWindows) {
  if (style == PathStyle::kPosix) return path == "/";
  return path.size() == 3 && path[1] == ':' && path[2] == '\\';
}

// "C:" becomes its root "C:\"; a trailing separator goes except at a root.
std::string NormaliseFolder(std::string path, PathStyle style = PathStyle::kWindows) {
  // "C:\PICS\\" becomes "C:\PICS", while a root such as "C:\" or "/" keeps its separator.
  if (style == PathStyle::kWindows && path.size() == 2 && path[1] == ':') return path + "\\";
  const char separator = Separator(style);
  while (path.size() > 1 && path.back() == separator && !IsRoot(path, style)) path.pop_back();
  return path;
}

std::string JoinWith(char separator, const std::string& folder, const std::string& name) {
  // No doubled separator at a root: "C:\" and "A" give "C:\A".
  if (!folder.empty() && folder.back() == separator) return folder + name;
  return folder + separator + name;
}

// Whether the POSIX folder lies on the mount point (the mount point itself included).
bool OnMountPoint(const std::string& mount, const std::string& folder) {
  // Mount "/home" holds "/home" and "/home/x" but not "/homer"; mount "/" holds every path
  // starting with a slash.
  if (mount.empty() || folder.compare(0, mount.size(), mount) != 0) return false;
  return folder.size() == mount.size() || mount.back() == '/' || folder[mount.size()] == '/';
}

}  // namespace

// For "*.BMP" and "a.bmp" the star first takes nothing, '.' fails against 'a', and the retry lets
// the star take "a" before the rest matches letter by letter; an empty pattern matches only an
// empty name.
bool MatchesPattern(const std::string& pattern, const std::string& name) {
  // Iterative wildcard match: remember the last "*" and retry from one character further.
  std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Upper(pattern[p]) == Upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string DriveOf(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return "";
  return std::string{Upper(path[0]), ':'};
}

std::string JoinPath(const std::string& folder, const std::string& name) { return JoinWith('\\', folder, name); }

GetLogo::GetLogo(SettingsStore& store, LogoFileSystem& files, GetLogoHost& host)
    : store_(store), fs_(files), host_(host), style_(files.Style()) {}

std::string GetLogo::Normalise(const std::string& path) const { return NormaliseFolder(path, style_); }

std::string GetLogo::DriveOfPath(const std::string& path) const {
  // With mounts "/" and "/home", "/home/a" belongs to "/home"; before Load drives_ is empty and no
  // path has a drive.
  if (style_ == PathStyle::kWindows) return DriveOf(path);
  std::string best;
  for (const std::string& mount : drives_) {
    if (mount.size() > best.size() && OnMountPoint(mount, path)) best = mount;
  }
  return best;
}

void GetLogo::Load() {
  // OkClicked clears loaded_, so a show after OK starts afresh while one after Cancel keeps the
  // state.
  if (loaded_) return;
  loaded_ = true;
  drives_ = fs_.Drives();
  directory_path_ = Normalise(fs_.StartFolder());
  drive_ = DriveOfPath(directory_path_);
  file_path_ = directory_path_;
  pattern_.clear();
  selected_file_ = -1;
  file_name_text_.clear();
  file_types_ = {kBmpFileType};
  file_type_index_ = -1;
  // file_path_ must be set before this, since choosing the type refreshes the file list from it.
  ChooseFileType(0);
  dir_name_label_ = directory_path_;
}

void GetLogo::ChooseFileType(int index) {
  if (index < 0 || index >= static_cast<int>(file_types_.size())) return;
  file_type_index_ = index;
  if (index == 0) {
    pattern_ = kBmpPattern;
    RefreshFiles();
  }
}

void GetLogo::SetDrive(const std::string& drive) {
  if (style_ == PathStyle::kPosix ? drive == drive_ : SameIgnoringCase(drive, drive_)) return;
  drive_ = drive;
  OnDriveChange();
}

void GetLogo::OnDriveChange() {
  const std::string root = Normalise(drive_);
  // SetDirectoryPath changes nothing when it fails, so the drive goes back to that of the
  // unchanged folder.
  if (!fs_.CanOpen(root) || !SetDirectoryPath(root)) {
    host_.ShowMessage(kDriveError, kDriveErrorTitle, MessageIcon::kExclamation);
    drive_ = DriveOfPath(directory_path_);
  }
}

std::vector<std::string> GetLogo::Subfolders() const {
  if (directory_path_.empty() || !fs_.CanOpen(directory_path_)) return {};
  auto folders = fs_.Folders(directory_path_);
  std::sort(folders.begin(), folders.end(), LessIgnoringCase);
  return folders;
}

bool GetLogo::SetDirectoryPath(const std::string& path) {
  const std::string folder = Normalise(path);
  if (folder.empty() || !fs_.CanOpen(folder)) return false;
  // The same folder keeps its file list and selection; the comparison is exact, so "C:\pics" after
  // "C:\PICS" counts as a change.
  if (folder == directory_path_) return true;
  directory_path_ = folder;
  if (const std::string drive = DriveOfPath(folder); !drive.empty()) drive_ = drive;
  OnDirectoryChange();
  return true;
}

bool GetLogo::OpenSubfolder(const std::string& name) {
  return SetDirectoryPath(JoinWith(Separator(style_), directory_path_, name));
}

bool GetLogo::OpenParent() {
  if (IsRoot(directory_path_, style_)) return false;
  const auto slash = directory_path_.rfind(Separator(style_));
  if (slash == std::string::npos) return false;
  // The separator is kept so the parent of "C:\PICS" is the root "C:\"; from "C:\PICS\A" the kept
  // "C:\PICS\" is trimmed by Normalise.
  return SetDirectoryPath(directory_path_.substr(0, slash + 1));
}

void GetLogo::OnDirectoryChange() {
  file_path_ = directory_path_;
  RefreshFiles();
  dir_name_label_ = directory_path_;
}

void GetLogo::RefreshFiles() {
  files_.clear();
  selected_file_ = -1;
  // The old list and selection go first, so a folder that cannot be read shows an empty list.
  if (file_path_.empty() || pattern_.empty() || !fs_.CanOpen(file_path_)) return;
  for (std::string& name : fs_.Files(file_path_)) {
    if (MatchesPattern(pattern_, name)) files_.push_back(std::move(name));
  }
  std::sort(files_.begin(), files_.end(), LessIgnoringCase);
}

void GetLogo::ClickFile(int index) {
  if (index < 0 || index >= static_cast<int>(files_.size())) return;
  selected_file_ = index;
  file_name_text_ = files_[index];
}

void GetLogo::DoubleClickFile(int index) {
  if (index < 0 || index >= static_cast<int>(files_.size())) return;
  ClickFile(index);
  OkClicked();
}

void GetLogo::OkClicked() {
  // A name of blanks only would be stored as a logo no file can answer to.
  if (TrimBlanks(file_name_text_).empty()) {
    host_.ShowMessage(kNoFileSelected, kApplication, MessageIcon::kNone);
    return;
  }
  // The typed name counts as the selection only while it equals the listed one: "LOGO.BMP" chosen
  // in "C:\PICS" saves "C:\PICS\LOGO.BMP", other text is saved as typed.
  const bool selected = selected_file_ >= 0 && file_name_text_ == files_[selected_file_];
  const std::string logo =
      selected ? JoinWith(Separator(style_), file_path_, file_name_text_) : file_name_text_;
  store_.Save(kStartup, "LogoName", logo);
  loaded_ = false;
  host_.CloseLogoPicker();
}

// Only hides: loaded_ stays set, so the next Load keeps folder, list and typed name.
void GetLogo::CancelClicked() { host_.HideLogoPicker(); }

}  // namespace lumivane

/*
 * Lists what the logo picker may browse on Linux: the mount table is read into mount points
 * without pseudo file systems or system folders, and a folder's entries are listed as folder names
 * or file names. Hidden names are skipped. File-system errors give an empty or shorter list, or
 * false, and are never thrown.
 */
#include "platform/linux/gtk/linux_logo_fs.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace lumivane {
namespace {

namespace fs = std::filesystem;

// File systems that hold no user files, or only the system's run-time state.
constexpr std::array<std::string_view, 26> kPseudoTypes{
    "proc",     "sysfs",   "devtmpfs",  "devpts",    "tmpfs",      "ramfs",       "cgroup",
    "cgroup2",  "securityfs", "pstore", "debugfs",   "tracefs",    "configfs",    "fusectl",
    "mqueue",   "hugetlbfs", "bpf",     "autofs",    "binfmt_misc", "efivarfs",   "rpc_pipefs",
    "nsfs",     "selinuxfs", "nfsd",    "fuse.gvfsd-fuse", "fuse.portal",
};

// A folder whose mounts are hidden, except those under `allowed`.
struct SystemFolder {
  std::string_view folder;
  std::string_view allowed;  // a part of it where removable media are mounted; empty for none
};
// Example: /run/media/usb is kept, while /run/user/1000 is dropped.
constexpr std::array<SystemFolder, 5> kSystemFolders{{
    {"/proc", ""}, {"/sys", ""}, {"/dev", ""}, {"/run", "/run/media"}, {"/snap", ""},
}};

// Matches whole path parts only: "/process" is not within "/proc", while "/proc" and "/proc/1"
// are; an empty folder contains nothing.
bool Within(std::string_view path, std::string_view folder) {
  return !folder.empty() && path.substr(0, folder.size()) == folder &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

bool InSystemFolder(const std::string& point) {
  return std::any_of(kSystemFolders.begin(), kSystemFolders.end(), [&](const SystemFolder& s) {
    return Within(point, s.folder) && !Within(point, s.allowed);
  });
}

// "\040" and the like, as the kernel writes blanks, tabs, new lines and backslashes.
std::string DecodeOctal(const std::string& field) {
  // Decodes a backslash and three octal digits into one byte, e.g. "/mnt/my\040disk" becomes
  // "/mnt/my disk"; any other backslash stays as it is.
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits(field.data() + i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// The folder counts as listable once it can be opened; no entry is read.
bool IsListable(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::none, ec);
  return !ec;
}

}  // namespace

// Takes the first three fields of each line as device, mount point and type; shorter lines and
// relative points are skipped, and a point mounted twice appears once.
std::vector<std::string> MountPointsFromTable(const std::string& mounts) {
  std::vector<std::string> points;
  std::istringstream lines(mounts);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    point = DecodeOctal(point);
    if (point.empty() || point[0] != '/') continue;
    if (std::find(kPseudoTypes.begin(), kPseudoTypes.end(), type) != kPseudoTypes.end()) continue;
    if (InSystemFolder(point)) continue;
    if (std::find(points.begin(), points.end(), point) == points.end()) points.push_back(point);
  }
  // "/" is always added, so the list is never empty.
  if (std::find(points.begin(), points.end(), "/") == points.end()) points.push_back("/");
  // "/" sorts first of all paths.
  std::sort(points.begin(), points.end());
  return points;
}

LinuxLogoFileSystem::LinuxLogoFileSystem(std::string home, std::string mounts_file)
    : home_(std::move(home)), mounts_file_(std::move(mounts_file)) {}

// A table that cannot be read gives no lines, which leaves just "/".
std::vector<std::string> LinuxLogoFileSystem::Drives() {
  std::ifstream in(mounts_file_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> drives = MountPointsFromTable(text.str());
  // Files bound over files (a container's /etc/hosts) are mount points too, but no folders.
  std::erase_if(drives, [](const std::string& d) {
    std::error_code ec;
    return d != "/" && !fs::is_directory(d, ec);
  });
  return drives;
}

std::string LinuxLogoFileSystem::StartFolder() {
  // Home is used only when it is absolute and can be opened; otherwise browsing starts at "/".
  if (!home_.empty() && home_[0] == '/' && IsListable(home_)) return home_;
  return "/";
}

bool LinuxLogoFileSystem::CanOpen(const std::string& folder) {
  return !folder.empty() && folder[0] == '/' && IsListable(folder);
}

std::vector<std::string> LinuxLogoFileSystem::Folders(const std::string& folder) { return Entries(folder, true); }

std::vector<std::string> LinuxLogoFileSystem::Files(const std::string& folder) { return Entries(folder, false); }

// Names come in the order the directory gives them, unsorted; the first error ends the listing and
// keeps the names found so far.
std::vector<std::string> LinuxLogoFileSystem::Entries(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code type_ec;
    // Links count as what they point to; a broken link is neither.
    const bool is_folder = it->is_directory(type_ec);
    // An entry whose type cannot be read goes in neither list.
    if (type_ec) continue;
    const bool is_file = !is_folder && it->is_regular_file(type_ec) && !type_ec;
    if (folders ? is_folder : is_file) names.push_back(name);
  }
  return names;
}

}  // namespace lumivane

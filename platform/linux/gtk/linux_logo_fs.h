// The logo picker's view of a Linux machine: one tree, with the mounted file systems a user keeps
// files on as its "drives".
#pragma once

#include <string>
#include <vector>

#include "settings/get_logo.h"

namespace lumivane {

// Mount points from the text of /proc/self/mounts, in the order the drive list shows them: "/"
// first, then by name, each once. Kernel and memory file systems (proc, sysfs, tmpfs, cgroup, …)
// and anything mounted under the system folders (/proc, /sys, /dev, /run except /run/media,
// /snap) are left out; the octal escapes of the file ("\040" for a blank) are decoded.
std::vector<std::string> MountPointsFromTable(const std::string& mounts);

class LinuxLogoFileSystem : public LogoFileSystem {
 public:
  // `home` is where the picker opens (the home folder); "/" when it is empty or cannot be listed.
  // `mounts_file` is read each time the drive list is built.
  explicit LinuxLogoFileSystem(std::string home, std::string mounts_file = "/proc/self/mounts");

  PathStyle Style() const override { return PathStyle::kPosix; }
  // The mount points that are folders now; "/" at least.
  std::vector<std::string> Drives() override;
  std::string StartFolder() override;
  bool CanOpen(const std::string& folder) override;
  // Hidden entries (names starting with '.') are not listed; a typed name can still reach them.
  std::vector<std::string> Folders(const std::string& folder) override;
  std::vector<std::string> Files(const std::string& folder) override;

 private:
  std::vector<std::string> Entries(const std::string& folder, bool folders);

  std::string home_;
  std::string mounts_file_;
};

}  // namespace lumivane

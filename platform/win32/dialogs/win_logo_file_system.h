// The logo picker's view of the drives and folders of this machine.
#pragma once

#include <string>
#include <vector>

#include "settings/get_logo.h"

namespace lumivane::win32 {

class WinLogoFileSystem : public LogoFileSystem {
 public:
  // Drive letters upper-cased, in the system's order.
  std::vector<std::string> Drives() override;
  // The process's working folder, as the picker opens in it.
  std::string StartFolder() override;
  // A folder that exists and can be listed; a drive without a disk answers false without the
  // system asking the user to insert one.
  bool CanOpen(const std::string& folder) override;
  // Names without "." and "..", leaving out hidden and system entries as the shell does.
  std::vector<std::string> Folders(const std::string& folder) override;
  std::vector<std::string> Files(const std::string& folder) override;
};

}  // namespace lumivane::win32

/*
 * Probes the device folder for an accessible render node or nvidiactl without loading any GL.
 */
#include "platform/linux/gpu_devices.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>

namespace lumivane {

namespace {

bool Usable(const std::string& path) { return access(path.c_str(), R_OK | W_OK) == 0; }

}  // namespace

bool HasGpuDevice(const std::string& dev_folder) {
  if (Usable(dev_folder + "/nvidiactl")) return true;
  const std::string dri = dev_folder + "/dri";
  DIR* folder = opendir(dri.c_str());
  if (!folder) return false;
  bool found = false;
  while (const dirent* entry = readdir(folder)) {
    // Any entry whose name starts with renderD counts if it can be read and written; the folder is
    // closed on both exits.
    if (std::strncmp(entry->d_name, "renderD", 7) == 0 && Usable(dri + "/" + entry->d_name)) {
      found = true;
      break;
    }
  }
  closedir(folder);
  return found;
}

}  // namespace lumivane

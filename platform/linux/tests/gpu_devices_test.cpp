// Which device folders count as holding a graphics device GL can render on.
#include "platform/linux/gpu_devices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace lumivane {
namespace {

namespace fs = std::filesystem;

// Each case gets the same freshly emptied folder, named after the process id, filled with its
// listed files.
TEST(HasGpuDevice, ARenderNodeOrNvidiasDevice) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // made under the device folder
    bool expected;
  };
  const Case cases[] = {
      {"no devices at all", {}, false},
      {"an empty dri folder", {"dri/"}, false},
      {"a card node only (a simple frame buffer)", {"dri/card0"}, false},
      {"a render node", {"dri/card0", "dri/renderD128"}, true},
      {"a second render node only", {"dri/renderD129"}, true},
      {"NVIDIA's control device", {"nvidiactl", "nvidia0"}, true},
  };
  const fs::path root = fs::temp_directory_path() / ("lumivane_gpu_" + std::to_string(getpid()));
  for (const Case& c : cases) {
    fs::remove_all(root);
    fs::create_directories(root);
    for (const char* file : c.files) {
      const fs::path path = root / file;
      // A name ending in a slash has an empty filename, so "dri/" makes only the folder. Any other
      // name makes its parent folders and a one-byte file.
      if (path.filename().empty()) {
        fs::create_directories(path);
      } else {
        fs::create_directories(path.parent_path());
        std::ofstream(path).put('\0');
      }
    }
    EXPECT_EQ(HasGpuDevice(root.string()), c.expected) << c.name;
  }
  fs::remove_all(root);
  // After removal the path does not exist at all, which must also read as no device.
  EXPECT_FALSE(HasGpuDevice(root.string())) << "a folder that is not there";
}

}  // namespace
}  // namespace lumivane

// The logo picker's Win32 file system and the lines of its folder list.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/win32/dialogs/logo_dialog.h"
#include "platform/win32/dialogs/win_logo_file_system.h"

namespace lumivane::win32 {
namespace {

namespace fs = std::filesystem;

// A root line comes first at depth 0, then one line per path component with growing depth, then
// the subfolders one level below the last component. For example "C:\PICS\SUB" with "X" gives
// depths 0, 1, 2 and X at 3, and its current index is 2. The doubled-separator case expects -1
// even though its lines are built, and an empty path yields no lines.
TEST(DirectoryEntriesTest, ChainFromTheRootThenSubfolders) {
  struct Case {
    std::string path;
    std::vector<std::string> subfolders;
    std::vector<DirectoryEntry> expected;
    int current;
  };
  const Case cases[] = {
      {"C:\\", {"A", "B"}, {{"C:\\", "C:\\", 0}, {"A", "C:\\A", 1}, {"B", "C:\\B", 1}}, 0},
      {"C:\\PICS\\SUB",
       {"X"},
       {{"C:\\", "C:\\", 0}, {"PICS", "C:\\PICS", 1}, {"SUB", "C:\\PICS\\SUB", 2}, {"X", "C:\\PICS\\SUB\\X", 3}},
       2},
      // A doubled separator leaves no empty line behind.
      {"D:\\a\\\\b", {}, {{"D:\\", "D:\\", 0}, {"a", "D:\\a", 1}, {"b", "D:\\a\\b", 2}}, -1},
      {"\\\\server\\share", {"x"}, {{"\\\\server\\share", "\\\\server\\share", 0}, {"x", "\\\\server\\share\\x", 1}}, 0},
      {"", {"ignored"}, {}, -1},
  };
  for (const Case& c : cases) {
    const auto entries = DirectoryEntries(c.path, c.subfolders);
    EXPECT_EQ(entries, c.expected) << c.path;
    EXPECT_EQ(CurrentDirectoryIndex(entries, c.path), c.current) << c.path;
  }
  // A depth of 2 yields six leading spaces before the name.
  EXPECT_EQ(DirectoryLabel({"PICS", "C:\\PICS", 2}), "      PICS");
}

class WinLogoFileSystemTest : public ::testing::Test {
 protected:
  // Naming the folder by process id keeps concurrent test processes apart, and remove_all clears
  // anything left from an earlier run. The tree holds one hidden folder, one hidden file and
  // non-ASCII names, so the tests can check filtering and UTF-8 conversion.
  void SetUp() override {
    root = fs::temp_directory_path() / ("lumivane-logo-fs-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(root);
    fs::create_directories(root / "Sub");
    fs::create_directories(root / "Empty");
    fs::create_directories(root / L"F\u00fcnf \u2728");
    fs::create_directories(root / "Hidden");
    SetFileAttributesW((root / "Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
    for (const wchar_t* name : {L"a.bmp", L"B.BMP", L"notes.txt", L"h.bmp", L"\u00e9t\u00e9.bmp"}) {
      std::ofstream(root / name) << "x";
    }
    SetFileAttributesW((root / "h.bmp").c_str(), FILE_ATTRIBUTE_HIDDEN);
    folder = Utf8(root);
  }
  void TearDown() override {
    SetFileAttributesW((root / "Hidden").c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW((root / "h.bmp").c_str(), FILE_ATTRIBUTE_NORMAL);
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // u8string yields char8_t text, so its bytes are copied into a plain std::string.
  static std::string Utf8(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
  }
  // The tests assume no listing order; byte order puts "B.BMP" before "a.bmp" and the UTF-8 names
  // last.
  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root;
  std::string folder;
  WinLogoFileSystem files;
};

// Hidden, h.bmp and the dot entries must be absent, while notes.txt stays, so Files does not
// filter by extension.
TEST_F(WinLogoFileSystemTest, ListsVisibleFoldersAndFilesApartInUtf8) {
  EXPECT_EQ(Sorted(files.Folders(folder)), (std::vector<std::string>{"Empty", "F\xC3\xBCnf \xE2\x9C\xA8", "Sub"}));
  EXPECT_EQ(Sorted(files.Files(folder)), (std::vector<std::string>{"B.BMP", "a.bmp", "notes.txt", "\xC3\xA9t\xC3\xA9.bmp"}));
  // A trailing backslash names the same folder.
  EXPECT_EQ(Sorted(files.Files(folder + "\\")), Sorted(files.Files(folder)));
}

// An existing file such as a.bmp is not openable, and "C:\" assumes the machine has a C: drive.
TEST_F(WinLogoFileSystemTest, CanOpenOnlyFoldersThatExist) {
  struct Case {
    std::string path;
    bool can_open;
  };
  const Case cases[] = {
      {folder, true},
      {folder + "\\Empty", true},
      {folder + "\\F\xC3\xBCnf \xE2\x9C\xA8", true},
      {folder + "\\missing", false},
      {folder + "\\a.bmp", false},
      {"", false},
      {"C:\\", true},
  };
  for (const Case& c : cases) EXPECT_EQ(files.CanOpen(c.path), c.can_open) << c.path;
  EXPECT_TRUE(files.Folders(folder + "\\missing").empty());
  EXPECT_TRUE(files.Files(folder + "\\Empty").empty());
}

// StartFolder must return the current directory in UTF-8 with no trailing backslash. The test
// changes the process's current directory, so it restores it afterwards for the tests that follow.
TEST_F(WinLogoFileSystemTest, DrivesAndStartFolder) {
  const auto drives = files.Drives();
  EXPECT_NE(std::find(drives.begin(), drives.end(), "C:"), drives.end());
  for (const std::string& drive : drives) {
    ASSERT_EQ(drive.size(), 2u);
    EXPECT_TRUE(drive[0] >= 'A' && drive[0] <= 'Z' && drive[1] == ':') << drive;
  }
  const fs::path before = fs::current_path();
  fs::current_path(root / L"F\u00fcnf \u2728");
  EXPECT_EQ(files.StartFolder(), folder + "\\F\xC3\xBCnf \xE2\x9C\xA8");
  fs::current_path(before);
}

}  // namespace
}  // namespace lumivane::win32

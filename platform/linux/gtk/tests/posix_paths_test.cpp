/*
 * Checks how the picker handles POSIX paths against a fake tree held in maps. It covers which
 * mount point counts as a folder's drive, how parents and stored file paths are joined with single
 * slashes, and how FolderRows lays out ancestor and subfolder rows. No real file system or display
 * is used.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/linux/gtk/gtk_logo.h"
#include "settings/get_logo.h"
#include "settings/memory_store.h"
#include "settings/schema.h"

namespace lumivane {
namespace {

// A folder opens only if files has a key for it. Folders uses operator[], so an unknown folder has
// no subfolders; Files uses at, which throws for a folder missing from the map.
class PosixTree : public LogoFileSystem {
 public:
  PathStyle Style() const override { return PathStyle::kPosix; }
  std::vector<std::string> Drives() override { return {"/", "/home", "/home/ann/usb"}; }
  std::string StartFolder() override { return start; }
  bool CanOpen(const std::string& folder) override { return files.count(folder) != 0; }
  std::vector<std::string> Folders(const std::string& folder) override { return folders[folder]; }
  std::vector<std::string> Files(const std::string& folder) override { return files.at(folder); }

  // The trailing slash checks that Load trims it off.
  std::string start = "/home/ann/";
  std::map<std::string, std::vector<std::string>> files = {
      {"/", {"LOGO.BMP"}}, {"/home", {}}, {"/home/ann", {"a.bmp"}}, {"/home/ann/usb", {"U.BMP"}},
      {"/homework", {"h.bmp"}},
  };
  std::map<std::string, std::vector<std::string>> folders = {{"/", {"home", "homework"}}, {"/home/ann", {"usb"}}};
};

class NullHost : public GetLogoHost {
 public:
  void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
  void HideLogoPicker() override {}
  void CloseLogoPicker() override {}
};

TEST(PosixPicker, DriveIsTheLongestMountPointHoldingTheFolder) {
  MemoryStore store;
  PosixTree tree;
  NullHost host;
  GetLogo picker(store, tree, host);
  picker.Load();
  EXPECT_EQ(picker.DirectoryPath(), "/home/ann") << "the trailing slash goes";
  const struct {
    const char* folder;
    const char* drive;
  } cases[] = {
      {"/home/ann/usb", "/home/ann/usb"}, {"/home/ann", "/home"}, {"/", "/"},
      {"/homework", "/"},  // "/home" is a prefix of the text, not of the path
      {"/home", "/home"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(picker.SetDirectoryPath(c.folder)) << c.folder;
    EXPECT_EQ(picker.Drive(), c.drive) << c.folder;
  }
  // The loop ends at /home, so one OpenParent reaches "/" and a second has nowhere to go.
  EXPECT_TRUE(picker.OpenParent());
  EXPECT_EQ(picker.DirectoryPath(), "/");
  EXPECT_FALSE(picker.OpenParent()) << "nothing is above the root";
}

TEST(PosixPicker, StoresPathsWithOneSlash) {
  const struct {
    const char* folder;
    const char* file;
    const char* stored;
  } cases[] = {{"/", "LOGO.BMP", "/LOGO.BMP"}, {"/home/ann", "a.bmp", "/home/ann/a.bmp"}};
  for (const auto& c : cases) {
    MemoryStore store;
    PosixTree tree;
    NullHost host;
    GetLogo picker(store, tree, host);
    picker.Load();
    ASSERT_TRUE(picker.SetDirectoryPath(c.folder));
    // Each folder here holds a single file, so index 0 picks it. At "/" the join must give
    // "/LOGO.BMP", not "//LOGO.BMP".
    picker.DoubleClickFile(0);
    EXPECT_EQ(store.Get(kStartup, "LogoName"), c.stored);
  }
}

// A row is name, full path, depth and whether it is open. The root and every ancestor down to the
// folder itself are open at depths 0, 1, 2…, and subfolders follow one level deeper, closed.
TEST(FolderRows, AncestorsOpenThenSubfolders) {
  EXPECT_EQ(FolderRows("/", {"etc", "home"}),
            (std::vector<FolderRow>{{"/", "/", 0, true}, {"etc", "/etc", 1, false}, {"home", "/home", 1, false}}));
  EXPECT_EQ(FolderRows("/home/ann", {"pics"}),
            (std::vector<FolderRow>{{"/", "/", 0, true},
                                    {"home", "/home", 1, true},
                                    {"ann", "/home/ann", 2, true},
                                    {"pics", "/home/ann/pics", 3, false}}));
  // Repeated and trailing slashes collapse, so "//a//b/" gives the same rows as "/a/b".
  EXPECT_EQ(FolderRows("//a//b/", {}),
            (std::vector<FolderRow>{{"/", "/", 0, true}, {"a", "/a", 1, true}, {"b", "/a/b", 2, true}}));
}

}  // namespace
}  // namespace lumivane

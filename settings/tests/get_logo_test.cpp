/*
 * Tests for the logo picker model GetLogo run it against an in-memory file tree and a host that
 * records every message, hide and close, so each test can check what the picker lists, which path
 * OK writes to "LogoName" and whether the picker closes or only hides. The fixture loads one
 * picker per test. Tests that need another start folder or a fresh picker build their own and call
 * Load on it. MatchesPattern is checked on its own as the wildcard filter behind the file list.
 */
#include "settings/get_logo.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "settings/memory_store.h"
#include "settings/schema.h"

namespace lumivane {
namespace {

// One folder of the fake tree: its subfolder names and its file names, in the order the file
// system hands them out.
struct Folder {
  std::vector<std::string> folders;
  std::vector<std::string> files;
};

// CanOpen is true only for folders that are keys of tree, so drive A: and any unknown subfolder
// act as unreadable; Folders and Files use map::at, which throws std::out_of_range for any other
// folder.
class FakeFileSystem : public LogoFileSystem {
 public:
  std::vector<std::string> Drives() override { return {"A:", "C:", "D:"}; }
  std::string StartFolder() override { return start; }
  bool CanOpen(const std::string& folder) override { return tree.count(folder) != 0; }
  std::vector<std::string> Folders(const std::string& folder) override { return tree.at(folder).folders; }
  std::vector<std::string> Files(const std::string& folder) override { return tree.at(folder).files; }

  // The folder Load starts in; StartFolderWithoutADiskOrDrive replaces it with a network path that
  // has no entry in tree.
  std::string start = "C:\\";
  // The root files mix letter cases and near misses ("a.bmpx", "bmp", "notes.txt") to show which
  // names "*.BMP" keeps. PICS lists B.BMP before A.BMP, yet DriveChanges expects A.BMP first, so
  // the expected listings are in name order rather than file system order.
  std::map<std::string, Folder> tree = {
      {"C:\\", {{"PICS", "Windows"}, {"LOGO.BMP", "notes.txt", "logo.bmp", "Zeta.Bmp", "a.bmpx", "bmp"}}},
      {"C:\\PICS", {{"Old"}, {"B.BMP", "A.BMP", "photo.jpg"}}},
      {"C:\\PICS\\Old", {{}, {"old.bmp"}}},
      {"C:\\Windows", {{}, {}}},
      {"D:\\", {{}, {"D.BMP"}}},
  };  // drive A: has no disk
};

// Each message is recorded as text|title|icon number, so a test compares a whole message with one
// string.
class FakeLogoHost : public GetLogoHost {
 public:
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override {
    messages.push_back(text + "|" + title + "|" + std::to_string(static_cast<int>(icon)));
  }
  void HideLogoPicker() override { ++hidden; }
  void CloseLogoPicker() override { ++closed; }
  std::vector<std::string> messages;
  int hidden = 0;
  int closed = 0;
};

class GetLogoTest : public ::testing::Test {
 protected:
  void SetUp() override { picker.Load(); }
  // Tests compare this with std::nullopt to show that Cancel or a refused OK wrote nothing.
  std::optional<std::string> Logo() const { return store.Get(kStartup, "LogoName"); }
  // ClickFile takes a position in the current list, not a name; this returns -1 when the name is
  // not listed.
  int IndexOf(const std::string& name) const {
    const auto& files = picker.Files();
    const auto it = std::find(files.begin(), files.end(), name);
    return it == files.end() ? -1 : static_cast<int>(it - files.begin());
  }

  // These are declared before picker, which is built from them, so they are constructed first.
  MemoryStore store;
  FakeFileSystem fs;
  FakeLogoHost host;
  GetLogo picker{store, fs, host};
};

// Letter case is ignored. '?' stands for exactly one character and '*' for any run, the empty run
// included, so "*" matches "" and "**.bmp" acts like "*.bmp". "a*b*c" matches "aXbYbZc" but fails
// on "aXbYbZ" for want of a final c. An empty pattern matches no non-empty name.
TEST(MatchesPattern, WildcardsIgnoringCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.BMP", "LOGO.BMP", true}, {"*.BMP", "logo.bmp", true}, {"*.BMP", "Zeta.Bmp", true},
      {"*.BMP", ".bmp", true},     {"*.BMP", "a.bmpx", false},  {"*.BMP", "bmp", false},
      {"*.BMP", "a.b.bmp", true},  {"*.BMP", "notes.txt", false}, {"?.BMP", "A.BMP", true},
      {"?.BMP", "AB.BMP", false},  {"*", "", true},             {"", "a", false},
      {"**.bmp", "x.bmp", true},   {"a*b*c", "aXbYbZc", true},  {"a*b*c", "aXbYbZ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST_F(GetLogoTest, OpensWithTheBitmapTypeAndItsFiles) {
  EXPECT_EQ(picker.FileTypes(), std::vector<std::string>{"BMP files (*.BMP)"});
  EXPECT_EQ(picker.FileTypeIndex(), 0);
  EXPECT_EQ(picker.Pattern(), "*.BMP");
  EXPECT_EQ(picker.Drive(), "C:");
  EXPECT_EQ(picker.DirNameLabel(), "C:\\");
  EXPECT_EQ(picker.Files(), (std::vector<std::string>{"LOGO.BMP", "logo.bmp", "Zeta.Bmp"}));
  EXPECT_EQ(picker.Subfolders(), (std::vector<std::string>{"PICS", "Windows"}));
  EXPECT_EQ(picker.SelectedFile(), -1);
}

// The clicked name is joined to the folder with exactly one backslash, even when the folder
// already ends in one. Typed text that differs from the clicked name, in letter case alone
// included, is stored verbatim. Retyping the same name keeps the joined path. A double click
// finishes on its own, so OK is pressed only in the other cases, and every case must close and
// unload the picker once.
TEST_F(GetLogoTest, OkStoresThePath) {
  const struct {
    const char* folder;  // opened before choosing
    const char* clicked; // nullptr: nothing clicked
    const char* typed;   // nullptr: nothing typed after the click
    bool double_click;
    const char* stored;
  } cases[] = {
      {"C:\\", "LOGO.BMP", nullptr, false, "C:\\LOGO.BMP"},  // a root already ends in a backslash
      {"C:\\PICS", "A.BMP", nullptr, true, "C:\\PICS\\A.BMP"},
      {"C:\\PICS\\", "B.BMP", nullptr, false, "C:\\PICS\\B.BMP"},
      {"C:\\PICS", "A.BMP", "other.bmp", false, "other.bmp"},  // typed: stored as typed
      {"C:\\PICS", nullptr, "E:\\x.bmp", false, "E:\\x.bmp"},
      {"C:\\PICS", "A.BMP", "a.bmp", false, "a.bmp"},  // another letter case is another name
      {"C:\\PICS", "A.BMP", "A.BMP", false, "C:\\PICS\\A.BMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " " + (c.clicked ? c.clicked : "-") + " " + (c.typed ? c.typed : "-"));
    GetLogo p{store, fs, host};
    p.Load();
    ASSERT_TRUE(p.SetDirectoryPath(c.folder));
    // The host is shared by every picker in the loop, so its close count is reset for each case.
    host.closed = 0;
    if (c.clicked) {
      const auto& files = p.Files();
      const int index = static_cast<int>(std::find(files.begin(), files.end(), c.clicked) - files.begin());
      if (c.double_click) {
        p.DoubleClickFile(index);
      } else {
        p.ClickFile(index);
        EXPECT_EQ(p.FileNameText(), c.clicked);
      }
    }
    if (c.typed) p.SetFileNameText(c.typed);
    if (!c.double_click) p.OkClicked();
    EXPECT_EQ(store.Get(kStartup, "LogoName"), c.stored);
    EXPECT_EQ(host.closed, 1);
    EXPECT_FALSE(p.Loaded());
  }
}

// Empty and all-blank names each give exactly one message; the store stays untouched and the
// picker stays loaded and open.
TEST_F(GetLogoTest, OkWithoutANameIsRefused) {
  for (const char* typed : {"", "   "}) {
    host.messages.clear();
    picker.SetFileNameText(typed);
    picker.OkClicked();
    EXPECT_EQ(host.messages, std::vector<std::string>{"You must first select a file!|Lumivane|0"});
    EXPECT_EQ(Logo(), std::nullopt);
    EXPECT_EQ(host.closed, 0);
    EXPECT_TRUE(picker.Loaded());
  }
}

// A new drive opens at its root. A: has no entry in the tree, so choosing it reports a drive error
// and leaves the drive, the folder and the file list as they were.
TEST_F(GetLogoTest, DriveChanges) {
  picker.SetDrive("D:");
  EXPECT_EQ(picker.DirectoryPath(), "D:\\");
  EXPECT_EQ(picker.DirNameLabel(), "D:\\");
  EXPECT_EQ(picker.Files(), std::vector<std::string>{"D.BMP"});

  ASSERT_TRUE(picker.SetDirectoryPath("C:\\PICS"));
  EXPECT_EQ(picker.Drive(), "C:");
  picker.SetDrive("A:");
  EXPECT_EQ(host.messages, std::vector<std::string>{"Drive error!|Error|2"});
  EXPECT_EQ(picker.Drive(), "C:");
  EXPECT_EQ(picker.DirectoryPath(), "C:\\PICS");
  EXPECT_EQ(picker.Files(), (std::vector<std::string>{"A.BMP", "B.BMP"}));
}

// Opening a folder drops the file selection. OpenParent fails at a root and OpenSubfolder fails
// for an unknown name; neither moves the folder. Clicking positions 99 and -1, both outside the
// list, leaves nothing selected.
TEST_F(GetLogoTest, FolderNavigation) {
  picker.ClickFile(IndexOf("LOGO.BMP"));
  ASSERT_TRUE(picker.OpenSubfolder("PICS"));
  EXPECT_EQ(picker.FilePath(), "C:\\PICS");
  EXPECT_EQ(picker.DirNameLabel(), "C:\\PICS");
  EXPECT_EQ(picker.SelectedFile(), -1) << "a new folder lists new files";
  ASSERT_TRUE(picker.OpenSubfolder("Old"));
  EXPECT_EQ(picker.Files(), std::vector<std::string>{"old.bmp"});
  ASSERT_TRUE(picker.OpenParent());
  ASSERT_TRUE(picker.OpenParent());
  EXPECT_EQ(picker.DirectoryPath(), "C:\\");
  EXPECT_FALSE(picker.OpenParent());
  EXPECT_FALSE(picker.OpenSubfolder("Gone"));
  EXPECT_EQ(picker.DirectoryPath(), "C:\\");
  picker.ClickFile(99);
  picker.ClickFile(-1);
  EXPECT_EQ(picker.SelectedFile(), -1);
}

TEST_F(GetLogoTest, CancelHidesAndKeepsTheState) {
  ASSERT_TRUE(picker.SetDirectoryPath("C:\\PICS"));
  picker.ClickFile(IndexOf("B.BMP"));
  picker.CancelClicked();
  EXPECT_EQ(host.hidden, 1);
  EXPECT_EQ(Logo(), std::nullopt);
  picker.Load();  // shown again
  EXPECT_EQ(picker.DirectoryPath(), "C:\\PICS");
  EXPECT_EQ(picker.FileNameText(), "B.BMP");
  picker.OkClicked();
  EXPECT_EQ(Logo(), "C:\\PICS\\B.BMP");
  picker.Load();  // loaded afresh after OK
  EXPECT_EQ(picker.DirectoryPath(), "C:\\");
  EXPECT_EQ(picker.FileNameText(), "");
}

// A start folder outside the tree and without a drive letter leaves the drive empty and both lists
// empty, and choosing a drive still works.
TEST_F(GetLogoTest, StartFolderWithoutADiskOrDrive) {
  fs.start = "\\\\server\\share";
  GetLogo p{store, fs, host};
  p.Load();
  EXPECT_EQ(p.Drive(), "");
  EXPECT_TRUE(p.Files().empty());
  EXPECT_TRUE(p.Subfolders().empty());
  p.SetDrive("C:");
  EXPECT_EQ(p.DirectoryPath(), "C:\\");
}

}  // namespace
}  // namespace lumivane

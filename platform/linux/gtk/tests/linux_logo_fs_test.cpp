/*
 * Tests the Linux logo file system in two ways. MountPointsFromTable is fed mount-table texts.
 * LinuxLogoFileSystem is run over a small tree under the temp folder, first on its own and then
 * beneath the GetLogo picker. The fixture builds that tree and its own mounts file in SetUp and
 * removes both in TearDown, so every test starts from the same layout.
 */
#include "platform/linux/gtk/linux_logo_fs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "settings/memory_store.h"
#include "settings/schema.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

// In the desktop case /sys, /proc, /dev, the tmpfs at /run, /tmp and /run/user/1000, the cgroup
// and the squashfs under /snap all drop out, /run/media stays and "\040" becomes a blank. The sort
// puts /media before /run. Later cases show that a duplicate is kept once, that "/" is added when
// absent, and that short lines and relative points are dropped.
TEST(MountPointsFromTable, KeepsTheFileSystemsAUserKeepsFilesOn) {
  const struct {
    const char* what;
    std::string table;
    std::vector<std::string> drives;
  } cases[] = {
      {"a desktop",
       "sysfs /sys sysfs rw 0 0\nproc /proc proc rw 0 0\nudev /dev devtmpfs rw 0 0\n"
       "/dev/sda2 / ext4 rw 0 0\ntmpfs /run tmpfs rw 0 0\n/dev/sda1 /boot/efi vfat rw 0 0\n"
       "/dev/sda3 /home ext4 rw 0 0\ntmpfs /tmp tmpfs rw 0 0\ncgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
       "/dev/sdb1 /run/media/ann/STICK vfat rw 0 0\ntmpfs /run/user/1000 tmpfs rw 0 0\n"
       "/dev/loop3 /snap/core/1 squashfs ro 0 0\n/dev/sdc1 /media/ann/Photos\\040Disk exfat rw 0 0\n",
       {"/", "/boot/efi", "/home", "/media/ann/Photos Disk", "/run/media/ann/STICK"}},
      {"the same point twice, and a root missing from the table",
       "srv:/x /mnt/share nfs4 rw 0 0\nsrv:/x /mnt/share nfs4 rw 0 0\n", {"/", "/mnt/share"}},
      {"broken lines and relative points", "garbage\n\nnone relative ext4 rw 0 0\n/dev/x /data\n", {"/"}},
      {"an escape cut short stays as written", "/dev/x /a\\04 ext4 rw 0 0\n", {"/", "/a\\04"}},
      {"system folders are not prefixes of other names", "/dev/x /devices ext4 rw 0 0\n/dev/y /proc2 xfs rw 0 0\n",
       {"/", "/devices", "/proc2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(MountPointsFromTable(c.table), c.drives) << c.what;
}

class LinuxLogoFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed and test name give each test its own folder; remove_all first clears one left
    // behind by an earlier run.
    root = fs::temp_directory_path() / ("lumivane-logo-fs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "home" / "pics" / "old");
    fs::create_directories(root / "home" / ".hidden");
    fs::create_directories(root / "usb");
    // The dot names are there to show that hidden entries stay out of listings. notes.txt shows
    // that Files lists every file, because only the picker filters by type.
    for (const char* name : {"LOGO.BMP", "b.bmp", "notes.txt", ".secret.bmp"}) std::ofstream(root / "home" / name) << "x";
    std::ofstream(root / "home" / "pics" / "A.BMP") << "x";
    // pics-link must list as a folder because the link is followed; broken.bmp points at nothing
    // and must appear in neither list.
    fs::create_symlink(root / "home" / "pics", root / "home" / "pics-link");
    fs::create_symlink(root / "gone", root / "home" / "broken.bmp");
    std::ofstream(root / "hosts") << "x";
    // Four points: root, usb (a real folder), hosts (a plain file) and unplugged (absent); only
    // the first two should become drives.
    std::ofstream(root / "mounts") << "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " << (root / "usb").string()
                                   << " vfat rw 0 0\n/dev/sda1 " << (root / "hosts").string()
                                   << " ext4 rw 0 0\n/dev/sdc1 " << (root / "unplugged").string() << " vfat rw 0 0\n";
  }
  void TearDown() override { fs::remove_all(root); }
  std::string Home() const { return (root / "home").string(); }

  fs::path root;
};

// Sorting keeps the checks free of the order in which the directory is read.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(LinuxLogoFileSystemTest, ListsVisibleFoldersAndFiles) {
  LinuxLogoFileSystem files(Home(), (root / "mounts").string());
  EXPECT_EQ(files.Style(), PathStyle::kPosix);
  EXPECT_EQ(files.Drives(), (std::vector<std::string>{"/", (root / "usb").string()}))
      << "a file bound over a file and a point that is gone are no drives";
  EXPECT_EQ(files.StartFolder(), Home());
  EXPECT_EQ(Sorted(files.Folders(Home())), (std::vector<std::string>{"pics", "pics-link"}));
  EXPECT_EQ(Sorted(files.Files(Home())), (std::vector<std::string>{"LOGO.BMP", "b.bmp", "notes.txt"}));
  EXPECT_TRUE(files.CanOpen(Home()));
  // The empty string, a relative path, a missing folder and a plain file each fail CanOpen and
  // list no files.
  for (const std::string& bad : {std::string(), std::string("relative"), (root / "nowhere").string(),
                                 (root / "home" / "notes.txt").string()}) {
    EXPECT_FALSE(files.CanOpen(bad)) << bad;
    EXPECT_TRUE(files.Files(bad).empty()) << bad;
  }
}

TEST_F(LinuxLogoFileSystemTest, StartsAtTheRootWithoutAUsableHome) {
  // Empty, relative and missing homes all fall back to "/"; a mounts file that does not exist
  // still gives "/" as the only drive.
  for (const std::string& home : {std::string(), std::string("relative/home"), (root / "nowhere").string()}) {
    EXPECT_EQ(LinuxLogoFileSystem(home, (root / "mounts").string()).StartFolder(), "/") << home;
  }
  EXPECT_EQ(LinuxLogoFileSystem(Home(), (root / "no-such-table").string()).Drives(), std::vector<std::string>{"/"});
}

// Keeps each message as "text|title" and counts closes, so the picker test can check both.
class StoreHost : public GetLogoHost {
 public:
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon) override {
    messages.push_back(text + "|" + title);
  }
  void HideLogoPicker() override {}
  void CloseLogoPicker() override { ++closed; }
  std::vector<std::string> messages;
  int closed = 0;
};

// The picker over a real tree: drives follow mount points, paths use '/'.
TEST_F(LinuxLogoFileSystemTest, PickerWalksTheTreeByMountPoints) {
  LinuxLogoFileSystem files(Home(), (root / "mounts").string());
  MemoryStore store;
  StoreHost host;
  GetLogo picker(store, files, host);
  picker.Load();
  EXPECT_EQ(picker.Drive(), "/");
  EXPECT_EQ(picker.DirNameLabel(), Home());
  // Only .bmp names show, matched without regard to case; notes.txt and the dangling broken.bmp
  // are gone, and b.bmp sorts before LOGO.BMP.
  EXPECT_EQ(picker.Files(), (std::vector<std::string>{"b.bmp", "LOGO.BMP"}));
  EXPECT_EQ(picker.Subfolders(), (std::vector<std::string>{"pics", "pics-link"}));

  ASSERT_TRUE(picker.OpenSubfolder("pics"));
  EXPECT_EQ(picker.DirectoryPath(), Home() + "/pics");
  ASSERT_TRUE(picker.OpenParent());
  EXPECT_EQ(picker.DirectoryPath(), Home());

  const std::string usb = (root / "usb").string();
  picker.SetDrive(usb);
  EXPECT_EQ(picker.DirectoryPath(), usb);
  EXPECT_EQ(picker.Drive(), usb);
  // Going up from the usb mount point lands in root, which has no mount of its own, so the drive
  // becomes "/".
  ASSERT_TRUE(picker.OpenParent());
  EXPECT_EQ(picker.DirectoryPath(), root.string());
  EXPECT_EQ(picker.Drive(), "/") << "above a mount point the drive is the one holding it";

  // unplugged is in the table but is not a folder, so SetDrive shows "Drive error!" and leaves the
  // drive and the folder as they were.
  picker.SetDrive((root / "unplugged").string());
  EXPECT_EQ(host.messages, std::vector<std::string>{"Drive error!|Error"});
  EXPECT_EQ(picker.Drive(), "/");
  EXPECT_EQ(picker.DirectoryPath(), root.string());

  // The trailing slash is accepted. ClickFile(1) picks LOGO.BMP, the second listed file, and
  // OkClicked stores its full path and closes the picker once.
  ASSERT_TRUE(picker.SetDirectoryPath(Home() + "/"));
  picker.ClickFile(1);
  picker.OkClicked();
  EXPECT_EQ(store.Get(kStartup, "LogoName"), Home() + "/LOGO.BMP");
  EXPECT_EQ(host.closed, 1);
}

}  // namespace
}  // namespace lumivane

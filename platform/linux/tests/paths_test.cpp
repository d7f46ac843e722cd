/*
 * Tests the path helpers: SettingsFilePath from XDG_CONFIG_HOME and HOME values, IsInside,
 * WithTrailingSlash, and ResolveAssetFolder's choice among an option, the installed folder and the
 * build folder. For ResolveAssetFolder, existence is answered by a supplied function instead of
 * the disk.
 */
#include "platform/linux/paths.h"

#include <gtest/gtest.h>

#include <set>

namespace lumivane {
namespace {

TEST(PathsTest, SettingsFilePathFollowsXdgRules) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string path;
  } cases[] = {
      {"/x/conf", "/home/u", "/x/conf/lumivane/lumivane.ini"},
      {"/x/conf/", "/home/u", "/x/conf/lumivane/lumivane.ini"},
      {nullptr, "/home/u", "/home/u/.config/lumivane/lumivane.ini"},
      {"", "/home/u/", "/home/u/.config/lumivane/lumivane.ini"},
      {"relative/conf", "/home/u", "/home/u/.config/lumivane/lumivane.ini"},  // must be absolute
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
      {"rel", "also-rel", ""},
  };
  // XDG_CONFIG_HOME is used only when it is non-empty and absolute; otherwise HOME/.config is
  // used. With no absolute base at all, the result is empty.
  for (const Case& c : cases)
    EXPECT_EQ(SettingsFilePath(c.xdg, c.home), c.path)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(PathsTest, AssetFolderOrderOfPreference) {
  const std::set<std::string> files = {"/usr/share/lumivane/bg.bmp", "/build/assets/bg.bmp"};
  // Answers true only for the two paths in the set, so /opt/none/ and /opt/other/ hold nothing.
  auto exists = [&](const std::string& p) { return files.count(p) > 0; };
  struct Case {
    std::string option, installed, build;
    bool from_build;
    std::string folder;
  } cases[] = {
      {"/mine", "/usr/share/lumivane/", "/build/assets/", true, "/mine/"},  // checked or not
      {"/mine/", "/usr/share/lumivane/", "/build/assets/", false, "/mine/"},
      {"", "/usr/share/lumivane", "/build/assets/", false, "/usr/share/lumivane/"},
      {"", "/usr/share/lumivane", "/build/assets", true, "/build/assets/"},  // the build's own first
      {"", "/usr/share/lumivane/", "/opt/none/", true, "/usr/share/lumivane/"},
      {"", "/opt/none/", "/build/assets/", false, ""},  // an installed program never uses a build tree
      {"", "", "/build/assets/", true, "/build/assets/"},
      {"", "/opt/none/", "/opt/other/", true, ""},
  };
  // An option always wins, with a slash added. A program run from its build tree prefers that tree
  // and falls back to the installed folder. An installed program looks only at the installed
  // folder, and an empty result means nothing was found.
  for (const Case& c : cases)
    EXPECT_EQ(ResolveAssetFolder(c.option, c.installed, c.build, c.from_build, exists), c.folder)
        << c.option << "|" << c.installed << "|" << c.build << "|" << c.from_build;
}

TEST(PathsTest, IsInside) {
  struct Case {
    std::string program, folder;
    bool inside;
  } cases[] = {
      {"/work/build/lumivane", "/work/build", true},
      {"/work/build/lumivane", "/work/build/", true},
      {"/work/build-other/lumivane", "/work/build", false},  // a sibling with a longer name
      {"/usr/bin/lumivane", "/work/build", false},
      {"/usr/bin/lumivane", "", false},
      {"", "/work/build", false},
  };
  // A plain prefix test would wrongly accept /work/build-other, so the folder must end at a
  // separator. An empty program or folder is never inside.
  for (const Case& c : cases) EXPECT_EQ(IsInside(c.program, c.folder), c.inside) << c.program << " in " << c.folder;
}

TEST(PathsTest, WithTrailingSlash) {
  EXPECT_EQ(WithTrailingSlash(""), "");
  EXPECT_EQ(WithTrailingSlash("/a"), "/a/");
  EXPECT_EQ(WithTrailingSlash("/a/"), "/a/");
}

}  // namespace
}  // namespace lumivane

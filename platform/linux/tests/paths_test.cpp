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
  for (const Case& c : cases)
    EXPECT_EQ(SettingsFilePath(c.xdg, c.home), c.path)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(PathsTest, AssetFolderOrderOfPreference) {
  const std::set<std::string> files = {"/usr/share/lumivane/bg.bmp", "/build/assets/bg.bmp"};
  auto exists = [&](const std::string& p) { return files.count(p) > 0; };
  struct Case {
    std::string option, installed, build, folder;
  } cases[] = {
      {"/mine", "/usr/share/lumivane/", "/build/assets/", "/mine/"},  // the option wins, checked or not
      {"", "/usr/share/lumivane", "/build/assets/", "/usr/share/lumivane/"},
      {"", "/opt/none/", "/build/assets", "/build/assets/"},
      {"", "", "/build/assets/", "/build/assets/"},
      {"", "/opt/none/", "/opt/other/", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveAssetFolder(c.option, c.installed, c.build, exists), c.folder) << c.option << "|" << c.installed;
}

TEST(PathsTest, WithTrailingSlash) {
  EXPECT_EQ(WithTrailingSlash(""), "");
  EXPECT_EQ(WithTrailingSlash("/a"), "/a/");
  EXPECT_EQ(WithTrailingSlash("/a/"), "/a/");
}

}  // namespace
}  // namespace lumivane

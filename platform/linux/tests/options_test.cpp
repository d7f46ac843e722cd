/*
 * Table tests of ParseLinuxOptions over slash switches, X-style window switches, --assets, and the
 * XSCREENSAVER_WINDOW value passed as env. They also cover the error cases, each mode's
 * EndsOnInput and PlaysSound answers, and ParseWindowId on its own. Each Case holds the arguments,
 * the variable (null for unset) and the expected mode, window id and asset folder, with 0 and an
 * empty folder as defaults.
 */
#include "platform/linux/options.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

struct Case {
  std::vector<std::string> args;
  const char* env;  // XSCREENSAVER_WINDOW
  LinuxMode mode;
  std::uint64_t window = 0;
  std::string assets = "";
};

// Brackets make blanks inside an argument visible, so " /S " prints as [ /S ], and an unset
// variable prints as (unset).
std::string Show(const std::vector<std::string>& args, const char* env) {
  std::string s;
  for (const auto& a : args) s += "[" + a + "]";
  return s + " env=" + (env ? env : "(unset)");
}

TEST(OptionsTest, ModesAndWindows) {
  // The variable turns only a plain run or --root into kEmbedded. "garbage" is no id, so --root
  // stays, and any explicit window, preview or settings choice keeps its own mode and id.
  const Case cases[] = {
      {{}, nullptr, LinuxMode::kShow},
      {{"/s"}, nullptr, LinuxMode::kShow},
      {{" /S "}, nullptr, LinuxMode::kShow},
      {{"/c"}, nullptr, LinuxMode::kSettings},
      {{"/c:1234"}, nullptr, LinuxMode::kSettings},
      {{"/a"}, nullptr, LinuxMode::kPassword},
      {{"/x"}, nullptr, LinuxMode::kNothing},
      {{"s"}, nullptr, LinuxMode::kNothing},
      {{"/p", "1234"}, nullptr, LinuxMode::kPreview, 1234},
      {{"/p1234"}, nullptr, LinuxMode::kPreview, 1234},
      {{"/p", "0x1e00003"}, nullptr, LinuxMode::kPreview, 0x1e00003},
      {{"/P:0X1E00003"}, nullptr, LinuxMode::kPreview, 0x1e00003},  // the numeric tail would give 1e3
      {{"/p:", "77"}, nullptr, LinuxMode::kPreview, 77},
      {{"--window"}, nullptr, LinuxMode::kWindowed},
      {{"--root"}, nullptr, LinuxMode::kRoot},
      {{"-root"}, nullptr, LinuxMode::kRoot},
      {{"--window-id", "0x40000a"}, nullptr, LinuxMode::kEmbedded, 0x40000a},
      {{"--window-id=4194314"}, nullptr, LinuxMode::kEmbedded, 4194314},
      {{"-window-id", "77"}, nullptr, LinuxMode::kEmbedded, 77},
      // XScreenSaver hands its window over in the environment.
      {{"--root"}, "0x1e00003", LinuxMode::kEmbedded, 0x1e00003},
      {{}, "0x1e00003", LinuxMode::kEmbedded, 0x1e00003},
      {{"--root"}, "garbage", LinuxMode::kRoot},
      // An explicit choice is not overridden by the variable.
      {{"--window-id", "5"}, "0x1e00003", LinuxMode::kEmbedded, 5},
      {{"--window"}, "0x1e00003", LinuxMode::kWindowed},
      {{"/p", "9"}, "0x1e00003", LinuxMode::kPreview, 9},
      {{"/c"}, "0x1e00003", LinuxMode::kSettings},
      {{"--assets", "/tmp/a"}, nullptr, LinuxMode::kShow, 0, "/tmp/a"},
      {{"--window", "--assets=/tmp/b/"}, nullptr, LinuxMode::kWindowed, 0, "/tmp/b/"},
      {{"/s", "--assets", "/tmp/c"}, nullptr, LinuxMode::kShow, 0, "/tmp/c"},
      {{"--root", "--help"}, nullptr, LinuxMode::kHelp},
  };
  for (const Case& c : cases) {
    const LinuxOptions o = ParseLinuxOptions(c.args, c.env);
    // The parser's error text is printed too, so an unexpected kError explains itself.
    EXPECT_EQ(o.mode, c.mode) << Show(c.args, c.env) << " " << o.error;
    EXPECT_EQ(o.window_id, c.window) << Show(c.args, c.env);
    EXPECT_EQ(o.assets, c.assets) << Show(c.args, c.env);
  }
}

TEST(OptionsTest, MistakesAreErrorsWithAReason) {
  // Each must give kError with a reason: a missing value, a zero id, trailing non-hex text, an id
  // over 32 bits, an empty asset folder, an unknown or single-dash switch, two modes together, or
  // a preview with no window.
  const std::vector<std::vector<std::string>> cases = {
      {"--window-id"},
      {"--window-id", "0"},
      {"--window-id", "12ab"},
      {"--window-id", "0x1ffffffff"},
      {"--assets"},
      {"--assets="},
      {"--bogus"},
      {"-s"},
      {"--root", "--window"},
      {"--window", "/s"},
      {"/p"},       // nothing to draw into
      {"/p", "12ab"},
  };
  for (const auto& args : cases) {
    const LinuxOptions o = ParseLinuxOptions(args, nullptr);
    EXPECT_EQ(o.mode, LinuxMode::kError) << Show(args, nullptr);
    EXPECT_FALSE(o.error.empty()) << Show(args, nullptr);
  }
}

// Only kShow and kWindowed end on input, and of these modes kPreview alone is silent.
TEST(OptionsTest, OnlyTheShowsOwnWindowsEndOnInputAndOnlyPreviewIsSilent) {
  struct Row {
    LinuxMode mode;
    bool ends, sound;
  } rows[] = {
      {LinuxMode::kShow, true, true},      {LinuxMode::kWindowed, true, true},
      {LinuxMode::kEmbedded, false, true}, {LinuxMode::kRoot, false, true},
      {LinuxMode::kPreview, false, false},
  };
  for (const Row& r : rows) {
    LinuxOptions o;
    o.mode = r.mode;
    EXPECT_EQ(o.EndsOnInput(), r.ends) << int(r.mode);
    EXPECT_EQ(o.PlaysSound(), r.sound) << int(r.mode);
  }
}

TEST(OptionsTest, WindowIdForms) {
  struct Row {
    std::string text;
    std::optional<std::uint64_t> id;
  } rows[] = {
      {"1234", 1234},          {" 0x1A ", 0x1a},        {"0X1a", 0x1a},      {"4294967295", 4294967295u},
      {"4294967296", {}},      {"0", {}},               {"0x", {}},          {"", {}},
      {"-5", {}},              {"12 34", {}},           {"0x1g", {}},        {"99999999999999999999999", {}},
  };
  // Accepted forms are decimal or 0x/0X hex with surrounding blanks, from 1 up to 4294967295.
  // Zero, a bare 0x, empty text, a sign, inner blanks, bad hex digits and anything past 32 bits
  // give no value.
  for (const Row& r : rows) EXPECT_EQ(ParseWindowId(r.text), r.id) << "'" << r.text << "'";
}

}  // namespace
}  // namespace lumivane

/*
 * Table-driven checks of the three command-line functions: each row gives raw input and the
 * expected outcome, and every failure prints the offending input in quotes.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(NormaliseCommandLine, TrimsBlanksAndFoldsAsciiCase) {
  // Rows cover trimming only at the ends, the blank set being just space and tab, and case folding
  // limited to ASCII so bytes above it pass through.
  const struct {
    const char* raw;
    const char* normalised;
  } cases[] = {
      {"", ""},           {"  /S  ", "/s"},        {"\t/P 1234\t", "/p 1234"},
      {"/C:5678", "/c:5678"}, {" \t ", ""},       {"/s\n", "/s\n"},  // only spaces and tabs are blanks
      {"\xC3\x84/S", "\xC3\x84/s"},               // bytes beyond ASCII stay as they are
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseCommandLine(c.raw), c.normalised) << '"' << c.raw << '"';
}

TEST(ParseCommandLine, ModesAndPreviewParent) {
  // The preview rows pin the tail search: the longest numeric tail wins ("12 34" gives 34), halves
  // round to even (12.5 to 12, 13.5 to 14), the signed 32-bit limits pass, and one past them gives
  // 0 rather than a shorter tail.
  const struct {
    const char* raw;
    RunMode mode;
    const char* switch_text;
    std::int64_t parent;
  } cases[] = {
      {" /S ", RunMode::kShow, "/s", 0},
      {"", RunMode::kShow, "", 0},
      {"/s extra", RunMode::kShow, "/s", 0},
      {"/p 1234", RunMode::kPreview, "/p", 1234},
      {"/p1234", RunMode::kPreview, "/p", 1234},
      {"/p  1234  ", RunMode::kPreview, "/p", 1234},
      {"/p", RunMode::kPreview, "/p", 0},
      {"/p12ab", RunMode::kPreview, "/p", 0},
      {"/p 12 34", RunMode::kPreview, "/p", 34},
      {"/p 12.5", RunMode::kPreview, "/p", 12},
      {"/p 13.5", RunMode::kPreview, "/p", 14},
      {"/p -77", RunMode::kPreview, "/p", -77},
      {"/p 2147483647", RunMode::kPreview, "/p", 2147483647},
      {"/p -2147483648", RunMode::kPreview, "/p", -2147483648LL},
      {"/p 2147483648", RunMode::kPreview, "/p", 0},
      {"/p 99999999999999999999999", RunMode::kPreview, "/p", 0},
      {"/P:4242", RunMode::kPreview, "/p", 4242},
      {"/c", RunMode::kSettings, "/c", 0},
      {"/c:5678", RunMode::kSettings, "/c", 5678},
      {"/a", RunMode::kPassword, "/a", 0},
      {"-s", RunMode::kNone, "-s", 0},
      {"/x", RunMode::kNone, "/x", 0},
      {"s", RunMode::kNone, "s", 0},
      {"/", RunMode::kNone, "/", 0},
      {"p/", RunMode::kNone, "p/", 0},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(NormaliseCommandLine(c.raw));
    EXPECT_EQ(line.mode, c.mode) << '"' << c.raw << '"';
    EXPECT_EQ(line.switch_text, c.switch_text) << '"' << c.raw << '"';
    // Window numbers are asserted only for preview rows, so the parent listed for "/c:5678" is not
    // checked.
    if (c.mode == RunMode::kPreview) {
      EXPECT_EQ(line.preview_parent, c.parent) << '"' << c.raw << '"';
    }
  }
}

TEST(ShouldEndAtOnce, OnlyASecondShowWithoutTheDisplayDialogEnds) {
  // Only "/s" and the empty switch, with another instance running and no display dialog, end;
  // every other switch survives the same flags.
  const struct {
    const char* switch_text;
    bool display_properties_open;
    bool previous_instance;
    bool ends;
  } cases[] = {
      {"/s", false, true, true},   {"/s", true, true, false},  {"/s", false, false, false},
      {"", false, true, true},     {"", true, true, false},    {"/p", false, true, false},
      {"/c", false, true, false},  {"/a", false, true, false}, {"/x", false, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShouldEndAtOnce(c.switch_text, c.display_properties_open, c.previous_instance), c.ends)
        << '"' << c.switch_text << "\" " << c.display_properties_open << c.previous_instance;
  }
}

}  // namespace
}  // namespace lumivane

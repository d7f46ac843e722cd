// Text crossing the Windows boundary: UTF-8/UTF-16, the argument part of a command line, the
// asset folder and the time of day.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/win32/command_line_win.h"
#include "platform/win32/utf.h"
#include "platform/win32/win_host.h"

namespace lumivane::win32 {
namespace {

// Each sample goes to UTF-16 and back unchanged, the empty one included, since both converters
// return an empty string for empty input.
TEST(Utf, RoundTripsAnyLanguage) {
  const std::string samples[] = {"", "plain", "\xC3\xA5\xC3\xA4\xC3\xB6", "\xD0\xBF\xD1\x80\xD0\xB8",
                                 "\xE6\x96\xB0\xE5\xB9\xB4", "\xF0\x9F\x8E\x86 ok"};
  for (const std::string& s : samples) EXPECT_EQ(WideToUtf8(Utf8ToWide(s)), s);
  EXPECT_EQ(Utf8ToWide("\xF0\x9F\x8E\x86"), std::wstring(L"\xD83C\xDF86")) << "a surrogate pair";
}

// Invalid input never fails: a lead byte cut off at the end gives one replacement, each stray byte
// gives its own, and an unpaired UTF-16 unit comes out as the replacement character's three UTF-8
// bytes.
TEST(Utf, MalformedInputBecomesReplacementCharacters) {
  EXPECT_EQ(Utf8ToWide("a\xC3"), std::wstring(L"a\xFFFD"));
  EXPECT_EQ(Utf8ToWide("\xFF\xFE"), std::wstring(L"\xFFFD\xFFFD"));
  EXPECT_EQ(WideToUtf8(std::wstring(L"x\xDC00y")), "x\xEF\xBF\xBDy");
}

TEST(ArgumentsOf, SkipsTheProgramPath) {
  struct Case {
    const wchar_t* line;
    const wchar_t* arguments;
  };
  // The program path runs either to its closing quote or to the first blank. Quotes inside an
  // unquoted path keep its blanks. Blanks and tabs before the arguments are dropped, but trailing
  // ones stay. Text glued to a closing quote, or an unclosed quote, leaves no arguments.
  const Case cases[] = {
      {L"\"C:\\Program Files\\Lumivane\\lumivane.scr\" /s", L"/s"},
      {L"\"C:\\Program Files\\Lumivane\\lumivane.scr\" /p 1234", L"/p 1234"},
      {L"C:\\WINDOWS\\lumivane.scr /c:5678", L"/c:5678"},
      {L"lumivane.scr", L""},
      {L"\"C:\\a b\\lumivane.scr\"", L""},
      {L"\"C:\\a b\\lumivane.scr\"/S", L""},  // no blank: still the program name
      {L"lumivane.scr \t  /a  ", L"/a  "},
      {L"\"C:\\a b\\lumivane.scr\" \"quoted arg\"", L"\"quoted arg\""},
      {L"C:\\x\"y z\"\\s.scr /s", L"/s"},
      {L"\"unterminated path /s", L""},
      {L"", L""},
  };
  // The line goes out as UTF-8 so that a failing case names itself readably.
  for (const Case& c : cases) EXPECT_EQ(ArgumentsOf(c.line), std::wstring(c.arguments)) << WideToUtf8(c.line);
}

// A separator is added only when the text ends in neither kind of slash, and empty text stays
// empty.
TEST(AssetFolder, OverrideGetsATrailingSeparator) {
  EXPECT_EQ(WithTrailingSeparator("Z:\\assets"), "Z:\\assets\\");
  EXPECT_EQ(WithTrailingSeparator("Z:\\assets\\"), "Z:\\assets\\");
  EXPECT_EQ(WithTrailingSeparator("Z:/assets/"), "Z:/assets/");
  EXPECT_EQ(WithTrailingSeparator(""), "");

  // With the variable removed, AssetFolder falls back to kAssetFolder. Once it is set, its value
  // comes back as UTF-8 with a separator added.
  ASSERT_TRUE(SetEnvironmentVariableW(kAssetsVariable, nullptr));
  EXPECT_EQ(AssetFolder(), kAssetFolder);
  ASSERT_TRUE(SetEnvironmentVariableW(kAssetsVariable, L"D:\\\u00e4ssets"));
  EXPECT_EQ(AssetFolder(), "D:\\\xC3\xA4ssets\\");
  // Cleared again so that later tests see the default folder.
  SetEnvironmentVariableW(kAssetsVariable, nullptr);
}

TEST(TimeOfDay, IsWithinOneDay) {
  const double t = LocalTimeOfDay();
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 86400.0);
}

// The user's format varies (12 or 24 hours, separators), but minutes and seconds always show
// as two digits, and the text never carries a date.
TEST(FormatTimeOfDay, ShowsTheTimeAloneInTheUsersFormat) {
  struct Case {
    double seconds;
    const char* minutes_seconds;
  };
  // Each case looks only for its minutes, the one field whose form does not depend on the user's
  // format. 86400 + 3600 + 17 * 60 wraps to 01:17, and -60 wraps back into the previous day.
  const Case cases[] = {
      {21 * 3600 + 5 * 60 + 7, "05"},
      {13 * 3600 + 42 * 60 + 59.9, "42"},  // fractions do not round up to the next second
      {0, "00"},
      {86399, "59"},
      {86400 + 3600 + 17 * 60, "17"},       // wraps into the day
      {-60, "59"},                          // 23:59:00
  };
  for (const Case& c : cases) {
    const std::string text = FormatTimeOfDay(c.seconds);
    EXPECT_NE(text.find(c.minutes_seconds), std::string::npos) << c.seconds << " -> " << text;
    EXPECT_EQ(text.find("2000"), std::string::npos) << text;
  }
  // The seconds of the 59.9 case are checked on their own, since the table looks only at the
  // minutes.
  EXPECT_NE(FormatTimeOfDay(13 * 3600 + 42 * 60 + 59.9).find("59"), std::string::npos);
  // Non-finite input formats as midnight. A huge finite value is reduced by the day's length, so
  // it does not collapse to midnight as infinity does.
  EXPECT_EQ(FormatTimeOfDay(std::numeric_limits<double>::quiet_NaN()), FormatTimeOfDay(0));
  EXPECT_EQ(FormatTimeOfDay(std::numeric_limits<double>::infinity()), FormatTimeOfDay(0));
  EXPECT_EQ(FormatTimeOfDay(1e300), FormatTimeOfDay(std::fmod(1e300, 86400.0)));
}

TEST(HostTrace, AppendsLinesOnlyWhenNamed) {
  const std::string path = "lumivane_trace_test_" + std::to_string(GetCurrentProcessId()) + ".txt";
  // Any file left by an earlier run is removed first, so that its lines cannot precede the two
  // expected ones.
  DeleteFileA(path.c_str());
  HostTrace off{std::string()};
  off.Line("nothing");
  HostTrace on{path};
  on.Line("ssr true");
  on.Line("ssr false");
  // The file is read in binary mode so that its newlines come back untranslated for the exact
  // comparison.
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[64] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  DeleteFileA(path.c_str());
  EXPECT_EQ(std::string(buffer, n), "ssr true\nssr false\n");
}

}  // namespace
}  // namespace lumivane::win32

/*
 * Tests for IniFileStore, a SettingsStore kept in one INI text file. Each test gets its own
 * temporary folder, so the file's creation, its raw bytes and any leftover temporary files can be
 * checked directly. The cases cover the file format: sections, key=value lines, and escapes for
 * line breaks and backslashes. They show how a save edits an existing file while keeping
 * hand-written lines, line ends and duplicates, and how saves from two stores on one file merge.
 * They check that bad names, unwritable paths and a disk that fills up are reported through
 * LastSaveFailed without damaging the file.
 */
#include "settings/ini_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "settings/schema.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

class IniFileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and a steady-clock count keep each folder apart, so a test does not find files
    // left by another test or an earlier run.
    dir_ = fs::temp_directory_path() /
           ("lumivane-ini-" + std::string(info->name()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
    path_ = dir_ / "lumivane.ini";
  }
  void TearDown() override {
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void WriteRaw(const std::string& contents) {
    // Binary mode writes the bytes exactly as given, "\r\n" included, with no newline translation.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << contents;
  }
  std::string ReadRaw() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Counts entries directly in the test folder, which shows that no temporary file is left beside
  // the settings file.
  std::size_t FilesInDir() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
  fs::path path_;
};

// A read must not create the file; a missing key gives the fallback.
TEST_F(IniFileStoreTest, MissingFileIsEmpty) {
  IniFileStore store(path_);
  EXPECT_EQ(store.Read("Startup", "Clock", "1"), "1");
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileStoreTest, ValuesRoundTripThroughTheFile) {
  // These values cover the empty string, surrounding blanks, both kinds of line break, backslashes
  // mid-path and at the end, a literal backslash-n, '=' and ';', and multi-byte text. A second
  // store reads them, so they pass through the file. The final check finds no '\r' in the file, so
  // line breaks inside values are escaped and a new file uses "\n" line ends.
  const std::string values[] = {
      "plain",
      "",
      "  blanks around  ",
      "line one\nline two\r\nline three",
      "C:\\PICS\\new.bmp",
      "trailing backslash\\",
      "\\n is not a line break",
      "a=b=c ; not a comment",
      "Gl\xC3\xBC" "ckliches neues Jahr \xE2\x80\x94 \xE6\x96\xB0\xE5\xB9\xB4\xE5\xBF\xAB\xE4\xB9\x90 \xF0\x9F\x8E\x86",
  };
  {
    IniFileStore writer(path_);
    int n = 0;
    for (const auto& v : values) writer.Save("Startup", "Key" + std::to_string(n++), v);
    EXPECT_FALSE(writer.LastSaveFailed());
  }
  IniFileStore reader(path_);
  int n = 0;
  for (const auto& v : values) EXPECT_EQ(reader.Read("Startup", "Key" + std::to_string(n++), "?"), v);
  EXPECT_EQ(ReadRaw().find('\r'), std::string::npos);
}

// Sections come in the order of their first save. Keys are appended in order, an overwrite stays
// in place (Clock keeps the first line), and a blank line separates sections.
TEST_F(IniFileStoreTest, WritesPlainSectionsAndOverwrites) {
  IniFileStore store(path_);
  store.Save("Startup", "Clock", "0");
  store.Save("System", "SetReg", "2");
  store.Save("Startup", "FontSize", "16");
  store.Save("Startup", "Clock", "1");
  EXPECT_EQ(ReadRaw(), "[Startup]\nClock=1\nFontSize=16\n\n[System]\nSetReg=2\n");
}

// Section and key lookups ignore letter case, and the name keeps the file's spelling ("clock") on
// rewrite while the blanks around '=' go. A new key goes after the last line of its section,
// before the blank line. A new section goes at the end after a blank line, and every added line
// uses the file's "\r\n" ends. Unknown lines and the leading bytes stay.
TEST_F(IniFileStoreTest, KeepsOtherContentWhenSaving) {
  WriteRaw(
      "\xEF\xBB\xBF; written by hand\r\n"
      "[startup]\r\n"
      "clock = 1\r\n"
      "Unknown line\r\n"
      "\r\n"
      "[Other]\r\n"
      "Keep=me\r\n");
  IniFileStore store(path_);
  EXPECT_EQ(store.Read("Startup", "Clock", "x"), " 1");  // values are verbatim after "="
  store.Save("STARTUP", "CLOCK", "0");
  store.Save("Startup", "FontSize", "20");
  store.Save("System", "SetReg", "2");
  EXPECT_EQ(ReadRaw(),
            "\xEF\xBB\xBF; written by hand\r\n"
            "[startup]\r\n"
            "clock=0\r\n"
            "Unknown line\r\n"
            "FontSize=20\r\n"
            "\r\n"
            "[Other]\r\n"
            "Keep=me\r\n"
            "\r\n"
            "[System]\r\n"
            "SetReg=2\r\n");
  EXPECT_EQ(store.Read("Other", "Keep", ""), "me");
}

// Found by fuzzing: a value ending in a carriage return lost it when another key was saved,
// because every line was rewritten with the file's usual line end.
TEST_F(IniFileStoreTest, LinesNotSavedKeepTheirOwnLineEnds) {
  const std::string original = "[Startup]\nClock=1\r\r\nMixed=crlf\r\nLast=no end";
  WriteRaw(original);
  IniFileStore store(path_);
  ASSERT_EQ(store.Read("Startup", "Clock", ""), "1\r");
  // Last has no line end, so it gets one of the kind the first line uses ("\n"), and Message
  // follows it.
  store.Save("Startup", "Message", "hi");
  EXPECT_EQ(ReadRaw(), "[Startup]\nClock=1\r\r\nMixed=crlf\r\nLast=no end\nMessage=hi\n");
  IniFileStore again(path_);
  EXPECT_EQ(again.Read("Startup", "Clock", ""), "1\r");
  EXPECT_EQ(again.Read("Startup", "Mixed", ""), "crlf");
  EXPECT_EQ(again.Read("Startup", "Last", ""), "no end");
  // Rewriting Mixed keeps the "\r\n" its line already had.
  store.Save("Startup", "Mixed", "changed");
  EXPECT_EQ(ReadRaw(), "[Startup]\nClock=1\r\r\nMixed=changed\r\nLast=no end\nMessage=hi\n");
}

// Only the first k of the first [A] block counts, and a repeated [A] header is not merged with it,
// so j is not found. A save changes only that first k.
TEST_F(IniFileStoreTest, FirstOfDuplicatesCounts) {
  WriteRaw("[A]\nk=1\nk=2\n[A]\nj=3\n");
  IniFileStore store(path_);
  EXPECT_EQ(store.Read("A", "k", ""), "1");
  EXPECT_EQ(store.Read("A", "j", "missing"), "missing");
  store.Save("A", "k", "9");
  EXPECT_EQ(ReadRaw(), "[A]\nk=9\nk=2\n[A]\nj=3\n");
}

// A key before any section, an unclosed header, a line without a key and one without '=' are each
// skipped without stopping the read. "[]" opens a section with an empty name, which holds FontSize
// even without a final line end. The last check shows that a save keeps the unreadable bytes in
// the file.
TEST_F(IniFileStoreTest, CorruptFileIsReadAsFarAsItIsValid) {
  std::string garbage = "Loose=before any section\n[Broken\n=no key\n[Startup]\nClock=1\n";
  garbage += std::string("\0\xFF\xFE\x01junk", 8) + "\n";
  garbage += "Bad\xC3(utf8=still a value\n";
  garbage += "NoEquals\n[]\n=\nFontSize=12";  // no line end at the end
  WriteRaw(garbage);
  IniFileStore store(path_);
  EXPECT_EQ(store.Read("Startup", "Clock", ""), "1");
  EXPECT_EQ(store.Read("Startup", "Bad\xC3(utf8", ""), "still a value");
  EXPECT_EQ(store.Read("Startup", "Loose", "none"), "none");
  EXPECT_EQ(store.Read("", "FontSize", "none"), "12");  // "[]" is a section with an empty name
  store.Save("Startup", "Clock", "0");
  IniFileStore again(path_);
  EXPECT_EQ(again.Read("Startup", "Clock", ""), "0");
  EXPECT_NE(ReadRaw().find(std::string("\0\xFF\xFE\x01junk", 8)), std::string::npos);
}

// Twenty saves leave a single file holding the last value, so each replacement removes its
// temporary file.
TEST_F(IniFileStoreTest, ReplacesTheFileWithoutLeavingTemporaries) {
  IniFileStore store(path_);
  for (int i = 0; i < 20; ++i) store.Save("Startup", "Count", std::to_string(i));
  EXPECT_EQ(FilesInDir(), 1u);
  EXPECT_EQ(IniFileStore(path_).Read("Startup", "Count", ""), "19");
}

// first caches the missing file before second writes B. first's later save must merge with the
// file on disk rather than write its stale view, so both keys survive and each store sees the
// other's write.
TEST_F(IniFileStoreTest, MergesChangesMadeByAnotherWriter) {
  IniFileStore first(path_);
  IniFileStore second(path_);
  EXPECT_EQ(first.Read("Startup", "A", "-"), "-");  // caches the missing file
  second.Save("Startup", "B", "from second");
  first.Save("Startup", "A", "from first");
  EXPECT_EQ(first.Read("Startup", "B", ""), "from second");
  EXPECT_EQ(second.Read("Startup", "A", ""), "from first");
}

// Each name here could not survive a line of the file: an empty section or key, ']' in a section,
// '=' or a line break in a key, a leading blank, or a key that looks like a header or a comment.
// Every save fails, and none creates the file.
TEST_F(IniFileStoreTest, RefusesNamesALineCannotHold) {
  IniFileStore store(path_);
  const struct {
    const char* section;
    const char* key;
  } cases[] = {
      {"", "Key"}, {"Sec]tion", "Key"}, {"Section", ""}, {"Section", "a=b"}, {"Section", "two\nlines"},
      {"Section", " padded"}, {"Section", "[Fake]"}, {"Section", ";comment"},
  };
  for (const auto& c : cases) {
    store.Save(c.section, c.key, "value");
    EXPECT_TRUE(store.LastSaveFailed()) << c.section << "/" << c.key;
  }
  EXPECT_FALSE(fs::exists(path_));
}

// Save creates missing parent folders. A folder standing at the file's own path makes the save
// fail and reads give the fallback. The folder survives, and the test folder holds just "a" and
// "folder.ini", two entries.
TEST_F(IniFileStoreTest, CreatesMissingFoldersAndReportsUnwritablePaths) {
  IniFileStore nested(dir_ / "a" / "b" / "settings.ini");
  nested.Save("Startup", "Clock", "1");
  EXPECT_FALSE(nested.LastSaveFailed());
  EXPECT_EQ(IniFileStore(dir_ / "a" / "b" / "settings.ini").Read("Startup", "Clock", ""), "1");

  fs::create_directories(dir_ / "folder.ini");
  IniFileStore blocked(dir_ / "folder.ini");
  blocked.Save("Startup", "Clock", "1");
  EXPECT_TRUE(blocked.LastSaveFailed());
  EXPECT_EQ(IniFileStore(dir_ / "folder.ini").Read("Startup", "Clock", "none"), "none");
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.ini"));
  EXPECT_EQ(FilesInDir(), 2u) << "no temporary file left behind";
}

// A settings folder that cannot be written: a file stands where the folder should be, which
// stops every writer, root included.
TEST_F(IniFileStoreTest, AnUnwritableFolderRunsOnTheSeededValues) {
  // The file at path_ stands where the store's folder would be, so seeding fails and is reported.
  // ReadShowSettings still gets the values the test expects, and the blocking file keeps its
  // bytes.
  WriteRaw("not a folder");
  IniFileStore store(path_ / "lumivane.ini");
  ASSERT_TRUE(NeedsSeeding(store));
  EXPECT_FALSE(SeedSettings(store));
  EXPECT_TRUE(store.LastSaveFailed());
  const ShowSettings show = ReadShowSettings(store);
  EXPECT_EQ(show.MouseSens, 4);
  EXPECT_EQ(show.DisableSoundIn, 600);
  EXPECT_EQ(show.Clock, 0);
  EXPECT_EQ(show.MessageOn, 0);
  EXPECT_EQ(show.FontSize, 16);
  EXPECT_EQ(show.Message, kDefaultMessage);
  EXPECT_EQ(ReadRaw(), "not a folder");
}

// A full disk, through the writer seam: the new file breaks off half way.
class FullDiskStore : public IniFileStore {
 public:
  using IniFileStore::IniFileStore;
  bool full = false;

 protected:
  // While full, writes half the contents to the path it is given and reports failure, imitating a
  // write that breaks off.
  bool WriteWholeFile(const fs::path& path, const std::string& contents) override {
    if (!full) return IniFileStore::WriteWholeFile(path, contents);
    std::ofstream out(path, std::ios::binary);
    out << contents.substr(0, contents.size() / 2);
    return false;
  }
};

// Two failed saves leave the original bytes and no leftover file. This store's reads show what it
// tried to store, while a fresh store sees the file. Once writing works, one save brings Clock to
// disk and keeps FontSize.
TEST_F(IniFileStoreTest, AFullDiskLeavesTheFileIntact) {
  const std::string original = "; mine\n[Startup]\nClock=1\nFontSize=20\n";
  WriteRaw(original);
  FullDiskStore store(path_);
  store.full = true;
  store.Save("Startup", "Clock", "0");
  EXPECT_TRUE(store.LastSaveFailed());
  store.Save("Startup", "Message", "a long message that will not fit");
  EXPECT_TRUE(store.LastSaveFailed());
  EXPECT_EQ(ReadRaw(), original);
  EXPECT_EQ(FilesInDir(), 1u) << "the broken temporary file is removed";
  // This run goes on with what it meant to store; another reader sees the file as it was.
  EXPECT_EQ(store.Read("Startup", "Clock", ""), "0");
  EXPECT_EQ(store.Read("Startup", "FontSize", ""), "20");
  EXPECT_EQ(IniFileStore(path_).Read("Startup", "Clock", ""), "1");

  store.full = false;
  store.Save("Startup", "Clock", "0");
  EXPECT_FALSE(store.LastSaveFailed());
  EXPECT_EQ(IniFileStore(path_).Read("Startup", "Clock", ""), "0");
  EXPECT_EQ(IniFileStore(path_).Read("Startup", "FontSize", ""), "20");
}

// Only "\\\\", "\\n" and "\\r" are escapes. A backslash before any other character, or at the end,
// stays as written, so a hand-written path like C:\PICS reads back unchanged.
TEST(IniEscaping, UnknownEscapesStayLiteral) {
  const struct {
    const char* file_text;
    const char* value;
  } cases[] = {
      {"a\\\\b", "a\\b"}, {"a\\nb", "a\nb"}, {"a\\rb", "a\rb"},
      {"C:\\PICS", "C:\\PICS"}, {"end\\", "end\\"}, {"\\t", "\\t"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnescapeIniValue(c.file_text), c.value) << c.file_text;
}

}  // namespace
}  // namespace lumivane

// Reading files by UTF-8 path through the wide Windows file calls.
#include "platform/win32/file_source_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace lumivane::win32 {
namespace {

namespace fs = std::filesystem;

class FileSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / fs::path(u8"lumivane_files_\u00e5\u65b0");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::u8string& name, const std::string& bytes) {
    const fs::path path = dir_ / fs::path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
  }

  fs::path dir_;
};

TEST_F(FileSourceTest, ReadsWholeFilesByUtf8Path) {
  WinFileSource files;
  const std::string bytes("BM\0\x01\xff\r\n\x1a tail", 12);
  const std::string path = Write(u8"pop1 \u00e9\u0416.wav", bytes);
  EXPECT_TRUE(files.Exists(path));
  const auto got = files.ReadAll(path);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(std::string(got->begin(), got->end()), bytes);

  const auto empty = files.ReadAll(Write(u8"empty.bmp", ""));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());

  const std::string big(200 * 1024 + 7, 'x');
  const auto large = files.ReadAll(Write(u8"large.bmp", big));
  ASSERT_TRUE(large.has_value());
  EXPECT_EQ(large->size(), big.size());
}

// A header read: the file's first bytes and its whole size, however the two compare.
TEST_F(FileSourceTest, ReadsTheStartOfAFileAndItsSize) {
  WinFileSource files(1000);
  const std::string bytes = "BM0123456789";
  const std::string path = Write(u8"head \u00e9.bmp", bytes);
  for (const std::size_t most : {std::size_t(0), std::size_t(4), bytes.size(), std::size_t(2048)}) {
    std::uint64_t size = 0;
    const auto got = files.ReadStart(path, most, size);
    ASSERT_TRUE(got.has_value()) << most;
    EXPECT_EQ(std::string(got->begin(), got->end()), bytes.substr(0, most)) << most;
    EXPECT_EQ(size, bytes.size()) << most;
  }
  std::uint64_t size = 0;
  EXPECT_FALSE(files.ReadStart(Write(u8"over_limit", std::string(1001, 'a')), 4, size).has_value());
  EXPECT_FALSE(files.ReadStart(path + ".missing", 4, size).has_value());
}

TEST_F(FileSourceTest, UnreadablePathsGiveNothing) {
  WinFileSource files;
  const std::u8string dir = dir_.u8string();
  const std::string folder(dir.begin(), dir.end());
  for (const std::string& path : {std::string(), folder, folder + "\\missing.bmp",
                                  std::string("C:\\Ondrevik\\no\\such\\folder\\bg.bmp"), std::string("a\xFF.bmp")}) {
    EXPECT_FALSE(files.ReadAll(path).has_value()) << path;
    EXPECT_FALSE(files.Exists(path)) << path;
  }
}

// A file another program holds without sharing reads as nothing, though it exists; one that
// others may write meanwhile reads as it is.
TEST_F(FileSourceTest, FilesHeldByOthers) {
  WinFileSource files;
  const std::string bytes = "BM held";
  const std::string locked = Write(u8"locked.bmp", bytes);
  const std::string shared = Write(u8"shared.bmp", bytes);
  const auto hold = [](const fs::path& path, DWORD share) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
  };
  const HANDLE exclusive = hold(dir_ / u8"locked.bmp", 0);
  const HANDLE writer = hold(dir_ / u8"shared.bmp", FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  std::uint64_t size = 0;
  EXPECT_TRUE(files.Exists(locked));
  EXPECT_FALSE(files.ReadAll(locked).has_value());
  EXPECT_FALSE(files.ReadStart(locked, 2, size).has_value());
  const auto got = files.ReadAll(shared);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(std::string(got->begin(), got->end()), bytes);
  CloseHandle(exclusive);
  CloseHandle(writer);
}

// What was read is counted for the start-up marks: files opened and bytes read, nothing for a
// file that could not be opened.
TEST_F(FileSourceTest, CountsWhatItReads) {
  WinFileSource files;
  const std::string a = Write(u8"a.bmp", std::string(300, 'a'));
  const std::string b = Write(u8"b.bmp", std::string(1000, 'b'));
  EXPECT_EQ(files.reads().files, 0u);
  ASSERT_TRUE(files.ReadAll(a).has_value());
  std::uint64_t size = 0;
  ASSERT_TRUE(files.ReadStart(b, 54, size).has_value());
  EXPECT_FALSE(files.ReadAll(a + ".missing").has_value());
  EXPECT_EQ(files.reads().files, 2u);
  EXPECT_EQ(files.reads().bytes, 300u + 54u);
  EXPECT_GE(files.reads().ms, 0.0);
}

// The show decodes its first pictures on a second thread through the same source.
TEST_F(FileSourceTest, ReadsFromTwoThreadsAreAllCounted) {
  WinFileSource files;
  const std::string a = Write(u8"a.bmp", std::string(300, 'a'));
  constexpr int kReads = 200;
  const auto read = [&] {
    for (int i = 0; i < kReads; ++i) {
      const auto got = files.ReadAll(a);
      ASSERT_TRUE(got.has_value());
      ASSERT_EQ(got->size(), 300u);
    }
  };
  std::thread other(read);
  read();
  other.join();
  EXPECT_EQ(files.reads().files, 2u * kReads);
  EXPECT_EQ(files.reads().bytes, 2u * kReads * 300u);
}

// Pictures are decoded from MapOrRead's bytes: every file gives exactly what ReadAll gives, whether
// it is copied (small ones) or mapped (large ones), and nothing past the limit.
TEST_F(FileSourceTest, MapsOrReadsWholeFiles) {
  WinFileSource files(4 << 20);
  std::string large(3 << 20, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = char(i * 7 + i / 4096);
  for (const std::string& bytes : {std::string(), std::string("BM\0tail", 7), std::string(512 * 1024 - 1, 'y'),
                                   std::string(512 * 1024, 'z'), large}) {
    const std::string path = Write(u8"map \u00e9.bmp", bytes);
    const auto got = files.MapOrRead(path);
    ASSERT_NE(got, nullptr) << bytes.size();
    ASSERT_EQ(got->size(), bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got->data()), got->size()), bytes) << bytes.size();
  }
  EXPECT_EQ(files.MapOrRead(Write(u8"over_limit", std::string((4 << 20) + 1, 'a'))), nullptr);
  EXPECT_EQ(files.MapOrRead(dir_.string() + "\\missing.bmp"), nullptr);
}

// A mapped file may not shrink under its view, so no one may open it for writing while its bytes
// are held; a large file someone is writing is read as it is instead.
TEST_F(FileSourceTest, MappedFilesAreKeptUnwritten) {
  WinFileSource files;
  const std::string bytes(1 << 20, 'm');
  const std::string path = Write(u8"held.bmp", bytes);
  const fs::path native = dir_ / u8"held.bmp";
  const auto open_to_write = [&] {
    return CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  };
  {
    const auto held = files.MapOrRead(path);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(open_to_write(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(held->data()), held->size()), bytes);
  }
  const HANDLE writer = open_to_write();
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const auto got = files.MapOrRead(path);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got->data()), got->size()), bytes);
  CloseHandle(writer);
}

TEST_F(FileSourceTest, FilesOverTheLimitGiveNothing) {
  WinFileSource files(1000);
  EXPECT_TRUE(files.ReadAll(Write(u8"at_limit", std::string(1000, 'a'))).has_value());
  EXPECT_FALSE(files.ReadAll(Write(u8"over_limit", std::string(1001, 'a'))).has_value());
}

}  // namespace
}  // namespace lumivane::win32

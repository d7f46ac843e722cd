// The registry store against the real registry, under a scratch key of its own.
#include "platform/win32/registry_store.h"

#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivane::win32 {
namespace {

// Exercises RegistryStore, built on a key path under HKEY_CURRENT_USER. It saves and reads UTF-8
// text by section and name, and LastSaveFailed reports on the latest Save. The fixture gives each
// process its own root and deletes that whole tree before and after each test. WriteRaw puts
// values of any registry type and byte length straight into a section, past the store, and
// RegGetValueW reads the store's own writes back. In this way both directions of the stored format
// are checked against the real registry.
class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent runs apart. The delete that follows clears
    // anything an earlier run with the same id left behind.
    root_ = L"Software\\Lumivane.Test." + std::to_wstring(GetCurrentProcessId());
    RegDeleteTreeW(HKEY_CURRENT_USER, root_.c_str());
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, root_.c_str()); }

  // Writes a raw value the way another program (or a hand edit) could.
  void WriteRaw(const std::wstring& section, const std::wstring& name, DWORD type, const void* data, DWORD bytes) {
    HKEY key = nullptr;
    // Each section is a subkey of root_, created on demand; WriteRaw asks only for KEY_SET_VALUE.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (root_ + L"\\" + section).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
    RegCloseKey(key);
  }

  std::wstring root_;
};

TEST_F(RegistryStoreTest, SavedTextReadsBackAsUtf8) {
  RegistryStore store(root_);
  // The list includes the empty string, so an empty saved value must read back as empty, not as
  // the fallback.
  const std::vector<std::string> values = {
      "4", "-2500", "", "Happy New Year!", "Frohes neues Jahr \xC3\xA4\xC3\xB6\xC3\xBC",
      "\xE6\x96\xB0\xE5\xB9\xB4\xE5\xBF\xAB\xE4\xB9\x90", "rocket \xF0\x9F\x8E\x86", "C:\\Pictures\\logo.bmp"};
  for (const std::string& v : values) {
    store.Save("Startup", "Message", v);
    EXPECT_EQ(store.Read("Startup", "Message", "fallback"), v);
  }
}

TEST_F(RegistryStoreTest, StoresUtf16StringValuesPerSection) {
  RegistryStore store(root_);
  store.Save("System", "SetReg", "2");
  store.Save("Startup", "Message", "\xC3\xA9t\xC3\xA9");
  // The 16-character buffer holds the three characters plus the terminator. RRF_RT_ANY accepts any
  // type, so the type check below decides what was written.
  wchar_t text[16] = {};
  DWORD bytes = sizeof text;
  DWORD type = 0;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, (root_ + L"\\Startup").c_str(), L"Message", RRF_RT_ANY, &type, text, &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(std::wstring(text), L"\u00e9t\u00e9");
  EXPECT_EQ(store.Read("System", "SetReg", "1"), "2");
  EXPECT_EQ(store.Read("Startup", "SetReg", "1"), "1") << "sections are separate keys";
}

TEST_F(RegistryStoreTest, SaveOverwrites) {
  RegistryStore store(root_);
  store.Save("Startup", "FontSize", "16");
  store.Save("Startup", "FontSize", "30");
  EXPECT_EQ(store.Read("Startup", "FontSize", "1"), "30");
}

TEST_F(RegistryStoreTest, MissingKeyOrSectionGivesFallback) {
  RegistryStore store(root_);
  EXPECT_EQ(store.Read("Startup", "MouseSens", "1"), "1");
  store.Save("Startup", "Clock", "0");
  EXPECT_EQ(store.Read("Startup", "MouseSens", "1"), "1");
  EXPECT_EQ(store.Read("Nowhere", "Clock", "x"), "x");
}

TEST_F(RegistryStoreTest, ValuesOfOtherTypesReadAsFallback) {
  RegistryStore store(root_);
  const DWORD dword = 7;
  // Every value here has a type other than REG_SZ, including REG_EXPAND_SZ and REG_MULTI_SZ, which
  // hold text. Read gives the fallback for each of them.
  const unsigned char binary[] = {0x31, 0x00, 0x32, 0x00};
  const wchar_t expand[] = L"%TEMP%";
  const wchar_t multi[] = L"a\0b\0";
  const unsigned long long qword = 9;
  WriteRaw(L"Startup", L"Dword", REG_DWORD, &dword, sizeof dword);
  WriteRaw(L"Startup", L"Binary", REG_BINARY, binary, sizeof binary);
  WriteRaw(L"Startup", L"Expand", REG_EXPAND_SZ, expand, sizeof expand);
  WriteRaw(L"Startup", L"Multi", REG_MULTI_SZ, multi, sizeof multi);
  WriteRaw(L"Startup", L"Qword", REG_QWORD, &qword, sizeof qword);
  for (const char* name : {"Dword", "Binary", "Expand", "Multi", "Qword"}) {
    EXPECT_EQ(store.Read("Startup", name, "fb"), "fb") << name;
  }
}

TEST_F(RegistryStoreTest, MalformedStringsAreReadSafely) {
  RegistryStore store(root_);
  const wchar_t unterminated[] = {L'4', L'2'};
  WriteRaw(L"Startup", L"NoNul", REG_SZ, unterminated, sizeof unterminated);
  // Two wide characters are stored with no terminator; Read must stop at the stored length and
  // return both.
  EXPECT_EQ(store.Read("Startup", "NoNul", "fb"), "42");

  const wchar_t embedded[] = L"12\0junk";
  WriteRaw(L"Startup", L"Embedded", REG_SZ, embedded, sizeof embedded);
  // Reading ends at the first embedded nul, so the characters after it are dropped.
  EXPECT_EQ(store.Read("Startup", "Embedded", "fb"), "12");

  const char odd[] = {'7', 0, '8'};  // three bytes: the half character is dropped
  WriteRaw(L"Startup", L"Odd", REG_SZ, odd, sizeof odd);
  EXPECT_EQ(store.Read("Startup", "Odd", "fb"), "7");

  WriteRaw(L"Startup", L"Empty", REG_SZ, nullptr, 0);
  // A REG_SZ of zero bytes is still a present value, so it reads as empty rather than as the
  // fallback.
  EXPECT_EQ(store.Read("Startup", "Empty", "fb"), "");

  const wchar_t lone_surrogate[] = {L'a', 0xD800, L'b', 0};
  WriteRaw(L"Startup", L"Surrogate", REG_SZ, lone_surrogate, sizeof lone_surrogate);
  // The unpaired high surrogate becomes the same three-byte sequence that the invalid-UTF-8 test
  // expects, and the characters around it survive.
  EXPECT_EQ(store.Read("Startup", "Surrogate", "fb"), "a\xEF\xBF\xBD" "b");
}

TEST_F(RegistryStoreTest, AbsurdlyLongValueReadsAsFallback) {
  RegistryStore store(root_);
  // A value of kMaxValueChars - 1 characters plus the terminator is read whole. One 100 characters
  // past the limit gives the fallback instead of a cut string.
  const std::wstring longest(RegistryStore::kMaxValueChars - 1, L'x');
  WriteRaw(L"Startup", L"Longest", REG_SZ, longest.c_str(), DWORD((longest.size() + 1) * sizeof(wchar_t)));
  EXPECT_EQ(store.Read("Startup", "Longest", "fb").size(), longest.size());

  const std::wstring too_long(RegistryStore::kMaxValueChars + 100, L'x');
  WriteRaw(L"Startup", L"TooLong", REG_SZ, too_long.c_str(), DWORD((too_long.size() + 1) * sizeof(wchar_t)));
  EXPECT_EQ(store.Read("Startup", "TooLong", "fb"), "fb");

  // What the store writes itself stays readable.
  store.Save("Startup", "Saved", std::string(RegistryStore::kMaxValueChars * 2, 'y'));
  // Save keeps at most kMaxValueChars characters: the string of twice that length reads back cut
  // to exactly kMaxValueChars.
  EXPECT_EQ(store.Read("Startup", "Saved", "fb").size(), RegistryStore::kMaxValueChars);
}

TEST_F(RegistryStoreTest, InvalidUtf8IsStoredWithReplacementCharacters) {
  RegistryStore store(root_);
  // The lone byte is invalid UTF-8. Save stores a replacement character instead of failing, and
  // the letters on either side are kept.
  store.Save("Startup", "Message", "a\xFF" "b");
  EXPECT_EQ(store.Read("Startup", "Message", "fb"), "a\xEF\xBF\xBD" "b");
}

// Sets a section key's access list from its text form (SDDL).
bool SetSectionAccess(const std::wstring& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  // The conversion allocates the descriptor, and the LocalFree below releases it whether or not
  // the key opens.
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) return false;
  HKEY key = nullptr;
  // WRITE_DAC allows the key's access list to be replaced; READ_CONTROL is requested along with
  // it.
  LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, WRITE_DAC | READ_CONTROL, &key);
  if (rc == ERROR_SUCCESS) {
    rc = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd);
    RegCloseKey(key);
  }
  LocalFree(sd);
  return rc == ERROR_SUCCESS;
}

TEST_F(RegistryStoreTest, AKeyThatRefusesTheWriteStaysIntact) {
  RegistryStore store(root_);
  store.Save("Startup", "Clock", "1");
  ASSERT_FALSE(store.LastSaveFailed());
  const std::wstring section = root_ + L"\\Startup";
  // Everyone may read the section, nobody may change it (a protected list: nothing inherited).
  ASSERT_TRUE(SetSectionAccess(section, L"D:P(A;;KR;;;WD)"));
  HKEY probe = nullptr;
  // Probing with KEY_SET_VALUE shows the new list is in force before the store is tried against
  // it.
  const LONG denied = RegOpenKeyExW(HKEY_CURRENT_USER, section.c_str(), 0, KEY_SET_VALUE, &probe);
  if (probe) RegCloseKey(probe);
  EXPECT_EQ(denied, ERROR_ACCESS_DENIED) << "the key's access list is not enforced";

  RegistryStore writer(root_);
  writer.Save("Startup", "Clock", "0");
  // Every Save into the locked section reports failure, the second one as well as the first.
  EXPECT_TRUE(writer.LastSaveFailed());
  writer.Save("Startup", "FontSize", "20");
  EXPECT_TRUE(writer.LastSaveFailed());
  // This run goes on with what it meant to store; the key holds what it held.
  EXPECT_EQ(writer.Read("Startup", "Clock", "fb"), "0");
  EXPECT_EQ(writer.Read("Startup", "FontSize", "fb"), "20");
  EXPECT_EQ(RegistryStore(root_).Read("Startup", "Clock", "fb"), "1");
  EXPECT_EQ(RegistryStore(root_).Read("Startup", "FontSize", "fb"), "fb");

  // Another section can still be written, and reports no failure.
  writer.Save("System", "SetReg", "2");
  // LastSaveFailed reflects only the latest Save, so a success in another section clears it.
  EXPECT_FALSE(writer.LastSaveFailed());
  EXPECT_EQ(RegistryStore(root_).Read("System", "SetReg", "fb"), "2");

  ASSERT_TRUE(SetSectionAccess(section, L"D:(A;;KA;;;WD)"));  // so the scratch key can go
  // With full access restored, the value refused earlier now saves and is seen by a fresh store.
  writer.Save("Startup", "Clock", "0");
  EXPECT_FALSE(writer.LastSaveFailed());
  EXPECT_EQ(RegistryStore(root_).Read("Startup", "Clock", "fb"), "0");
}

}  // namespace
}  // namespace lumivane::win32

/*
 * Stores settings as REG_SZ values under HKEY_CURRENT_USER, with one key per section below root_.
 * Read checks unsaved_ first and only then opens the section key. It queries the value's size,
 * allocates a buffer and reads into it, retrying when the value grows between the two queries.
 * Save writes through Store and records the value and its outcome in unsaved_, so a value that
 * failed to save still reads back. Key closes each registry handle on every return path.
 */
#include "platform/win32/registry_store.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/utf.h"

namespace lumivane::win32 {

namespace {

// Key owns a single HKEY and closes it on destruction. It cannot be copied, so no handle is closed
// twice, and out() lets the Reg*Ex calls fill it in.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::wstring RegistryStore::SectionPath(const std::string& section) const {
  // An empty section addresses values stored directly under root_.
  if (section.empty()) return root_;
  return root_ + L"\\" + Utf8ToWide(section);
}

std::string RegistryStore::Read(const std::string& section, const std::string& key,
                                const std::string& fallback) {
  if (auto unsaved = unsaved_.Get(section, key)) return *unsaved;
  Key k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, KEY_QUERY_VALUE, k.out()) !=
      ERROR_SUCCESS) {
    return fallback;
  }
  const std::wstring name = Utf8ToWide(key);
  // The value can change between the size query and the read (another program writing it):
  // try a few times, then give up on it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD type = 0;
    DWORD bytes = 0;
    LONG rc = RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, nullptr, &bytes);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return fallback;
    // The limit is (32768 + 1) * 2 = 65538 bytes, and anything larger is rejected before a buffer
    // is allocated.
    if (bytes > (kMaxValueChars + 1) * sizeof(wchar_t)) return fallback;
    // Room for a terminator the stored data may lack; odd byte counts lose their last byte.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD got = bytes;
    rc = RegQueryValueExW(k.get(), name.c_str(), nullptr, &type,
                          reinterpret_cast<BYTE*>(buffer.data()), &got);
    // ERROR_MORE_DATA means the value grew after the size query, so the loop asks for its size
    // again.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS || type != REG_SZ) return fallback;
    // A stored terminator counts in got: 12 bytes give 6 chars, and the NUL among them is cut off
    // next.
    const std::size_t chars = std::min<std::size_t>(got / sizeof(wchar_t), buffer.size() - 1);
    std::wstring_view text(buffer.data(), chars);
    if (const auto nul = text.find(L'\0'); nul != std::wstring_view::npos) text = text.substr(0, nul);
    return WideToUtf8(text);
  }
  return fallback;
}

void RegistryStore::Save(const std::string& section, const std::string& key, const std::string& value) {
  // LastSaveFailed reports only the outcome of the most recent Save.
  last_save_failed_ = !Store(section, key, value);
  unsaved_.Record(section, key, value, !last_save_failed_);
}

bool RegistryStore::Store(const std::string& section, const std::string& key, const std::string& value) {
  Key k;
  // RegCreateKeyExW opens the section key or creates it, so the first save to a new section
  // succeeds.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, k.out(), nullptr) != ERROR_SUCCESS) {
    return false;
  }
  std::wstring data = Utf8ToWide(value);
  // For example, 40000 chars are cut to 32768, or to 32767 when a surrogate pair would be split.
  if (data.size() > kMaxValueChars) {
    data.resize(kMaxValueChars);
    if (IS_HIGH_SURROGATE(data.back())) data.pop_back();  // keep the text well formed
  }
  const std::wstring name = Utf8ToWide(key);
  // The byte count includes the terminator: 5 chars are written as 12 bytes.
  return RegSetValueExW(k.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace lumivane::win32

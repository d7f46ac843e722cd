// The settings in the current user's registry: one key per section under
// HKEY_CURRENT_USER\Software\Lumivane, every value a REG_SZ string.
#pragma once

#include <string>

#include "settings/store.h"
#include "settings/unsaved_values.h"

namespace lumivane::win32 {

inline constexpr wchar_t kRegistryRoot[] = L"Software\\Lumivane";

class RegistryStore : public SettingsStore {
 public:
  // `root` is relative to HKEY_CURRENT_USER; tests pass a scratch key of their own.
  explicit RegistryStore(std::wstring root = kRegistryRoot) : root_(std::move(root)) {}

  // A value that is missing, is not REG_SZ (a DWORD, binary data, an expandable or multi-string)
  // or is longer than kMaxValueChars (plus its terminator) reads as `fallback`. A string ends at
  // its first NUL. Save cuts longer text to kMaxValueChars, so what it writes stays readable.
  // A value this store could not save reads as saved for as long as the store lives.
  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) override;
  // A key that refuses the write (access denied) leaves what it holds unchanged.
  void Save(const std::string& section, const std::string& key, const std::string& value) override;
  bool LastSaveFailed() const override { return last_save_failed_; }

  static constexpr std::size_t kMaxValueChars = 32 * 1024;

 private:
  std::wstring SectionPath(const std::string& section) const;
  bool Store(const std::string& section, const std::string& key, const std::string& value);
  std::wstring root_;
  bool last_save_failed_ = false;
  UnsavedValues unsaved_;
};

}  // namespace lumivane::win32

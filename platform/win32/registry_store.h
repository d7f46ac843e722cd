// The settings in the current user's registry: one key per section under
// HKEY_CURRENT_USER\Software\Lumivane, every value a REG_SZ string.
#pragma once

#include <string>

#include "settings/store.h"

namespace lumivane::win32 {

inline constexpr wchar_t kRegistryRoot[] = L"Software\\Lumivane";

class RegistryStore : public SettingsStore {
 public:
  // `root` is relative to HKEY_CURRENT_USER; tests pass a scratch key of their own.
  explicit RegistryStore(std::wstring root = kRegistryRoot) : root_(std::move(root)) {}

  // A value that is missing, is not REG_SZ (a DWORD, binary data, an expandable or multi-string)
  // or is longer than kMaxValueChars (plus its terminator) reads as `fallback`. A string ends at
  // its first NUL. Save cuts longer text to kMaxValueChars, so what it writes stays readable.
  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) override;
  void Save(const std::string& section, const std::string& key, const std::string& value) override;

  static constexpr std::size_t kMaxValueChars = 32 * 1024;

 private:
  std::wstring SectionPath(const std::string& section) const;
  std::wstring root_;
};

}  // namespace lumivane::win32

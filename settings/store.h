// The settings store: text values by section and key under the application "Lumivane".
#pragma once

#include <string>

namespace lumivane {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text, or `fallback` when the key is missing.
  virtual std::string Read(const std::string& section, const std::string& key,
                           const std::string& fallback) = 0;
  // Creates the section as needed and overwrites an existing value.
  virtual void Save(const std::string& section, const std::string& key, const std::string& value) = 0;
  // True when the last Save could not be stored (a read-only or full settings folder, a registry
  // key that refuses the write). A store that cannot fail keeps this answer.
  virtual bool LastSaveFailed() const { return false; }
};

}  // namespace lumivane

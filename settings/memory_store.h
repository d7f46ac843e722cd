// A settings store held in memory, with the order of every save kept for inspection.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/store.h"

namespace lumivane {

class MemoryStore : public SettingsStore {
 public:
  struct Write {
    std::string section;
    std::string key;
    std::string value;
    bool operator==(const Write&) const = default;
  };

  struct Lookup {
    std::string section;
    std::string key;
    std::string fallback;
    bool operator==(const Lookup&) const = default;
  };

  std::string Read(const std::string& section, const std::string& key, const std::string& fallback) override;
  void Save(const std::string& section, const std::string& key, const std::string& value) override;

  // The stored value, or empty when the key is missing (names are compared exactly).
  std::optional<std::string> Get(const std::string& section, const std::string& key) const;
  // Every save in order, including those that wrote an unchanged value.
  const std::vector<Write>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // Every read in order, with the fallback the reader passed.
  const std::vector<Lookup>& Lookups() const { return lookups_; }
  std::size_t Size() const { return values_.size(); }
  // Makes every following Save fail (nothing is stored, LastSaveFailed answers true), as a
  // read-only or full settings folder would.
  void SetSavesFail(bool fail) { saves_fail_ = fail; }
  bool LastSaveFailed() const override { return last_save_failed_; }

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
  std::vector<Write> log_;
  std::vector<Lookup> lookups_;
  bool saves_fail_ = false;
  bool last_save_failed_ = false;
};

}  // namespace lumivane

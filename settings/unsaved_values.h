// Values a store could not write, kept in memory for the rest of the run: a program whose
// settings cannot be saved still runs on what it meant to store (the first run's seeded values,
// the user's edits in the control box) while the file or key on disk stays as it was.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace lumivane {

class UnsavedValues {
 public:
  std::optional<std::string> Get(const std::string& section, const std::string& key) const {
    const auto it = values_.find({section, key});
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  // `saved` false keeps the value; true forgets it, as the store now holds it.
  void Record(const std::string& section, const std::string& key, const std::string& value, bool saved) {
    if (saved) {
      values_.erase({section, key});
    } else {
      values_[{section, key}] = value;
    }
  }

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

}  // namespace lumivane

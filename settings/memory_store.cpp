/*
 * Keeps settings in a map keyed by the exact section and key. Every read and every successful save
 * is recorded in order for tests to inspect, and a switch makes saves fail without changing
 * anything.
 */
#include "settings/memory_store.h"

namespace lumivane {

std::string MemoryStore::Read(const std::string& section, const std::string& key, const std::string& fallback) {
  // Recorded whether or not the key exists.
  lookups_.push_back({section, key, fallback});
  auto value = Get(section, key);
  return value ? *value : fallback;
}

void MemoryStore::Save(const std::string& section, const std::string& key, const std::string& value) {
  last_save_failed_ = saves_fail_;
  if (saves_fail_) return;
  values_[{section, key}] = value;
  log_.push_back({section, key, value});
}

std::optional<std::string> MemoryStore::Get(const std::string& section, const std::string& key) const {
  auto it = values_.find({section, key});
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace lumivane

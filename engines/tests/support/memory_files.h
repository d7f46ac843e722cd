// Files from memory for the engines' tests and benchmarks: whatever was put into `files`, every
// read counted per path, and nothing for a path that was never added.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engines/bmp.h"
#include "engines/image.h"
#include "engines/services.h"

namespace lumivane::test_support {

struct MemoryFiles : FileSource {
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::map<std::string, int> reads;

  void Add(const std::string& path, std::vector<std::uint8_t> bytes) { files[path] = std::move(bytes); }
  // The picture as a 24-bit BMP file.
  void Add(const std::string& path, const Image& image) { files[path] = EncodeBmp24(image); }

  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) override {
    ++reads[path];
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace lumivane::test_support

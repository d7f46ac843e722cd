// Every picture and sound the show loads, made from scratch by our own code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumivane::assets {

struct AssetFile {
  std::string name;  // file name inside the asset folder, letter case as the show asks for it
  std::vector<std::uint8_t> bytes;
};

// Renders everything in memory; the same bytes on every run.
std::vector<AssetFile> GenerateAssets();

// Writes every file into `folder` (created if missing). Returns an empty text on success,
// otherwise what went wrong.
std::string WriteAssets(const std::filesystem::path& folder);

}  // namespace lumivane::assets

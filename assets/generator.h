// Every picture and sound the show loads, made from scratch by our own code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumivane::assets {

struct AssetFile {
  // file name inside the asset folder, letter case as the show asks for it; the sharper sets
  // for large screens have theirs in a subfolder ("2x/bg.bmp")
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// The scales the pictures are drawn at: the root holds 1x, and folder ScaledFolder(k) holds every
// bitmap but the preview again, k times as large and drawn at that resolution.
constexpr int kDeviceScales[] = {1, 2, 3};
std::string ScaledFolder(int scale);

// Renders everything in memory; the same bytes on every run.
std::vector<AssetFile> GenerateAssets();

// Writes every file into `folder` (created if missing). Returns an empty text on success,
// otherwise what went wrong.
std::string WriteAssets(const std::filesystem::path& folder);

}  // namespace lumivane::assets

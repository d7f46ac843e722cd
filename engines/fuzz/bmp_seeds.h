// Both BMP fuzz targets start from one small file of every variant the decoder supports, written
// into the corpus folder (the first plain argument) when that folder is empty or missing.
#pragma once

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engines/tests/support/bmp_samples.h"

namespace lumivane::fuzz {

inline void SeedBmpCorpus(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    const std::filesystem::path dir = argv[i];
    std::error_code ec;
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_empty(dir, ec)) return;
    std::filesystem::create_directories(dir, ec);
    for (const auto& sample : bmp_samples::DecodeCases()) {
      const auto bytes = bmp_samples::Build(sample.layout);
      std::ofstream out(dir / (sample.name + ".bmp"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return;
  }
}

}  // namespace lumivane::fuzz

// A dependency-free PNG writer for saved frames: stored (uncompressed) deflate blocks, so it
// builds everywhere without zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engines/image.h"

namespace lumivane {

// An 8-bit RGB PNG of the image; empty for an empty image.
std::vector<std::uint8_t> EncodePng(const Image& image);

// The checksums the writer uses, exposed for tests and other writers.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t Adler32(const std::uint8_t* data, std::size_t size, std::uint32_t adler = 1);

}  // namespace lumivane

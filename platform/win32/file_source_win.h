// Reads files by UTF-8 path through the wide C runtime, so any file name works.
#pragma once

#include <cstddef>

#include "engines/services.h"

namespace lumivane::win32 {

class WinFileSource : public FileSource {
 public:
  // Files larger than `limit` bytes read as nothing: no asset is that big, and an unbounded
  // read of a wrong path (a device, a huge file) must not take the show down.
  explicit WinFileSource(std::size_t limit = std::size_t{256} << 20) : limit_(limit) {}
  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) override;
  bool Exists(const std::string& path) override;
  std::optional<std::vector<std::uint8_t>> ReadStart(const std::string& path, std::size_t most,
                                                     std::uint64_t& size) override;

 private:
  std::size_t limit_;
};

}  // namespace lumivane::win32

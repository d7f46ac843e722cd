#include "engines/services.h"

#include <cstdio>
#include <memory>

namespace lumivane {
namespace {

// Larger than any picture or sound the engines accept; a bigger file is treated as unreadable
// rather than exhausting memory.
constexpr std::size_t kMaxFileBytes = std::size_t(512) * 1024 * 1024;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> StdFileSource::ReadAll(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[64 * 1024];
  while (true) {
    std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    if (n > 0) {
      if (bytes.size() + n > kMaxFileBytes) return std::nullopt;
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (n < sizeof chunk) break;
  }
  // A directory opens on some systems and then fails to read.
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

bool StdFileSource::Exists(const std::string& path) {
  if (path.empty()) return false;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  // a directory may open; reading tells it from a file
  if (!file) return false;
  std::uint8_t byte;
  return std::fread(&byte, 1, 1, file.get()) == 1 || !std::ferror(file.get());
}

}  // namespace lumivane

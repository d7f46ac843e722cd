#include "engines/services.h"

#include <algorithm>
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
  // Room for the whole file at once where its size can be told: a picture of several megabytes
  // is then not copied from one growing buffer to the next.
  if (std::fseek(file.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(file.get());
    if (size > 0 && std::size_t(size) <= kMaxFileBytes) bytes.reserve(std::size_t(size));
    std::rewind(file.get());
  }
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

std::optional<std::vector<std::uint8_t>> StdFileSource::ReadStart(const std::string& path, std::size_t most,
                                                                  std::uint64_t& size) {
  if (path.empty()) return std::nullopt;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return std::nullopt;
  const long end = std::ftell(file.get());
  if (end < 0 || std::size_t(end) > kMaxFileBytes) return std::nullopt;
  std::rewind(file.get());
  std::vector<std::uint8_t> bytes(std::min(most, std::size_t(end)));
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return std::nullopt;
  size = std::uint64_t(end);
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

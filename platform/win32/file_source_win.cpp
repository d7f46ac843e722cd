#include "platform/win32/file_source_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/win32/utf.h"

namespace lumivane::win32 {

std::optional<std::vector<std::uint8_t>> WinFileSource::ReadAll(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const std::wstring wide = Utf8ToWide(path);
  std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(wide.c_str(), L"rb"), &std::fclose);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  // Room for the whole file at once where its size can be told: a picture of several megabytes
  // is then not copied from one growing buffer to the next.
  if (_fseeki64(file.get(), 0, SEEK_END) == 0) {
    const long long size = _ftelli64(file.get());
    if (size > 0 && static_cast<unsigned long long>(size) <= limit_) bytes.reserve(static_cast<std::size_t>(size));
    std::rewind(file.get());
  }
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    if (got > 0) {
      if (bytes.size() + got > limit_) return std::nullopt;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

std::optional<std::vector<std::uint8_t>> WinFileSource::ReadStart(const std::string& path, std::size_t most,
                                                                  std::uint64_t& size) {
  if (path.empty()) return std::nullopt;
  const std::wstring wide = Utf8ToWide(path);
  std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(wide.c_str(), L"rb"), &std::fclose);
  if (!file || _fseeki64(file.get(), 0, SEEK_END) != 0) return std::nullopt;
  const long long end = _ftelli64(file.get());
  if (end < 0 || static_cast<unsigned long long>(end) > limit_) return std::nullopt;
  std::rewind(file.get());
  std::vector<std::uint8_t> bytes(std::min(most, static_cast<std::size_t>(end)));
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return std::nullopt;
  size = static_cast<std::uint64_t>(end);
  return bytes;
}

bool WinFileSource::Exists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace lumivane::win32

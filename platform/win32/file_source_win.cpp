#include "platform/win32/file_source_win.h"

#include <windows.h>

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

bool WinFileSource::Exists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace lumivane::win32

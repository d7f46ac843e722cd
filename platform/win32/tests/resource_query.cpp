// Reads the resources of a built saver for the end-to-end test: the description string (id 1),
// the preview bitmap, the icon, the version and the application manifest's DPI settings.
// Usage: lumivane_resource_query <lumivane.scr>
// Prints "description <text>", "preview <w>x<h>x<bits>", "icon <yes|no>", "version <a.b.c>",
// "manifest <yes|no>", "dpiAware <text>", "dpiAwareness <text>" and "common controls <version|none>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The text of the first <element ...>text</element> in `xml`; empty when there is none.
std::string ElementText(const std::string& xml, const std::string& element) {
  const std::size_t open = xml.find("<" + element);
  if (open == std::string::npos) return {};
  const std::size_t start = xml.find('>', open);
  const std::size_t end = xml.find("</" + element, start);
  if (start == std::string::npos || end == std::string::npos) return {};
  std::string text = xml.substr(start + 1, end - start - 1);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    std::printf("cannot load %ls\n", argv[1]);
    return 1;
  }
  wchar_t text[256] = {};
  LoadStringW(module, 1, text, 256);
  char utf8[1024] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  std::printf("description %s\n", utf8);

  // The bitmap resource holds the BITMAPINFOHEADER directly.
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(2))) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
    if (header) std::printf("preview %ldx%ldx%d\n", header->biWidth, std::labs(header->biHeight), header->biBitCount);
  } else {
    std::printf("preview none\n");
  }
  std::printf("icon %s\n", FindResourceW(module, MAKEINTRESOURCEW(100), MAKEINTRESOURCEW(14)) ? "yes" : "no");

  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16))) {
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    const DWORD size = SizeofResource(module, found);
    // VS_FIXEDFILEINFO starts with its signature 0xFEEF04BD somewhere after the key.
    for (DWORD i = 0; data && i + sizeof(VS_FIXEDFILEINFO) <= size; i += 4) {
      const auto* info = reinterpret_cast<const VS_FIXEDFILEINFO*>(data + i);
      if (info->dwSignature == 0xFEEF04BD) {
        std::printf("version %u.%u.%u\n", (unsigned)HIWORD(info->dwFileVersionMS), (unsigned)LOWORD(info->dwFileVersionMS),
                    (unsigned)HIWORD(info->dwFileVersionLS));
        break;
      }
    }
  }

  // RT_MANIFEST (24), the process manifest's id 1.
  std::string manifest;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    if (data) manifest.assign(data, SizeofResource(module, found));
  }
  std::printf("manifest %s\n", manifest.empty() ? "no" : "yes");
  std::printf("dpiAware %s\n", ElementText(manifest, "dpiAware").c_str());
  std::printf("dpiAwareness %s\n", ElementText(manifest, "dpiAwareness").c_str());
  const std::size_t controls = manifest.find("Microsoft.Windows.Common-Controls");
  std::string controls_version = "none";
  if (controls != std::string::npos) {
    const std::size_t v = manifest.find("version=\"", controls);
    if (v != std::string::npos) controls_version = manifest.substr(v + 9, manifest.find('"', v + 9) - v - 9);
  }
  std::printf("common controls %s\n", controls_version.c_str());
  FreeLibrary(module);
  return 0;
}

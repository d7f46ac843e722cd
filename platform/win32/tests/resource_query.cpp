// Reads the resources of a built saver for the end-to-end test: the description string (id 1),
// the preview bitmap, the icon and the version. Usage: lumivane_resource_query <lumivane.scr>
// Prints "description <text>", "preview <w>x<h>x<bits>", "icon <yes|no>", "version <a.b.c>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
  FreeLibrary(module);
  return 0;
}

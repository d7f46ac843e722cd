// lumivane-assets <folder>: writes the show's bitmaps and waves into the folder.
#include <cstdio>

#include "assets/generator.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lumivane-assets <output folder>\n");
    return 2;
  }
  const std::string error = lumivane::assets::WriteAssets(argv[1]);
  if (!error.empty()) {
    std::fprintf(stderr, "lumivane-assets: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

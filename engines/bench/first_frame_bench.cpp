// What stands between a large screen's start and its first picture, beside the program's own
// start: the scenery (the biggest picture the show draws) decoded from its 2x twin and scaled to a
// 1920 x 1080 screen, as the first frame's pictures are made ahead of it. The scenery is made here
// like the generated one: black sky (light that adds nothing), a lit town below.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engines/bitmap_cache.h"
#include "engines/bmp.h"
#include "engines/picture.h"
#include "engines/tests/support/memory_files.h"

namespace lumivane {
namespace {

// 2x scenery: 1600 x 800, the upper part black sky with a few stars, the lower a town.
std::vector<std::uint8_t> SceneryFile() {
  std::mt19937 rng(11);
  Image img(1600, 800, 0);
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 1600; ++x) {
      if (y < 300) {
        if (rng() % 500 == 0) img.at(x, y) = 0xC0C0D0;
      } else {
        img.at(x, y) = 0x101828 + std::uint32_t(y / 50) * 0x020202 + (rng() % 7 == 0 ? 0x807020 : 0);
      }
    }
  }
  return EncodeBmp24(img);
}

void BM_DecodeScenery(benchmark::State& state) {
  test_support::MemoryFiles files;
  files.Add("bg.bmp", SceneryFile());
  for (auto _ : state) {
    Picture picture;
    DecodeFile(files, "bg.bmp", kKeyBlack, picture);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
}
BENCHMARK(BM_DecodeScenery)->Unit(benchmark::kMillisecond);

// The 2x scenery scaled 0.9 times, as a 1920 x 1080 screen draws it.
void BM_ScaleSceneryTo1080(benchmark::State& state) {
  test_support::MemoryFiles files;
  files.Add("bg.bmp", SceneryFile());
  Picture picture;
  DecodeFile(files, "bg.bmp", kKeyBlack, picture);
  for (auto _ : state) {
    Picture scaled = Scale(picture, 1440, 720);
    benchmark::DoNotOptimize(scaled.pixels.data());
  }
}
BENCHMARK(BM_ScaleSceneryTo1080)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumivane

BENCHMARK_MAIN();

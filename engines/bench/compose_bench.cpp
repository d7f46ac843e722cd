// The busiest frame the show composes, beside one plain copy of the whole back buffer: the frame
// should cost no more than a few such copies, at the show's own size and at a large screen's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engines/bmp.h"
#include "engines/software_display.h"
#include "engines/text_freetype.h"
#include "engines/tests/support/memory_files.h"

namespace lumivane {
namespace {

struct StillClock : Clock {
  std::uint32_t now = 0;
  std::uint32_t NowMs() override { return now; }
};

using test_support::MemoryFiles;

struct DiscardPresenter : Presenter {
  std::uint32_t seen = 0;
  void Present(const Image& picture, const std::vector<PixelRect>& /*changed*/) override { seen += picture.pixels[0]; }
};

// Sky transparent (black), a lit town with dark windows below.
Image Background(std::mt19937& rng) {
  Image img(800, 400, 0);
  for (int y = 150; y < 400; ++y)
    for (int x = 0; x < 800; ++x) img.at(x, y) = (rng() % 9 == 0) ? 0 : 0x203040 + std::uint32_t(y / 40) * 0x010101;
  return img;
}

// A burst frame: light on black, rays of sparkle, about a third of it bright, in a dim glow
// that lights every pixel of its disc (so its spans run across the whole disc).
Image Burst(std::mt19937& rng, int size) {
  Image img(size, size, 0);
  const double c = size / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x - c, y - c) / (c - 1);
      if (d < 1) img.at(x, y) = 0x010101u * std::uint32_t(1 + 12 * (1 - d));
    }
  for (int ray = 0; ray < 90; ++ray) {
    const double angle = ray * 6.2831853 / 90;
    const std::uint32_t colour = 0x400000u * (1 + rng() % 3) + 0x004000u * (1 + rng() % 3) + 0x40u * (1 + rng() % 3);
    for (double r = 4; r < c - 1; r += 0.7) {
      const int x = int(c + r * std::cos(angle)), y = int(c + r * std::sin(angle));
      for (int d = 0; d < 3; ++d) {
        if (x + d < size) img.at(x + d, y) = colour;
      }
    }
  }
  return img;
}

Image Solid(int w, int h, std::uint32_t colour, std::uint32_t corner) {
  Image img(w, h, colour);
  for (int y = 0; y < h / 5; ++y)
    for (int x = 0; x < w / 5; ++x) img.at(x, y) = corner;  // keyed by its top-left colour
  return img;
}

// Drawn sizes of the bursts held at their caps.
constexpr int kBurstCaps[18][2] = {{150, 151}, {175, 157}, {135, 130}, {150, 120}, {175, 136}, {175, 154},
                                   {115, 142}, {119, 200}, {147, 175}, {169, 169}, {188, 188}, {177, 177},
                                   {220, 220}, {198, 198}, {200, 200}, {182, 182}, {138, 138}, {205, 205}};
// Growth per frame (width, height) of each burst.
constexpr int kBurstGrowth[18][2] = {{30, 30}, {35, 31}, {27, 26}, {30, 24}, {35, 27}, {35, 30}, {28, 23}, {40, 23}, {34, 28},
                                     {34, 34}, {37, 37}, {35, 35}, {44, 44}, {39, 39}, {40, 40}, {36, 36}, {27, 27}, {40, 40}};
constexpr int kBurstCentres[18][2] = {{10, 130},  {500, 90},  {275, 200}, {550, 100}, {60, 140},  {300, 165},
                                      {580, 145}, {380, 120}, {610, 180}, {100, 110}, {450, 100}, {30, 100},
                                      {720, 140}, {210, 110}, {520, 170}, {75, 95},   {350, 110}, {165, 90}};

class Scene {
 public:
  explicit Scene(int output_width = 800, int output_height = 600) : display_(clock_, files_, presenter_, &text_) {
    std::mt19937 rng(7);
    display_.OpenDisplay(800, 600, 16, "");
    display_.SetOutputSize(output_width, output_height);
    files_.files["bg.bmp"] = EncodeBmp24(Background(rng));
    background_ = display_.CreateSprite();
    display_.LoadFrame(background_, 1, "bg.bmp", kKeyBlack);
    display_.SetY(background_, 200);
    for (int i = 0; i < 18; ++i) {
      const std::string name = "burst" + std::to_string(i) + ".bmp";
      files_.files[name] = EncodeBmp24(Burst(rng, 220));
      SpriteId id = display_.CreateSprite();
      display_.LoadFrame(id, 1, name, kKeyTopLeft);
      bursts_.push_back(id);
    }
    for (int i = 0; i < 3; ++i) {
      files_.files["spark" + std::to_string(i)] = EncodeBmp24(Solid(3, 6, 0xFFD080 - 0x101000u * std::uint32_t(i), 0));
    }
    for (int i = 0; i < 189; ++i) {
      SpriteId id = display_.CreateSprite();
      display_.LoadFrame(id, 1, "spark" + std::to_string(i % 3), kKeyBlack);
      display_.SetX(id, 40 + (i / 21) * 85 + int(rng() % 3));
      display_.SetY(id, 130 + int(rng() % 270));
      sparks_.push_back(id);
    }
    // the flags are keyed cut-outs (their corner is not black), the sign is light
    files_.files["flag"] = EncodeBmp24(Solid(78, 75, 0xC02020, 0xFF00FF));
    files_.files["logo"] = EncodeBmp24(Solid(180, 100, 0x30A0E0, 0x000000));
    flags_[0] = display_.CreateSprite();
    flags_[1] = display_.CreateSprite();
    logo_ = display_.CreateSprite();
    display_.LoadFrame(flags_[0], 1, "flag", kKeyTopLeft);
    display_.LoadFrame(flags_[1], 1, "flag", kKeyTopLeft);
    display_.LoadFrame(logo_, 1, "logo", kKeyTopLeft);
    display_.SetX(flags_[0], 2), display_.SetY(flags_[0], 525);
    display_.SetX(flags_[1], 720), display_.SetY(flags_[1], 525);
    display_.SetX(logo_, 310), display_.SetY(logo_, 500);
    SetBurstSizes(0);
  }

  // Each burst at its cap less `shrink`, centred as the show centres it.
  void SetBurstSizes(int shrink) {
    for (int i = 0; i < 18; ++i) {
      const int w = kBurstCaps[i][0] - shrink, h = kBurstCaps[i][1] - shrink;
      display_.SetWidth(bursts_[i], w);
      display_.SetHeight(bursts_[i], h);
      display_.SetX(bursts_[i], kBurstCentres[i][0] - w / 2);
      display_.SetY(bursts_[i], kBurstCentres[i][1] - h / 2);
    }
  }

  // Each burst `frame` frames into its growth from a small size to its cap, phases staggered so
  // that every burst takes a new size every frame, as when all of them have just begun. With
  // `vary_start` each growth starts from another size, so no size comes round again soon enough
  // to be found in a cache; without it every burst repeats the same sizes, as in the show.
  void SetGrowth(int frame, bool vary_start) {
    for (int i = 0; i < 18; ++i) {
      const int steps = (kBurstCaps[i][0] - 6 + kBurstGrowth[i][0] - 1) / kBurstGrowth[i][0] + 1;
      const int k = (frame + i) % steps;
      const int start = vary_start ? 1 + (frame + i) / steps % 16 : 6;
      const int w = std::min(kBurstCaps[i][0], start + k * kBurstGrowth[i][0]);
      const int h = std::min(kBurstCaps[i][1], start + k * kBurstGrowth[i][1]);
      display_.SetWidth(bursts_[i], w);
      display_.SetHeight(bursts_[i], h);
      display_.SetX(bursts_[i], kBurstCentres[i][0] - w / 2);
      display_.SetY(bursts_[i], kBurstCentres[i][1] - h / 2);
    }
  }

  // The first burst at its cap less `shrink` pixels.
  void SetOneBurst(int shrink) {
    const int w = kBurstCaps[0][0] - shrink, h = kBurstCaps[0][1] - shrink;
    display_.SetWidth(bursts_[0], w);
    display_.SetHeight(bursts_[0], h);
    display_.SetX(bursts_[0], kBurstCentres[0][0] - w / 2);
    display_.SetY(bursts_[0], kBurstCentres[0][1] - h / 2);
  }

  void Frame() {
    display_.Fill(0);
    display_.Draw(background_);
    for (SpriteId id : sparks_) display_.Draw(id);
    for (SpriteId id : bursts_) display_.Draw(id);
    display_.Draw(flags_[0]);
    display_.Draw(flags_[1]);
    display_.Draw(logo_);
    display_.SelectFont("Arial", 16, 1, false, false, false);
    display_.DrawString("10:45:12 PM", 500, 570, MakeRgb(255, 255, 0));
    display_.SelectFont("Arial", 20, 1, false, false, false);
    display_.DrawString("Happy New Year from all of us!", 0, 0, MakeRgb(255, 255, 255));
    display_.Flip();
  }

  const SoftwareDisplay& display() const { return display_; }
  SoftwareDisplay& display() { return display_; }

 private:
  StillClock clock_;
  MemoryFiles files_;
  DiscardPresenter presenter_;
  FreeTypeText text_;
  SoftwareDisplay display_;
  SpriteId background_ = 0;
  SpriteId logo_ = 0;
  SpriteId flags_[2] = {0, 0};
  std::vector<SpriteId> bursts_;
  std::vector<SpriteId> sparks_;
};

// Arguments: the output's width and height.
void BM_PlainCopy(benchmark::State& state) {
  const std::size_t pixels = std::size_t(state.range(0)) * std::size_t(state.range(1));
  std::vector<std::uint32_t> from(pixels, 0x123456), to(pixels);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(to.size() * sizeof(std::uint32_t)));
}
BENCHMARK(BM_PlainCopy)->Args({800, 600})->Args({2560, 1440});

// Bursts held at their caps: every scaled picture comes from the cache. The display would skip
// a frame identical to the last one, so each is marked as needing a full compose.
void BM_BusyFrame(benchmark::State& state) {
  Scene scene(int(state.range(0)), int(state.range(1)));
  scene.Frame();
  for (auto _ : state) {
    scene.display().Invalidate();
    scene.Frame();
  }
  state.counters["scales"] = double(scene.display().stats().scales);
}
BENCHMARK(BM_BusyFrame)->Args({800, 600})->Args({2560, 1440});

// The busy frame with one burst a step larger and the clock's text changed, as most frames of
// the show are: only the changed rectangles are composed.
void BM_OneBurstChangedFrame(benchmark::State& state) {
  Scene scene(int(state.range(0)), int(state.range(1)));
  scene.Frame();
  int step = 0;
  for (auto _ : state) {
    scene.SetOneBurst(step++ % 2);
    scene.Frame();
  }
  state.counters["partial"] = double(scene.display().stats().frames_partial);
}
BENCHMARK(BM_OneBurstChangedFrame)->Args({800, 600})->Args({2560, 1440});

// The same busy frame when nothing changed since the last one: recorded, compared, not composed.
void BM_UnchangedFrame(benchmark::State& state) {
  Scene scene;
  scene.Frame();
  for (auto _ : state) scene.Frame();
  state.counters["unchanged"] = double(scene.display().stats().frames_unchanged);
}
BENCHMARK(BM_UnchangedFrame);

// Bursts near their caps changing size: all 18 are scaled afresh every frame from 220 x 220.
void BM_GrowingFrame(benchmark::State& state) {
  Scene scene;
  int shrink = 0;
  for (auto _ : state) {
    shrink = (shrink + 1) % 40;
    scene.SetBurstSizes(shrink);
    scene.Frame();
  }
  state.counters["scales"] = benchmark::Counter(double(scene.display().stats().scales), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GrowingFrame);

// Bursts growing as the show grows them, by 23 to 44 pixels a frame up to their caps, each from
// another start so that all 18 are scaled afresh every frame, most of them far below their
// bitmap's size: the cost of a burst's first growth.
void BM_BurstGrowthFrame(benchmark::State& state) {
  Scene scene;
  int frame = 0;
  for (auto _ : state) {
    scene.SetGrowth(frame++, true);
    scene.Frame();
  }
  state.counters["scales"] = benchmark::Counter(double(scene.display().stats().scales), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BurstGrowthFrame);

// The same growth repeated with the same sizes, as every later burst of a sprite grows.
void BM_BurstRegrowthFrame(benchmark::State& state) {
  Scene scene;
  int frame = 0;
  for (auto _ : state) {
    scene.SetGrowth(frame++, false);
    scene.Frame();
  }
  state.counters["scales"] = benchmark::Counter(double(scene.display().stats().scales), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BurstRegrowthFrame);

}  // namespace
}  // namespace lumivane

BENCHMARK_MAIN();

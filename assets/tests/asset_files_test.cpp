// The generated folder against the list of files the show loads, read back with the
// engines' own decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "assets/generator.h"
#include "engines/bmp.h"
#include "engines/wav.h"

namespace lumivane::assets {
namespace {

namespace fs = std::filesystem;

enum class Kind { Background, Burst, Spark, Flag, Banner, Preview, Wave };

struct Expected {
  Kind kind;
  int width = 0, height = 0;  // exact size for bursts, background and preview; a bound otherwise
};

// The bursts as the show loads and sizes them: file number, frames, drawn width x height.
struct BurstRow {
  int number, frames, width, height;
};
constexpr BurstRow kBursts[] = {
    {1, 6, 205, 205},  {2, 5, 175, 157},  {3, 5, 150, 151},  {4, 5, 135, 130},  {5, 5, 150, 120},
    {6, 4, 175, 136},  {7, 4, 175, 154},  {8, 4, 115, 142},  {9, 4, 119, 200},  {10, 4, 147, 175},
    {11, 4, 169, 169}, {12, 4, 188, 188}, {13, 4, 177, 177}, {14, 4, 220, 220}, {15, 4, 198, 198},
    {16, 4, 200, 200}, {17, 4, 182, 182}, {18, 4, 138, 138},
};

std::string Name(const char* pattern, int n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, n);
  return buf;
}

std::map<std::string, Expected> Catalogue() {
  std::map<std::string, Expected> files;
  files["bg.bmp"] = {Kind::Background, 800, 400};
  for (const BurstRow& b : kBursts) {
    files[Name("LV%02d.BMP", b.number)] = {Kind::Burst, b.width, b.height};
    for (int f = 2; f <= b.frames; ++f)
      files[Name("LV%02d", b.number) + char('a' + f - 1) + ".BMP"] = {Kind::Burst, b.width, b.height};
  }
  for (int i = 1; i <= 3; ++i) files[Name("%02dtrailer.bmp", i)] = {Kind::Spark, 6, 6};
  for (int i = 1; i <= 10; ++i) files[Name("wavyflag%02d.BMP", i)] = {Kind::Flag, 78, 75};
  for (int i = 1; i <= 8; ++i) files[Name("Sarvel%02d.BMP", i)] = {Kind::Banner, 180, 100};
  files["preview.bmp"] = {Kind::Preview, 153, 115};
  for (const char* w : {"shoot01.wav", "shoot02.wav", "pop1.wav", "pop2.wav"}) files[w] = {Kind::Wave};
  return files;
}

std::vector<std::uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + i);
  return v;
}

int MaxChannel(std::uint32_t p) { return std::max({int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)}); }

class AssetFolder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("lumivane-assets-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&root_)));
    fs::remove_all(root_);
    error_ = WriteAssets(root_ / "a");
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  static fs::path Folder() { return root_ / "a"; }
  static Image Picture(const std::string& name) {
    auto image = DecodeBmp(ReadAll(Folder() / name));
    EXPECT_TRUE(image.has_value()) << name;
    return image.value_or(Image());
  }

  static inline fs::path root_;
  static inline std::string error_;
};

TEST_F(AssetFolder, HoldsExactlyTheCatalogueFiles) {
  ASSERT_EQ(error_, "");
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(Folder())) written.insert(entry.path().filename().string());
  std::set<std::string> expected;
  for (const auto& [name, e] : Catalogue()) expected.insert(name);
  EXPECT_EQ(written, expected);
}

TEST_F(AssetFolder, EveryBitmapDecodesAtItsSize) {
  for (const auto& [name, e] : Catalogue()) {
    if (e.kind == Kind::Wave) continue;
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> bytes = ReadAll(Folder() / name);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_GT(std::int32_t(Le(bytes, 22, 4)), 0) << "rows must run bottom-up";
    EXPECT_EQ(Le(bytes, 30, 4), 0u) << "uncompressed";
    EXPECT_EQ(Le(bytes, 28, 2), e.kind == Kind::Preview ? 8u : 24u);
    if (e.kind == Kind::Preview) {
      EXPECT_EQ(Le(bytes, 46, 4), 256u);
    }

    const Image image = Picture(name);
    switch (e.kind) {
      case Kind::Background:
      case Kind::Burst:
      case Kind::Preview:
        EXPECT_EQ(image.width, e.width);
        EXPECT_EQ(image.height, e.height);
        break;
      case Kind::Spark:
        EXPECT_GE(image.width, 3);
        EXPECT_GE(image.height, 3);
        [[fallthrough]];
      case Kind::Flag:
      case Kind::Banner:
        EXPECT_LE(image.width, e.width);
        EXPECT_LE(image.height, e.height);
        break;
      case Kind::Wave:
        break;
    }
  }
}

// Bursts, flags and the sign are cut out by their top-left colour, which must be black
// like the sky; sparks are cut out by pure black. Either way no near-black pixel may be
// left around the art as a rim.
TEST_F(AssetFolder, KeyedArtSitsOnPureBlackWithoutDarkRim) {
  for (const auto& [name, e] : Catalogue()) {
    if (e.kind != Kind::Burst && e.kind != Kind::Spark && e.kind != Kind::Flag && e.kind != Kind::Banner) continue;
    SCOPED_TRACE(name);
    const Image image = Picture(name);
    ASSERT_FALSE(image.empty());
    if (e.kind != Kind::Spark) {
      EXPECT_EQ(image.at(0, 0), 0u);
    }
    int rim = 0;
    for (std::uint32_t p : image.pixels)
      if (p != 0 && MaxChannel(p) < 20) ++rim;
    EXPECT_EQ(rim, 0);
  }
}

TEST_F(AssetFolder, BurstFramesAreLitAndEachDiffersFromTheLast) {
  for (const BurstRow& b : kBursts) {
    SCOPED_TRACE(b.number);
    long long previous_light = -1;
    Image previous;
    for (int f = 1; f <= b.frames; ++f) {
      const std::string name = f == 1 ? Name("LV%02d.BMP", b.number) : Name("LV%02d", b.number) + char('a' + f - 1) + ".BMP";
      const Image image = Picture(name);
      long long light = 0;
      for (std::uint32_t p : image.pixels) light += MaxChannel(p);
      EXPECT_GT(light, 0) << name;
      if (f == 1) {
        // The full flower must fill its box, not sit as a speck in the middle of it.
        int lit_left = image.width, lit_right = -1;
        for (int y = 0; y < image.height; ++y)
          for (int x = 0; x < image.width; ++x)
            if (MaxChannel(image.at(x, y)) >= 60) {
              lit_left = std::min(lit_left, x);
              lit_right = std::max(lit_right, x);
            }
        EXPECT_GT(lit_right - lit_left, image.width * 6 / 10) << name;
      } else {
        EXPECT_NE(image.pixels, previous.pixels) << name;
        EXPECT_LT(light, previous_light) << name << " should be dimmer than the frame before";
      }
      previous = image;
      previous_light = light;
    }
  }
}

TEST_F(AssetFolder, BackgroundMeetsTheBlackSkyWithoutSeam) {
  const Image bg = Picture("bg.bmp");
  ASSERT_EQ(bg.width, 800);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < bg.width; ++x) ASSERT_EQ(bg.at(x, y), 0u) << x << "," << y;
  // Something is there lower down, and it stays dark enough for the bursts to stand out.
  long long sum = 0;
  int lit = 0;
  for (std::uint32_t p : bg.pixels) {
    sum += MaxChannel(p);
    lit += MaxChannel(p) > 0;
  }
  EXPECT_GT(lit, bg.width * bg.height / 2);
  EXPECT_LT(sum / (long long)bg.pixels.size(), 40);
}

double FrameDistance(const Image& a, const Image& b) {
  double d = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) d += std::abs(MaxChannel(a.pixels[i]) - MaxChannel(b.pixels[i]));
  return d;
}

// The flag and the sign loop: the step from the last frame back to the first must look like
// any other step, not a jump.
TEST_F(AssetFolder, AnimationsLoopWithoutAJump) {
  struct Loop {
    const char* pattern;
    int frames;
  };
  for (const Loop& loop : {Loop{"wavyflag%02d.BMP", 10}, Loop{"Sarvel%02d.BMP", 8}}) {
    SCOPED_TRACE(loop.pattern);
    std::vector<Image> frames;
    for (int f = 1; f <= loop.frames; ++f) frames.push_back(Picture(Name(loop.pattern, f)));
    for (const Image& f : frames) ASSERT_EQ(f.pixels.size(), frames[0].pixels.size());
    double largest_step = 0;
    for (int f = 1; f < loop.frames; ++f) {
      const double step = FrameDistance(frames[f - 1], frames[f]);
      EXPECT_GT(step, 0) << "frame " << f + 1 << " repeats frame " << f;
      largest_step = std::max(largest_step, step);
    }
    EXPECT_LE(FrameDistance(frames.back(), frames.front()), largest_step * 1.25);
  }
}

TEST_F(AssetFolder, WavesAreCleanSixteenBitEffects) {
  struct Wave {
    const char* name;
    double min_seconds, max_seconds;
  };
  const Wave waves[] = {{"shoot01.wav", 0.7, 1.5}, {"shoot02.wav", 0.7, 1.5}, {"pop1.wav", 1.0, 2.2}, {"pop2.wav", 1.0, 2.2}};
  std::vector<std::vector<float>> all;
  for (const Wave& w : waves) {
    SCOPED_TRACE(w.name);
    const std::vector<std::uint8_t> bytes = ReadAll(Folder() / w.name);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(Le(bytes, 20, 2), 1u) << "PCM";
    EXPECT_EQ(Le(bytes, 34, 2), 16u);
    const auto pcm = DecodeWav(bytes);
    ASSERT_TRUE(pcm.has_value());
    EXPECT_EQ(pcm->sample_rate, 44100);
    const double seconds = double(pcm->frames()) / pcm->sample_rate;
    EXPECT_GE(seconds, w.min_seconds);
    EXPECT_LE(seconds, w.max_seconds);
    float peak = 0;
    for (float s : pcm->samples) peak = std::max(peak, std::abs(s));
    EXPECT_LT(peak, 0.891f) << "peak must stay below -1 dBFS";
    EXPECT_GT(peak, 0.25f) << "and the effect must be audible";
    // No click at either end: the first and last millisecond are nearly silent at their edges.
    const std::size_t ms = std::size_t(pcm->sample_rate / 1000) * std::size_t(pcm->channels);
    for (std::size_t i = 0; i < ms / 4; ++i) {
      EXPECT_LT(std::abs(pcm->samples[i]), 0.05f);
      EXPECT_LT(std::abs(pcm->samples[pcm->samples.size() - 1 - i]), 0.05f);
    }
    all.push_back(pcm->samples);
  }
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i], all[j]) << waves[i].name << " vs " << waves[j].name;
}

TEST_F(AssetFolder, SecondRunWritesTheSameBytes) {
  ASSERT_EQ(WriteAssets(root_ / "b"), "");
  for (const auto& [name, e] : Catalogue()) {
    SCOPED_TRACE(name);
    const auto a = ReadAll(Folder() / name), b = ReadAll(root_ / "b" / name);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
  }
}

TEST(WriteAssets, ReportsAFolderThatCannotBeMade) {
  const fs::path blocker = fs::temp_directory_path() / ("lumivane-assets-blocker-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  { std::ofstream(blocker) << "a file, not a folder"; }
  EXPECT_NE(WriteAssets(blocker / "inside"), "");
  fs::remove(blocker);
}

}  // namespace
}  // namespace lumivane::assets

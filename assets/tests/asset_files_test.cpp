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

enum class Kind { Background, Panorama, Burst, Spark, Flag, Banner, Preview, Wave };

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
  files["bg-left.bmp"] = {Kind::Panorama, 672, 400};
  files["bg-right.bmp"] = {Kind::Panorama, 672, 400};
  files["bg-below.bmp"] = {Kind::Panorama, 800, 416};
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
  std::set<std::string> expected = {"2x", "3x"};
  for (const auto& [name, e] : Catalogue()) expected.insert(name);
  EXPECT_EQ(written, expected);
  // The sharper sets: every bitmap the show scales, and nothing else.
  std::set<std::string> scaled;
  for (const auto& [name, e] : Catalogue())
    if (e.kind != Kind::Wave && e.kind != Kind::Preview) scaled.insert(name);
  for (const char* folder : {"2x", "3x"}) {
    SCOPED_TRACE(folder);
    std::set<std::string> in_folder;
    for (const auto& entry : fs::directory_iterator(Folder() / folder)) in_folder.insert(entry.path().filename().string());
    EXPECT_EQ(in_folder, scaled);
  }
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
      case Kind::Panorama:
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

// Bursts, sparks and the sign are light: their key colour (top-left for bursts and the sign, black
// for sparks) is black, so the display adds them to the sky. Their glow fades out before the edge
// of the picture, or the picture's box would show as a faint square; and they do glow: dim light
// round the stars is kept, not cut away.
TEST_F(AssetFolder, LightArtGlowsAndFadesOutBeforeItsEdge) {
  for (const auto& [name, e] : Catalogue()) {
    if (e.kind != Kind::Burst && e.kind != Kind::Spark && e.kind != Kind::Banner) continue;
    for (const char* folder : {"", "2x/", "3x/"}) {
      SCOPED_TRACE(folder + name);
      const Image image = Picture(folder + name);
      ASSERT_FALSE(image.empty());
      EXPECT_EQ(image.at(0, 0), 0u) << "the key colour is black";
      if (e.kind == Kind::Spark) continue;  // a few pixels across: its corners suffice
      int lit_border = 0;
      for (int x = 0; x < image.width; ++x) lit_border += image.at(x, 0) != 0 || image.at(x, image.height - 1) != 0;
      for (int y = 0; y < image.height; ++y) lit_border += image.at(0, y) != 0 || image.at(image.width - 1, y) != 0;
      EXPECT_EQ(lit_border, 0);
    }
  }
  // the first frame of every burst: of its lit pixels, a share is dim glow (cut away, none would be)
  for (const BurstRow& b : kBursts) {
    SCOPED_TRACE(b.number);
    const Image image = Picture(Name("LV%02d.BMP", b.number));
    long long lit = 0, dim = 0;
    for (std::uint32_t p : image.pixels) {
      lit += p != 0;
      dim += p != 0 && MaxChannel(p) < 20;
    }
    EXPECT_GT(dim, lit / 20);
  }
}

// The flags are painted cloth, cut out by their top-left colour. That colour is not black (black
// would make them light, and the town would shine through the cloth), and no dark pixel is left
// round the cloth as a rim.
TEST_F(AssetFolder, FlagsAreCutOutByAColourThatIsNotBlack) {
  for (const auto& [name, e] : Catalogue()) {
    if (e.kind != Kind::Flag) continue;
    for (const char* folder : {"", "2x/", "3x/"}) {
      SCOPED_TRACE(folder + name);
      const Image image = Picture(folder + name);
      ASSERT_FALSE(image.empty());
      const std::uint32_t key = image.at(0, 0);
      EXPECT_NE(key, 0u);
      int rim = 0, cloth = 0;
      for (std::uint32_t p : image.pixels) {
        if (p == key) continue;
        ++cloth;
        rim += MaxChannel(p) < 20;
      }
      EXPECT_EQ(rim, 0);
      EXPECT_GT(cloth, image.width * image.height / 3);
    }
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
  for (const auto& entry : fs::recursive_directory_iterator(Folder())) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), Folder());
    SCOPED_TRACE(relative.string());
    const auto a = ReadAll(entry.path()), b = ReadAll(root_ / "b" / relative);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
  }
}

int Channel(std::uint32_t p, int ch) { return int(p >> (16 - 8 * ch) & 255); }

// Mean over the picture and its three channels of |a - b|, in 8-bit levels, counting only
// pixels lit in either (so a burst's black surround does not water the figure down).
double MeanLitDifference(const Image& a, const Image& b) {
  double sum = 0;
  long long lit = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (MaxChannel(a.pixels[i]) < 8 && MaxChannel(b.pixels[i]) < 8) continue;
    ++lit;
    for (int ch = 0; ch < 3; ++ch) sum += std::abs(Channel(a.pixels[i], ch) - Channel(b.pixels[i], ch));
  }
  return lit ? sum / (3.0 * double(lit)) : 0.0;
}

// A 3 x 3 box blur: speckle (glitter, crackle) compared at the scale a viewer sees it, not
// grain by grain.
Image Blur3(const Image& image) {
  Image out(image.width, image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      int sum[3] = {0, 0, 0}, n = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (x + dx < 0 || y + dy < 0 || x + dx >= image.width || y + dy >= image.height) continue;
          ++n;
          for (int ch = 0; ch < 3; ++ch) sum[ch] += Channel(image.at(x + dx, y + dy), ch);
        }
      out.at(x, y) = std::uint32_t(sum[0] / n) << 16 | std::uint32_t(sum[1] / n) << 8 | std::uint32_t(sum[2] / n);
    }
  return out;
}

Image BoxDown(const Image& big, int k) {
  Image out(big.width / k, big.height / k);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int sum[3] = {0, 0, 0};
      for (int dy = 0; dy < k; ++dy)
        for (int dx = 0; dx < k; ++dx)
          for (int ch = 0; ch < 3; ++ch) sum[ch] += Channel(big.at(k * x + dx, k * y + dy), ch);
      std::uint32_t p = 0;
      for (int ch = 0; ch < 3; ++ch) p = p << 8 | std::uint32_t((sum[ch] + k * k / 2) / (k * k));
      out.at(x, y) = p;
    }
  return out;
}

// Of the k x k blocks with anything in them, the share that is not one flat colour: a
// picture stretched from the 1x one has none; dark, smooth art drawn finer has at least a
// tenth (its 8-bit steps are coarse), bright art far more.
double ShareOfDetailedBlocks(const Image& big, int k) {
  long long lit = 0, detailed = 0;
  for (int y = 0; y + k <= big.height; y += k)
    for (int x = 0; x + k <= big.width; x += k) {
      bool any = false, flat = true;
      for (int dy = 0; dy < k; ++dy)
        for (int dx = 0; dx < k; ++dx) {
          any = any || big.at(x + dx, y + dy) != 0;
          flat = flat && big.at(x + dx, y + dy) == big.at(x, y);
        }
      lit += any;
      detailed += any && !flat;
    }
  return lit ? double(detailed) / double(lit) : 0.0;
}

// The 2x and 3x sets are the same art as the 1x files, drawn at their resolution: averaged back
// down they match the 1x picture, and they are not the 1x picture stretched.
TEST_F(AssetFolder, ScaledSetsAreTheSameArtDrawnFiner) {
  // Mean difference in levels of 255 per channel over the lit pixels, both pictures blurred
  // by 3 x 3. The same picture moved by one 1x pixel differs by 15 to 26 (bursts 18 to 26).
  // Painted and continuous art (scenery, flag, sign) comes out within about 2. Particle art
  // differs more, up to about 10: where grains overlap in one 1x pixel their light clips
  // together, while drawn finer they clip apart.
  constexpr double kMaxPaintedDifference = 4.0, kMaxParticleDifference = 12.0;
  double worst = 0;
  std::string worst_name;
  for (const auto& [name, e] : Catalogue()) {
    if (e.kind == Kind::Wave || e.kind == Kind::Preview) continue;
    const Image small = Picture(name);
    for (int k : {2, 3}) {
      const std::string scaled = std::to_string(k) + "x/" + name;
      SCOPED_TRACE(scaled);
      const Image big = Picture(scaled);
      ASSERT_EQ(big.width, small.width * k);
      ASSERT_EQ(big.height, small.height * k);
      const double difference = MeanLitDifference(Blur3(BoxDown(big, k)), Blur3(small));
      EXPECT_LE(difference, e.kind == Kind::Burst || e.kind == Kind::Spark ? kMaxParticleDifference : kMaxPaintedDifference);
      if (difference > worst) {
        worst = difference;
        worst_name = scaled;
      }
      if (e.kind != Kind::Spark) {  // a spark is a couple of pixels either way
        EXPECT_GE(ShareOfDetailedBlocks(big, k), 0.1) << "looks stretched from the 1x picture";
      }
    }
  }
  RecordProperty("worst_mean_difference", std::to_string(worst) + " " + worst_name);
}

// Mean over rows (or columns) and channels of the step between column xa of a and column xb
// of b.
double ColumnStep(const Image& a, int xa, const Image& b, int xb) {
  double sum = 0;
  for (int y = 0; y < a.height; ++y)
    for (int ch = 0; ch < 3; ++ch) sum += std::abs(Channel(a.at(xa, y), ch) - Channel(b.at(xb, y), ch));
  return sum / (3.0 * a.height);
}
double RowStep(const Image& a, int ya, const Image& b, int yb) {
  double sum = 0;
  for (int x = 0; x < a.width; ++x)
    for (int ch = 0; ch < 3; ++ch) sum += std::abs(Channel(a.at(x, ya), ch) - Channel(b.at(x, yb), ch));
  return sum / (3.0 * a.width);
}
double Percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::size_t(q * double(v.size() - 1))];
}

// The pieces around the background meet it without a visible seam: the step across a join is
// no larger than most steps between neighbouring columns (rows) inside the background.
TEST_F(AssetFolder, PanoramaPiecesJoinTheBackgroundWithoutSeam) {
  for (const char* folder : {"", "2x/", "3x/"}) {
    SCOPED_TRACE(folder);
    const std::string f = folder;
    const Image left = Picture(f + "bg-left.bmp"), bg = Picture(f + "bg.bmp"), right = Picture(f + "bg-right.bmp"),
                below = Picture(f + "bg-below.bmp");
    ASSERT_FALSE(left.empty() || bg.empty() || right.empty() || below.empty());
    ASSERT_EQ(left.height, bg.height);
    ASSERT_EQ(right.height, bg.height);
    ASSERT_EQ(below.width, bg.width);

    std::vector<double> column_steps;
    for (int x = 0; x + 1 < bg.width; ++x) column_steps.push_back(ColumnStep(bg, x, bg, x + 1));
    const double typical_column_step = Percentile(column_steps, 0.9);
    EXPECT_LE(ColumnStep(left, left.width - 1, bg, 0), typical_column_step) << "left join";
    EXPECT_LE(ColumnStep(bg, bg.width - 1, right, 0), typical_column_step) << "right join";

    // Below the background is the near water: compare with the row steps of its lower half.
    std::vector<double> row_steps;
    for (int y = bg.height / 2; y + 1 < bg.height; ++y) row_steps.push_back(RowStep(bg, y, bg, y + 1));
    EXPECT_LE(RowStep(bg, bg.height - 1, below, 0), Percentile(row_steps, 0.9)) << "join below";
  }
}

// Brightness with each row's mean taken out: what is left is the picture's own detail (the
// town, the stars, the ripples), not the sky and water gradients every piece shares.
std::vector<std::vector<double>> RowDetail(const Image& image, int first_column, int width, bool mirrored) {
  std::vector<std::vector<double>> rows;
  for (int y = 0; y < image.height; ++y) {
    std::vector<double> row(std::size_t(width), 0.0);
    double mean = 0;
    for (int x = 0; x < width; ++x) {
      const int sx = mirrored ? image.width - 1 - (first_column + x) : first_column + x;
      const std::uint32_t p = image.at(sx, y);
      row[std::size_t(x)] = Channel(p, 0) + Channel(p, 1) + Channel(p, 2);
      mean += row[std::size_t(x)];
    }
    mean /= width;
    for (double& v : row) v -= mean;
    rows.push_back(std::move(row));
  }
  return rows;
}
double Correlation(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t y = 0; y < a.size(); ++y)
    for (std::size_t x = 0; x < a[y].size(); ++x) {
      ab += a[y][x] * b[y][x];
      aa += a[y][x] * a[y][x];
      bb += b[y][x] * b[y][x];
    }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 1.0;
}
// The largest correlation of `piece` with any equally wide window of `other`, or of its mirror.
double LargestCorrelation(const Image& piece, const Image& other, bool mirrored) {
  const auto mine = RowDetail(piece, 0, piece.width, false);
  double largest = -1;
  for (int offset = 0; offset + piece.width <= other.width; offset += 1)
    largest = std::max(largest, Correlation(mine, RowDetail(other, offset, piece.width, mirrored)));
  return largest;
}

// The side pieces show a town of their own: neither a copy of the background (shifted or not)
// nor its mirror image, nor of each other.
TEST_F(AssetFolder, SidePiecesAreNotCopiesOrMirrors) {
  const Image left = Picture("bg-left.bmp"), bg = Picture("bg.bmp"), right = Picture("bg-right.bmp");
  ASSERT_FALSE(left.empty() || bg.empty() || right.empty());
  // Each picture against itself gives 1; independent towns stay far below this.
  constexpr double kMaxCorrelation = 0.35;
  struct Pair {
    const char* what;
    const Image& piece;
    const Image& other;
  };
  for (const Pair& p : {Pair{"left vs background", left, bg}, Pair{"right vs background", right, bg},
                        Pair{"left vs right", left, right}}) {
    for (bool mirrored : {false, true}) {
      const double r = LargestCorrelation(p.piece, p.other, mirrored);
      EXPECT_LT(r, kMaxCorrelation) << p.what << (mirrored ? " (mirrored)" : "");
      RecordProperty(std::string(p.what) + (mirrored ? " mirrored" : ""), std::to_string(r));
    }
  }
  EXPECT_GT(LargestCorrelation(left, left, false), 0.99) << "the measure must see a copy";
}

TEST(WriteAssets, ReportsAFolderThatCannotBeMade) {
  const fs::path blocker = fs::temp_directory_path() / ("lumivane-assets-blocker-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  { std::ofstream(blocker) << "a file, not a folder"; }
  EXPECT_NE(WriteAssets(blocker / "inside"), "");
  fs::remove(blocker);
}

}  // namespace
}  // namespace lumivane::assets

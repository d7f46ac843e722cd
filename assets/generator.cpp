/*
 * Builds every asset file in memory and writes them out. GenerateAssets puts the 1x bitmaps at the
 * root, then a paletted preview and four mono WAV sounds, then the same bitmap set again for each
 * larger scale in that scale's folder. AddScaledPictures draws one scale's backgrounds, every
 * burst frame, trailers, flag and banner frames, and appends each under its folder-prefixed name.
 * WriteAssets creates all folders first, then writes each file under a temporary name and renames
 * it, stopping at the first failure.
 */
#include "assets/generator.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "assets/bmp_writer.h"
#include "assets/bursts.h"
#include "assets/scenery.h"
#include "assets/sounds.h"
#include "engines/wav.h"

namespace lumivane::assets {
namespace {

// Formats one number into a name, e.g. "%02dtrailer.bmp" with 3 gives "03trailer.bmp"; anything
// past 63 characters is cut off.
std::string Numbered(const char* pattern, int n) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, n);
  return name;
}

// The bitmaps the show scales, drawn at `scale` k and named as they are inside the folder for
// that scale ("" for 1x at the root).
void AddScaledPictures(std::vector<AssetFile>& files, int scale, const std::string& folder) {
  auto bmp = [&](const std::string& name, const Image& image) { files.push_back({folder + name, BitmapFile24(image)}); };
  bmp("bg.bmp", RenderBackground(scale));
  bmp("bg-left.bmp", RenderBackgroundLeft(scale));
  bmp("bg-right.bmp", RenderBackgroundRight(scale));
  bmp("bg-below.bmp", RenderBackgroundBelow(scale));
  // Each design adds `frames` files; BurstFileName gives frame 1 "LV07.BMP" and frame 2
  // "LV07b.BMP".
  for (const BurstDesign& d : BurstDesigns())
    for (int f = 1; f <= d.frames; ++f) bmp(BurstFileName(d.number, f), RenderBurstFrame(d, f, scale));
  for (int v = 1; v <= kTrailerVariants; ++v) bmp(Numbered("%02dtrailer.bmp", v), RenderTrailer(v, scale));
  for (int f = 1; f <= kFlagFrames; ++f) bmp(Numbered("wavyflag%02d.BMP", f), RenderFlag(f, scale));
  for (int f = 1; f <= kBannerFrames; ++f) bmp(Numbered("Sarvel%02d.BMP", f), RenderBanner(f, scale));
}

}  // namespace

// For example, 2 gives "2x".
std::string ScaledFolder(int scale) { return std::to_string(scale) + "x"; }

std::vector<AssetFile> GenerateAssets() {
  std::vector<AssetFile> files;
  AddScaledPictures(files, 1, "");
  auto wav = [&](std::string name, const std::vector<float>& samples) {
    Pcm pcm;
    pcm.channels = 1;
    pcm.sample_rate = kSampleRate;
    pcm.samples = samples;
    files.push_back({std::move(name), EncodeWav16(pcm)});
  };

  // The preview is made only once, at 1x: the composed scene is shrunk to preview size and reduced
  // to a palette for an 8-bit bitmap.
  const PalettedImage preview = Quantise(Downscale(ComposeScene(), kPreviewWidth, kPreviewHeight));
  files.push_back({"preview.bmp", BitmapFile8(preview.width, preview.height, preview.indices, preview.palette)});

  wav("shoot01.wav", SynthLaunch(1));
  wav("shoot02.wav", SynthLaunch(2));
  wav("pop1.wav", SynthBurst(1));
  wav("pop2.wav", SynthBurst(2));

  for (int scale : kDeviceScales) {
    if (scale > 1) AddScaledPictures(files, scale, ScaledFolder(scale) + "/");
  }
  return files;
}

std::string WriteAssets(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "cannot create " + folder.string() + ": " + ec.message();
  // Subfolders must exist before the loop below, since names like "2x/bg.bmp" point into them.
  for (int scale : kDeviceScales) {
    if (scale == 1) continue;
    std::filesystem::create_directories(folder / ScaledFolder(scale), ec);
    if (ec) return "cannot create " + (folder / ScaledFolder(scale)).string() + ": " + ec.message();
  }
  for (const AssetFile& f : GenerateAssets()) {
    // Write beside the target and rename, so a reader never sees half a file.
    const std::filesystem::path target = folder / f.name;
    const std::filesystem::path temp = folder / (f.name + ".part");
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
      // On a failed write this returns before the rename, so the target keeps its old contents.
      if (!out.flush()) return "cannot write " + temp.string();
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) return "cannot replace " + target.string() + ": " + ec.message();
  }
  return {};
}

}  // namespace lumivane::assets

// Feeds arbitrary bytes to the wave decoder and checks what it accepts; whatever is accepted
// also goes through the mixer's conversion and back through the writer.
//
// Seeds: every corpus folder named on the command line that is missing or empty is filled with
// SampleWavFiles() before fuzzing starts, so `lumivane_wav_fuzz corpus/` needs no preparation.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engines/mixer.h"
#include "engines/wav.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "wav_fuzz: %s\n", what);
    std::abort();
  }
}

void SeedFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::exists(dir, ec) &&
      (!std::filesystem::is_directory(dir, ec) || !std::filesystem::is_empty(dir, ec))) {
    return;  // a file to replay, or a corpus that already has content
  }
  std::filesystem::create_directories(dir, ec);
  if (ec) return;
  for (const auto& [name, bytes] : lumivane::SampleWavFiles()) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    if (arg[0] != '-') SeedFolder(arg);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto pcm = lumivane::DecodeWav(data, size);
  if (!pcm) return 0;
  Check(pcm->channels >= 1 && pcm->channels <= lumivane::kWavMaxChannels, "channel count");
  Check(pcm->sample_rate >= lumivane::kWavMinRate && pcm->sample_rate <= lumivane::kWavMaxRate, "rate");
  Check(pcm->samples.size() % std::size_t(pcm->channels) == 0, "partial frame");
  Check(pcm->samples.size() <= size, "more samples than bytes");
  for (float s : pcm->samples) Check(std::isfinite(s) && std::fabs(s) <= 1.0f, "sample range");

  constexpr std::size_t kMaxFrames = 1 << 14;
  const auto mixed = lumivane::ConvertPcm(*pcm, 44100, 2, kMaxFrames);
  Check(mixed.size() % 2 == 0 && mixed.size() <= 2 * kMaxFrames, "converted size");
  for (float s : mixed) Check(std::isfinite(s) && std::fabs(s) <= 1.0f, "converted range");

  const auto again = lumivane::DecodeWav(lumivane::EncodeWav16(*pcm));
  Check(again && again->frames() == pcm->frames() && again->channels == pcm->channels, "round trip");
  return 0;
}

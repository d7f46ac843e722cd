// RIFF wave files: 16-bit PCM.
#pragma once

#include <cstdint>
#include <vector>

namespace lumivane::assets {

constexpr int kSampleRate = 44100;

// Samples in [-1, 1] (values beyond are clamped), one channel.
std::vector<std::uint8_t> WaveFile16(const std::vector<float>& samples, int sample_rate);

}  // namespace lumivane::assets

/*
 * Builds a whole mono 16-bit PCM WAVE file in memory. Tag, Put16 and Put32 append a 44-byte
 * little-endian header (RIFF, fmt and data chunks), and then each float sample is clamped and
 * stored as a signed 16-bit value.
 */
#include "assets/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lumivane::assets {
namespace {

// Writes the low byte first, as RIFF requires. Bits above 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Tag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> WaveFile16(const std::vector<float>& samples, int sample_rate) {
  if (sample_rate <= 0) throw std::invalid_argument("sample rate must be positive");
  const std::uint32_t data_bytes = std::uint32_t(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_bytes);
  Tag(out, "RIFF");
  // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data.
  Put32(out, 36 + data_bytes);
  Tag(out, "WAVE");
  Tag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, std::uint32_t(sample_rate));
  Put32(out, std::uint32_t(sample_rate) * 2);  // bytes per second
  Put16(out, 2);                               // block align
  Put16(out, 16);
  Tag(out, "data");
  Put32(out, data_bytes);
  for (float s : samples) {
    // NaN and infinities become silence instead of reaching lround.
    const float clamped = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    // 1.0 gives 32767, -1.0 gives -32767, and 0.5 gives lround(16383.5) = 16384.
    const auto v = std::int16_t(std::lround(clamped * 32767.0f));
    Put16(out, std::uint16_t(v));
  }
  return out;
}

}  // namespace lumivane::assets

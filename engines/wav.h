// Wave files: a strict RIFF/WAVE reader that turns integer and float PCM into floats, and a
// 16-bit writer for generated sounds and test fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumivane {

// Decoded sound: interleaved samples in [-1, 1], `channels` per frame.
struct Pcm {
  int channels = 0;
  int sample_rate = 0;
  std::vector<float> samples;

  std::size_t frames() const {
    return channels > 0 ? samples.size() / std::size_t(channels) : 0;
  }
};

// Limits of what DecodeWav accepts.
inline constexpr int kWavMinRate = 1000;
inline constexpr int kWavMaxRate = 384000;
inline constexpr int kWavMaxChannels = 8;

// Accepts PCM with 8 (unsigned), 16, 24 or 32 bits, IEEE float with 32 or 64 bits, and the
// extensible header with a PCM or float subformat; 1 to kWavMaxChannels channels. Chunks are
// walked in order, unknown ones skipped (with the pad byte after odd sizes). Anything damaged
// — a chunk running past the end, no fmt or data chunk, a block align that does not match the
// channels and sample size, zero channels, a rate outside the limits — gives nothing.
// A trailing partial frame in the data chunk is dropped.
std::optional<Pcm> DecodeWav(const std::uint8_t* data, std::size_t size);
std::optional<Pcm> DecodeWav(const std::vector<std::uint8_t>& bytes);

// A canonical 44-byte-header 16-bit PCM file. `samples` are interleaved; a trailing partial
// frame is dropped.
std::vector<std::uint8_t> EncodeWav16(const std::int16_t* samples, std::size_t count, int channels,
                                      int sample_rate);
// Floats are clamped to [-1, 1] and rounded to 16 bits.
std::vector<std::uint8_t> EncodeWav16(const Pcm& pcm);

// Pieces for building files by hand (generated sounds, fixtures with chosen faults).
struct WavFormat {
  std::uint16_t format_tag = 1;  // 1 PCM, 3 IEEE float
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 44100;
  std::uint16_t bits = 16;
  std::uint16_t block_align = 0;  // 0: channels * bits / 8
  bool extensible = false;        // write tag 0xFFFE with format_tag as the subformat
  std::uint16_t valid_bits = 0;   // extensible only; 0: bits
};
// "fmt " chunk with its header.
std::vector<std::uint8_t> EncodeWavFmt(const WavFormat& format);
// Any chunk: four-character id, little-endian size, body, pad byte when the size is odd.
std::vector<std::uint8_t> EncodeWavChunk(const char* id, const std::vector<std::uint8_t>& body);
// "RIFF" header with the right size, "WAVE", then the chunks as given.
std::vector<std::uint8_t> EncodeRiffWave(const std::vector<std::vector<std::uint8_t>>& chunks);

// A handful of small valid files in different layouts (names end in ".wav"): seeds for the
// fuzzer and a check that the decoder takes every layout it claims to.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> SampleWavFiles();

}  // namespace lumivane

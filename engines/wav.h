// Wave files: a strict RIFF/WAVE reader that turns integer and float PCM into floats, and the
// one 16-bit writer, whole (generated sounds, test fixtures) or streamed to a file (recordings).
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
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
// Floats are clamped to [-1, 1] (anything not finite becomes 0) and rounded to 16 bits.
std::vector<std::uint8_t> EncodeWav16(const Pcm& pcm);

// The canonical 44-byte header of a 16-bit PCM file whose data chunk holds `data_bytes`.
std::vector<std::uint8_t> Wav16Header(int channels, int sample_rate, std::uint32_t data_bytes);

// Writes a 16-bit PCM file as the samples come, for recordings whose length is known only at
// the end: the header goes first with empty sizes, and Finish (or the destructor) fills them in.
// A recording beyond the 4 GiB a RIFF size can hold keeps its samples but the header says 4 GiB.
class WavFileWriter {
 public:
  WavFileWriter(const std::string& path, int channels, int sample_rate);
  ~WavFileWriter();
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  // False when the file could not be created or a write failed.
  bool ok() const { return bool(out_); }
  // Interleaved samples; frames may be split across calls.
  void Append(const std::int16_t* samples, std::size_t count);
  void Append(const std::vector<std::int16_t>& samples) { Append(samples.data(), samples.size()); }
  // Writes the sizes and closes the file; true when everything reached it. Later calls do nothing.
  bool Finish();

 private:
  std::ofstream out_;
  int channels_;
  int sample_rate_;
  std::uint64_t data_bytes_ = 0;
  bool finished_ = false;
};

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

/*
 * Reads and writes RIFF/WAVE sound. DecodeWav walks the chunks of a byte buffer, lets ParseFmt
 * match the fmt chunk against the kCodecs table of tag, bits and reader, then runs the chosen
 * reader over each sample of the first data chunk to fill a Pcm with floats. The writers build
 * files from pieces: EncodeWavChunk wraps a body, EncodeWavFmt makes the format chunk, and
 * EncodeRiffWave adds the RIFF header. EncodeWav16, Wav16Header and WavFileWriter produce 16-bit
 * PCM. WavFileWriter writes a header with a zero data size first, and Finish seeks back to rewrite
 * it.
 */
#include "engines/wav.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lumivane {
namespace {

// These are the values of the first two bytes of a fmt chunk; 0xFFFE means the real tag sits in
// the extensible part.
constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
// Every standard subformat GUID ends like this; its first four bytes are the plain format tag.
constexpr std::uint8_t kSubformatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                             0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Reads `bytes` bytes (at most 4) little-endian, folding from the last byte down: {0x34, 0x12}
// with 2 bytes gives 0x1234.
std::uint32_t Le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(Le(p, 2)); }
std::uint32_t Le32(const std::uint8_t* p) { return Le(p, 4); }

// Float samples are not bounded by their format, so NaN and infinities become silence and anything
// else is clamped into [-1, 1].
float Clean(double v) {
  if (!std::isfinite(v)) return 0.0f;
  return float(std::clamp(v, -1.0, 1.0));
}

// 8-bit PCM is unsigned with 128 as silence: 0 maps to -1.0, 128 to 0, and 255 to 127/128.
float ReadU8(const std::uint8_t* p) { return (float(p[0]) - 128.0f) / 128.0f; }
// Signed readers divide by the magnitude of the most negative value, so the minimum maps exactly
// to -1.0 and the maximum to just under 1.0.
float ReadS16(const std::uint8_t* p) { return float(std::int16_t(Le16(p))) / 32768.0f; }
float ReadS24(const std::uint8_t* p) {
  // Shift the 24 bits to the top so the sign comes along, then scale back down.
  const auto v = std::int32_t(Le(p, 3) << 8);
  // Example: bytes 00 00 80 read as 0x800000, shift to 0x80000000, which is -2^31 as int32 and so
  // -1.0.
  return float(double(v) / 2147483648.0);
}
float ReadS32(const std::uint8_t* p) { return float(double(std::int32_t(Le32(p))) / 2147483648.0); }
float ReadF32(const std::uint8_t* p) { return Clean(std::bit_cast<float>(Le32(p))); }
float ReadF64(const std::uint8_t* p) {
  // The two little-endian words are joined low word first before the bits are reinterpreted as a
  // double.
  const std::uint64_t bits = std::uint64_t(Le32(p)) | (std::uint64_t(Le32(p + 4)) << 32);
  return Clean(std::bit_cast<double>(bits));
}

// One decodable layout: its plain format tag, its bits per sample, and the function that turns one
// sample's bytes into a float.
struct SampleCodec {
  std::uint16_t tag;
  std::uint16_t bits;
  float (*read)(const std::uint8_t*);
};
// Only these six layouts decode, because ParseFmt needs an exact match of tag and bits; 12-bit
// PCM, for example, finds no entry.
constexpr SampleCodec kCodecs[] = {
    {kTagPcm, 8, ReadU8},    {kTagPcm, 16, ReadS16},   {kTagPcm, 24, ReadS24},
    {kTagPcm, 32, ReadS32},  {kTagFloat, 32, ReadF32}, {kTagFloat, 64, ReadF64},
};

struct Format {
  int channels = 0;
  int rate = 0;
  std::size_t block_align = 0;
  const SampleCodec* codec = nullptr;
};

// The plain tag of an extensible header, or 0 when it is not one we know.
std::uint16_t ExtensibleTag(const std::uint8_t* p, std::size_t size, std::uint16_t bits) {
  // The extensible part needs 40 bytes and an extra-size field of at least 22. The valid bits at
  // offset 18 may not exceed the container bits. The subformat's tag is in its first four bytes at
  // offset 24, and the fixed tail follows from offset 28.
  if (size < 40 || Le16(p + 16) < 22) return 0;
  const std::uint16_t valid_bits = Le16(p + 18);
  if (valid_bits > bits) return 0;
  if (std::memcmp(p + 28, kSubformatTail, sizeof kSubformatTail) != 0) return 0;
  const std::uint32_t tag = Le32(p + 24);
  // A tag too large for 16 bits gives 0, which matches no codec, so ParseFmt rejects the file.
  return tag <= 0xFFFF ? std::uint16_t(tag) : 0;
}

// Reads the 16-byte core of tag, channels, rate, block align and bits; the byte rate at offset 8
// is not checked.
std::optional<Format> ParseFmt(const std::uint8_t* p, std::size_t size) {
  if (size < 16) return std::nullopt;
  std::uint16_t tag = Le16(p);
  const std::uint16_t channels = Le16(p + 2);
  const std::uint32_t rate = Le32(p + 4);
  const std::uint16_t block_align = Le16(p + 12);
  const std::uint16_t bits = Le16(p + 14);
  if (tag == kTagExtensible) tag = ExtensibleTag(p, size, bits);

  const auto codec = std::find_if(std::begin(kCodecs), std::end(kCodecs), [&](const SampleCodec& c) {
    return c.tag == tag && c.bits == bits;
  });
  if (codec == std::end(kCodecs)) return std::nullopt;
  if (channels < 1 || channels > kWavMaxChannels) return std::nullopt;
  if (rate < std::uint32_t(kWavMinRate) || rate > std::uint32_t(kWavMaxRate)) return std::nullopt;
  // For example, 2 channels of 24 bits need a block align of 6. This check also keeps block_align
  // nonzero for the frame division in DecodeWav.
  if (block_align != channels * (bits / 8)) return std::nullopt;
  return Format{channels, int(rate), block_align, codec};
}

}  // namespace

// Takes the first fmt and the first data chunk wherever they lie, and decodes only after the walk,
// so data may come before fmt.
std::optional<Pcm> DecodeWav(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 12) return std::nullopt;
  if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return std::nullopt;
  // Only what the RIFF header claims belongs to the file; anything after it is ignored.
  const std::size_t end = std::size_t(std::min<std::uint64_t>(8 + std::uint64_t(Le32(data + 4)), size));

  std::optional<Format> format;
  const std::uint8_t* samples = nullptr;
  std::size_t sample_bytes = 0;
  std::size_t pos = 12;
  // pos can pass end by one when an odd last chunk lacks its pad byte, so pos <= end is tested
  // before end - pos to keep the subtraction from wrapping.
  while (pos <= end && end - pos >= 8) {
    const std::uint8_t* header = data + pos;
    const std::size_t body = pos + 8;
    const std::uint32_t chunk_size = Le32(header + 4);
    if (chunk_size > end - body) return std::nullopt;  // runs past the end: damaged
    // A later fmt or data chunk is skipped like an unknown one; a bad first fmt rejects the whole
    // file.
    if (std::memcmp(header, "fmt ", 4) == 0 && !format) {
      format = ParseFmt(data + body, chunk_size);
      if (!format) return std::nullopt;
    } else if (std::memcmp(header, "data", 4) == 0 && samples == nullptr) {
      samples = data + body;
      sample_bytes = chunk_size;
    }
    // The pad byte of an odd-sized last chunk may be missing; the loop condition handles that.
    pos = body + std::size_t(chunk_size) + (chunk_size & 1u);
  }
  if (!format || samples == nullptr) return std::nullopt;

  Pcm pcm;
  pcm.channels = format->channels;
  pcm.sample_rate = format->rate;
  // Bytes short of a full frame are dropped: 10 data bytes of 16-bit stereo (block 4) give 2
  // frames, 4 samples.
  const std::size_t frames = sample_bytes / format->block_align;
  const std::size_t width = format->codec->bits / 8;
  pcm.samples.resize(frames * std::size_t(format->channels));
  for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
    pcm.samples[i] = format->codec->read(samples + i * width);
  }
  return pcm;
}

std::optional<Pcm> DecodeWav(const std::vector<std::uint8_t>& bytes) {
  return DecodeWav(bytes.data(), bytes.size());
}

namespace {

// Appends the low `bytes` bytes of v, least significant first.
void Put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

}  // namespace

// id must point to at least four characters. The size field counts the body without the pad, so a
// 5-byte body gives 4 + 4 + 5 + 1 = 14 bytes.
std::vector<std::uint8_t> EncodeWavChunk(const char* id, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out(id, id + 4);
  Put(out, std::uint32_t(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() & 1u) out.push_back(0);
  return out;
}

std::vector<std::uint8_t> EncodeWavFmt(const WavFormat& f) {
  // When no block align is given it is computed, so 2 channels of 16 bits give 4; the byte rate
  // written below is sample_rate times this align.
  const std::uint16_t align = f.block_align != 0 ? f.block_align : std::uint16_t(f.channels * (f.bits / 8));
  std::vector<std::uint8_t> body;
  Put(body, f.extensible ? kTagExtensible : f.format_tag, 2);
  Put(body, f.channels, 2);
  Put(body, f.sample_rate, 4);
  Put(body, f.sample_rate * align, 4);
  Put(body, align, 2);
  Put(body, f.bits, 2);
  // The extension adds 24 bytes, making the 40-byte body with extra size 22 that ExtensibleTag
  // requires.
  if (f.extensible) {
    Put(body, 22, 2);
    Put(body, f.valid_bits != 0 ? f.valid_bits : f.bits, 2);
    Put(body, f.channels == 2 ? 3u : 4u, 4);  // speaker mask: front pair, or front centre
    Put(body, f.format_tag, 4);
    body.insert(body.end(), std::begin(kSubformatTail), std::end(kSubformatTail));
  }
  return EncodeWavChunk("fmt ", body);
}

std::vector<std::uint8_t> EncodeRiffWave(const std::vector<std::vector<std::uint8_t>>& chunks) {
  // The size field starts as zero and is patched once all chunks are in; it counts everything
  // after itself, "WAVE" included.
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
  const auto riff_size = std::uint32_t(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = std::uint8_t(riff_size >> (8 * i));
  return out;
}

std::vector<std::uint8_t> EncodeWav16(const std::int16_t* samples, std::size_t count, int channels,
                                      int sample_rate) {
  // Invalid channel counts or rates yield an empty vector rather than a file.
  if (channels < 1 || channels > 0xFFFF || sample_rate < 1) return {};
  std::vector<std::uint8_t> data;
  // Rounds the count down to whole frames, so 7 samples in stereo write 6.
  const std::size_t whole = count - count % std::size_t(channels);
  data.reserve(whole * 2);
  for (std::size_t i = 0; i < whole; ++i) Put(data, std::uint16_t(samples[i]), 2);
  WavFormat f;
  f.channels = std::uint16_t(channels);
  f.sample_rate = std::uint32_t(sample_rate);
  return EncodeRiffWave({EncodeWavFmt(f), EncodeWavChunk("data", data)});
}

// The RIFF size is "WAVE" (4) plus the 24-byte fmt chunk plus the data header (8) plus the data,
// capped at the largest 32-bit value. The result is always 44 bytes.
std::vector<std::uint8_t> Wav16Header(int channels, int sample_rate, std::uint32_t data_bytes) {
  WavFormat f;
  f.channels = std::uint16_t(channels);
  f.sample_rate = std::uint32_t(sample_rate);
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
  const std::vector<std::uint8_t> fmt = EncodeWavFmt(f);
  Put(out, std::uint32_t(std::min<std::uint64_t>(4 + fmt.size() + 8 + std::uint64_t(data_bytes), 0xFFFFFFFFu)), 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  out.insert(out.end(), fmt.begin(), fmt.end());
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put(out, data_bytes, 4);
  return out;
}

// Invalid arguments set failbit, so ok() is false and nothing is written. Otherwise a header
// announcing no data holds the place that Finish rewrites.
WavFileWriter::WavFileWriter(const std::string& path, int channels, int sample_rate)
    : out_(path, std::ios::binary | std::ios::trunc), channels_(channels), sample_rate_(sample_rate) {
  if (channels < 1 || channels > 0xFFFF || sample_rate < 1) out_.setstate(std::ios::failbit);
  const std::vector<std::uint8_t> header = Wav16Header(channels_, sample_rate_, 0);
  if (out_) out_.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
}

WavFileWriter::~WavFileWriter() { Finish(); }

// Calls after Finish or a stream failure are ignored. data_bytes_ counts every byte passed to the
// stream, so Finish can size the header.
void WavFileWriter::Append(const std::int16_t* samples, std::size_t count) {
  if (!out_ || finished_) return;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) Put(bytes, std::uint16_t(samples[i]), 2);
  out_.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  data_bytes_ += bytes.size();
}

// A second call only reports the state. The header is rewritten in place, which works because it
// is 44 bytes whatever the size.
bool WavFileWriter::Finish() {
  if (finished_) return ok();
  finished_ = true;
  if (!out_) return false;
  // Only whole frames are announced; a trailing partial frame stays as padding.
  const std::uint64_t frame_bytes = 2 * std::uint64_t(channels_);
  const std::uint64_t whole = data_bytes_ - data_bytes_ % frame_bytes;
  // The cap keeps the RIFF size (data plus 36) within 32 bits, rounded down to whole frames: for
  // stereo (4-byte frames), 0xFFFFFFFF - 36 = 4294967259 becomes 4294967256.
  const auto announced = std::uint32_t(std::min<std::uint64_t>(whole, 0xFFFFFFFFu - 36u - (0xFFFFFFFFu - 36u) % frame_bytes));
  const std::vector<std::uint8_t> header = Wav16Header(channels_, sample_rate_, announced);
  out_.seekp(0);
  out_.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  out_.close();
  return !out_.fail();
}

// Values are scaled by 32767 and rounded: 1.0 gives 32767, -1.0 gives -32767, 0.25 gives 8192, and
// NaN gives 0.
std::vector<std::uint8_t> EncodeWav16(const Pcm& pcm) {
  std::vector<std::int16_t> s(pcm.samples.size());
  std::transform(pcm.samples.begin(), pcm.samples.end(), s.begin(), [](float v) {
    return std::int16_t(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, -1.0f, 1.0f) * 32767.0f));
  });
  return EncodeWav16(s.data(), s.size(), pcm.channels, pcm.sample_rate);
}

namespace {

// A short sine, written in any sample layout.
std::vector<std::uint8_t> SineData(const WavFormat& f, int frames) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < f.channels; ++c) {
      // The sine has amplitude 0.5 and a period of 16 frames; each channel is shifted three frames
      // further, so the channels differ.
      const double v = 0.5 * std::sin(2 * std::numbers::pi * (i + 3 * c) / 16.0);
      if (f.format_tag == kTagFloat && f.bits == 32) {
        Put(out, std::bit_cast<std::uint32_t>(float(v)), 4);
      } else if (f.format_tag == kTagFloat) {
        const auto b = std::bit_cast<std::uint64_t>(v);
        Put(out, std::uint32_t(b), 4);
        Put(out, std::uint32_t(b >> 32), 4);
      } else if (f.bits == 8) {
        // 8-bit values centre on 128 and stay between 64 and 192.
        Put(out, std::uint32_t(std::lround(128 + 127 * v)), 1);
      } else {
        // Full scale is 2^(bits-1) - 1, which is 32767 for 16 bits. Negatives pass through int32,
        // so Put writes their two's-complement low bytes.
        const double scale = std::ldexp(1.0, f.bits - 1) - 1;
        Put(out, std::uint32_t(std::int32_t(std::lround(v * scale))), f.bits / 8);
      }
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> SampleWavFiles() {
  struct Sample {
    const char* name;
    WavFormat format;
    int frames;
    bool extra_chunks;
  };
  // Fields follow WavFormat's order: tag, channels, rate, bits, block align, extensible, valid
  // bits. ext24_stereo declares 20 valid bits in a 24-bit container.
  const Sample kSamples[] = {
      {"mono16.wav", {kTagPcm, 1, 8000, 16}, 48, false},
      {"stereo8.wav", {kTagPcm, 2, 11025, 8}, 40, false},
      {"odd8_chunks.wav", {kTagPcm, 1, 22050, 8}, 33, true},
      {"float32.wav", {kTagFloat, 1, 22050, 32}, 32, false},
      {"float64_stereo.wav", {kTagFloat, 2, 96000, 64}, 16, false},
      {"ext24_stereo.wav", {kTagPcm, 2, 48000, 24, 0, true, 20}, 24, true},
      {"ext_float.wav", {kTagFloat, 1, 44100, 32, 0, true}, 24, false},
      {"int32_quad.wav", {kTagPcm, 4, 16000, 32}, 12, false},
  };
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (const Sample& s : kSamples) {
    std::vector<std::vector<std::uint8_t>> chunks;
    // The extra chunks place odd-sized LIST (5 bytes) and cue (3 bytes) bodies around fmt and
    // data, so the decoder must skip unknown chunks and their pad bytes.
    if (s.extra_chunks) chunks.push_back(EncodeWavChunk("LIST", {'I', 'N', 'F', 'O', 'x'}));
    chunks.push_back(EncodeWavFmt(s.format));
    if (s.extra_chunks) chunks.push_back(EncodeWavChunk("fact", {1, 0, 0, 0}));
    chunks.push_back(EncodeWavChunk("data", SineData(s.format, s.frames)));
    if (s.extra_chunks) chunks.push_back(EncodeWavChunk("cue ", {0, 0, 0}));
    files.emplace_back(s.name, EncodeRiffWave(chunks));
  }
  return files;
}

}  // namespace lumivane

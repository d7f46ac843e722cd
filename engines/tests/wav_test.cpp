/*
 * Tests the WAV code. DecodeWav reads RIFF/WAVE bytes into float samples in [-1, 1]. EncodeWav16
 * and WavFileWriter write 16-bit files, and SampleWavFiles are checked for the expected level. The
 * helpers at the top build files byte by byte, so each case can place chunks, sizes and header
 * fields exactly as it needs. Decoding is checked for every sample layout, for chunk ordering and
 * padding, for damaged headers and for every truncated prefix. Encoding is checked by round trips
 * through the decoder and by comparing a streamed recording with the whole encoding.
 */
#include "engines/wav.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace lumivane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the n low bytes of v in little-endian order: Le(0x1234, 2) gives {0x34, 0x12}. Higher
// bytes are dropped, so Le(0x8000, 2) is the 16-bit pattern for -32768.
Bytes Le(std::uint64_t v, int n) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// The float's IEEE bit pattern as four little-endian bytes.
Bytes F32(float v) { return Le(std::bit_cast<std::uint32_t>(v), 4); }
Bytes Data(const Bytes& body) { return EncodeWavChunk("data", body); }
// The hand-counted RIFF sizes below treat a plain fmt chunk from this helper as 24 bytes: an
// 8-byte header and a 16-byte body.
Bytes Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  WavFormat f;
  f.format_tag = tag;
  f.channels = channels;
  f.sample_rate = rate;
  f.bits = bits;
  return EncodeWavFmt(f);
}
// The tag goes in as the extensible subformat. The sample rate is left at WavFormat's default,
// which the extensible cases expect back as 44100.
Bytes Ext(std::uint16_t sub, std::uint16_t channels, std::uint16_t bits) {
  WavFormat f;
  f.format_tag = sub;
  f.channels = channels;
  f.bits = bits;
  f.extensible = true;
  return EncodeWavFmt(f);
}

struct DecodeCase {
  const char* name;
  Bytes file;
  int channels;
  int rate;
  std::vector<float> samples;
};

TEST(DecodeWav, DecodesEveryLayout) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const Bytes mono16 = Fmt(1, 1, 8000, 16);
  // Unsigned 8-bit samples are centred on 128: 255 gives 127/128 and 0 gives -1. Signed samples
  // divide by 2^(bits-1): 16384 / 32768 = 0.5, and at 24 bits 0x400000 / 0x800000 = 0.5. Floats
  // are clamped to [-1, 1], with NaN turned into 0. The 5-byte LIST body is odd, so a pad byte
  // must be skipped before fmt.
  const DecodeCase cases[] = {
      {"8-bit unsigned, centre 128", EncodeRiffWave({Fmt(1, 1, 11025, 8), Data({128, 255, 0, 64})}), 1,
       11025, {0.0f, 127 / 128.0f, -1.0f, -0.5f}},
      {"16-bit", EncodeRiffWave({mono16, Data(Cat({Le(0, 2), Le(16384, 2), Le(0x8000, 2), Le(0x7FFF, 2)}))}),
       1, 8000, {0.0f, 0.5f, -1.0f, 32767 / 32768.0f}},
      {"16-bit stereo", EncodeRiffWave({Fmt(1, 2, 44100, 16), Data(Cat({Le(16384, 2), Le(0xC000, 2),
                                                                        Le(0, 2), Le(8192, 2)}))}),
       2, 44100, {0.5f, -0.5f, 0.0f, 0.25f}},
      {"24-bit", EncodeRiffWave({Fmt(1, 1, 48000, 24), Data(Cat({Le(0x400000, 3), Le(0xC00000, 3)}))}), 1,
       48000, {0.5f, -0.5f}},
      {"32-bit integer", EncodeRiffWave({Fmt(1, 1, 48000, 32), Data(Cat({Le(0x40000000, 4), Le(0x80000000, 4)}))}),
       1, 48000, {0.5f, -1.0f}},
      {"float, out of range clamped, NaN silenced",
       EncodeRiffWave({Fmt(3, 1, 22050, 32), Data(Cat({F32(0.25f), F32(-1.5f), F32(kNaN)}))}), 1, 22050,
       {0.25f, -1.0f, 0.0f}},
      {"double", EncodeRiffWave({Fmt(3, 1, 96000, 64), Data(Le(std::bit_cast<std::uint64_t>(-0.125), 8))}), 1,
       96000, {-0.125f}},
      {"extensible PCM", EncodeRiffWave({Ext(1, 2, 16), Data(Cat({Le(16384, 2), Le(0xC000, 2)}))}), 2, 44100,
       {0.5f, -0.5f}},
      {"extensible float", EncodeRiffWave({Ext(3, 1, 32), Data(F32(0.75f))}), 1, 44100, {0.75f}},
      {"odd chunk before fmt is padded",
       EncodeRiffWave({EncodeWavChunk("LIST", {'I', 'N', 'F', 'O', 'x'}), mono16, Data(Le(16384, 2))}), 1, 8000,
       {0.5f}},
      {"unknown chunks skipped",
       EncodeRiffWave({mono16, EncodeWavChunk("junk", Bytes(10, 0xEE)), Data(Le(16384, 2)),
                       EncodeWavChunk("cue ", Bytes(3, 0xEE))}),
       1, 8000, {0.5f}},
      {"data before fmt", EncodeRiffWave({Data(Le(16384, 2)), mono16}), 1, 8000, {0.5f}},
      {"first data chunk wins", EncodeRiffWave({mono16, Data(Le(16384, 2)), Data(Le(0, 2))}), 1, 8000, {0.5f}},
      {"partial frame dropped", EncodeRiffWave({Fmt(1, 2, 8000, 16), Data(Cat({Le(16384, 2), Le(0, 2), Le(1, 2)}))}),
       2, 8000, {0.5f, 0.0f}},
      {"odd last chunk without its pad byte", Cat({Bytes{'R', 'I', 'F', 'F'}, Le(4 + 24 + 8 + 3, 4),
                                                   Bytes{'W', 'A', 'V', 'E'}, Fmt(1, 1, 8000, 8),
                                                   Bytes{'d', 'a', 't', 'a'}, Le(3, 4), Bytes{128, 192, 64}}),
       1, 8000, {0.0f, 0.5f, -0.5f}},
      {"empty data", EncodeRiffWave({mono16, Data({})}), 1, 8000, {}},
  };
  // Each case must decode, and its channels, rate and samples must match to within 1e-6.
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pcm = DecodeWav(c.file);
    ASSERT_TRUE(pcm.has_value());
    EXPECT_EQ(pcm->channels, c.channels);
    EXPECT_EQ(pcm->sample_rate, c.rate);
    EXPECT_THAT(pcm->samples, testing::Pointwise(testing::FloatNear(1e-6f), c.samples));
  }
}

TEST(DecodeWav, RiffSizeBoundsTheChunkWalk) {
  Bytes file = EncodeRiffWave({Fmt(1, 1, 8000, 16), Data(Le(16384, 2))});
  const Bytes exact = file;
  // Bytes after the RIFF size are not part of the file, even if they look like chunks.
  const Bytes tail = Data(Le(0, 2));
  // The extra data chunk and the three stray bytes lie past the size declared at offset 4, so the
  // samples must not change.
  file.insert(file.end(), tail.begin(), tail.end());
  file.insert(file.end(), {1, 2, 3});
  const auto with_tail = DecodeWav(file);
  ASSERT_TRUE(with_tail.has_value());
  EXPECT_EQ(with_tail->samples, DecodeWav(exact)->samples);

  // A streaming writer's "unknown" size reads to the end of what is there.
  Bytes streamed = exact;
  // Bytes 4..7 hold the RIFF size; 0xFFFFFFFF there marks a streamed file.
  std::fill(streamed.begin() + 4, streamed.begin() + 8, 0xFF);
  EXPECT_TRUE(DecodeWav(streamed).has_value());
}

TEST(DecodeWav, RejectsDamagedFiles) {
  const Bytes one = Data(Le(16384, 2));
  // These are the last 12 bytes of the subformat GUID that the ext cases attach after their 4-byte
  // subformat code.
  const Bytes tail = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  auto fmt_body = [&](std::uint16_t tag, std::uint16_t ch, std::uint32_t rate, std::uint16_t align,
                      std::uint16_t bits) {
    // A 16-byte fmt body: tag, channels, rate, byte rate (rate * align), block align and bits.
    // Block align is passed as given, so inconsistent values can be built.
    return Cat({Le(tag, 2), Le(ch, 2), Le(rate, 4), Le(rate * align, 4), Le(align, 2), Le(bits, 2)});
  };
  auto raw_fmt = [&](const Bytes& body) { return EncodeWavChunk("fmt ", body); };
  // An extensible header with chosen cbSize, valid bits and subformat.
  auto ext = [&](std::uint16_t cb, std::uint16_t valid, std::uint32_t sub, const Bytes& guid_tail) {
    // An extensible body: the base 16 bytes with tag 0xFFFE, then cbSize, valid bits, a 4-byte
    // channel mask and a 16-byte GUID made of `sub` plus `guid_tail`. cbSize 22 = 2 + 4 + 16
    // covers exactly that extension.
    return raw_fmt(Cat({fmt_body(0xFFFE, 1, 8000, 2, 16), Le(cb, 2), Le(valid, 2), Le(4, 4), Le(sub, 4),
                        guid_tail}));
  };
  WavFormat nine;
  nine.channels = 9;

  // Block align 2 is too small for two 16-bit channels, which need 4. Align 3 is odd for 16-bit
  // mono, and a 14-byte body is shorter than the 16-byte minimum.
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"not RIFF", Cat({Bytes{'R', 'I', 'F', 'X'}, Le(4, 4), Bytes{'W', 'A', 'V', 'E'}})},
      {"not WAVE", Cat({Bytes{'R', 'I', 'F', 'F'}, Le(4, 4), Bytes{'A', 'V', 'I', ' '}})},
      {"no chunks", EncodeRiffWave({})},
      {"no data chunk", EncodeRiffWave({Fmt(1, 1, 8000, 16)})},
      {"no fmt chunk", EncodeRiffWave({one})},
      {"zero channels", EncodeRiffWave({raw_fmt(fmt_body(1, 0, 8000, 0, 16)), one})},
      {"nine channels", EncodeRiffWave({EncodeWavFmt(nine), one})},
      {"zero rate", EncodeRiffWave({raw_fmt(fmt_body(1, 1, 0, 2, 16)), one})},
      {"rate too high", EncodeRiffWave({raw_fmt(fmt_body(1, 1, 1000000, 2, 16)), one})},
      {"block align too small", EncodeRiffWave({raw_fmt(fmt_body(1, 2, 8000, 2, 16)), one})},
      {"block align odd", EncodeRiffWave({raw_fmt(fmt_body(1, 1, 8000, 3, 16)), one})},
      {"block align zero", EncodeRiffWave({raw_fmt(fmt_body(1, 1, 8000, 0, 16)), one})},
      {"12-bit samples", EncodeRiffWave({raw_fmt(fmt_body(1, 1, 8000, 2, 12)), one})},
      {"16-bit float", EncodeRiffWave({raw_fmt(fmt_body(3, 1, 8000, 2, 16)), one})},
      {"compressed format", EncodeRiffWave({raw_fmt(fmt_body(2, 1, 8000, 2, 16)), one})},
      {"fmt chunk too short", EncodeRiffWave({raw_fmt(Bytes(14, 1)), one})},
      {"extensible header cut short", EncodeRiffWave({raw_fmt(fmt_body(0xFFFE, 1, 8000, 2, 16)), one})},
      {"extensible cbSize too small", EncodeRiffWave({ext(10, 16, 1, tail), one})},
      {"extensible valid bits above container", EncodeRiffWave({ext(22, 20, 1, tail), one})},
      {"extensible unknown subformat", EncodeRiffWave({ext(22, 16, 2, tail), one})},
      {"extensible foreign GUID", EncodeRiffWave({ext(22, 16, 1, Bytes(12, 0x11)), one})},
      {"data size larger than the file",
       EncodeRiffWave({Fmt(1, 1, 8000, 16), Cat({Bytes{'d', 'a', 't', 'a'}, Le(1000, 4), Le(16384, 2)})})},
      {"unknown chunk size past the end",
       EncodeRiffWave({Fmt(1, 1, 8000, 16), one, Cat({Bytes{'j', 'u', 'n', 'k'}, Le(0xFFFFFFFF, 4)})})},
      {"RIFF size hides the data chunk", [&] {
         Bytes f = EncodeRiffWave({Fmt(1, 1, 8000, 16), one});
         // 4 + 24 covers "WAVE" and the fmt chunk, so the declared RIFF body ends before the data
         // chunk.
         f[4] = std::uint8_t(4 + 24);  // ends right after fmt
         f[5] = f[6] = f[7] = 0;
         return f;
       }()},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(DecodeWav(file).has_value());
  }
  // A null pointer with a nonzero length must be refused.
  EXPECT_FALSE(DecodeWav(nullptr, 100).has_value());
}

TEST(DecodeWav, RejectsEveryTruncation) {
  const Bytes file = EncodeRiffWave(
      {EncodeWavChunk("LIST", {'I', 'N', 'F', 'O', 'x'}), Fmt(1, 2, 22050, 16), Data(Bytes(40, 0x11))});
  ASSERT_TRUE(DecodeWav(file).has_value());
  // Every prefix, from empty up to one byte short of the whole file, must be rejected.
  for (std::size_t len = 0; len < file.size(); ++len) {
    // A copy of exactly `len` bytes, so a sanitizer sees any read past it.
    const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(len));
    EXPECT_FALSE(DecodeWav(cut.data(), cut.size()).has_value()) << "length " << len;
  }
}

TEST(EncodeWav16, RoundTripsThroughTheDecoder) {
  Pcm pcm;
  pcm.channels = 2;
  pcm.sample_rate = 22050;
  const float inf = std::numeric_limits<float>::infinity();
  // NAN is the macro from <cmath>; it and both infinities must come back as 0.
  pcm.samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f, 2.0f, -3.0f, NAN, inf, -inf, 0.125f};
  const auto back = DecodeWav(EncodeWav16(pcm));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->channels, 2);
  EXPECT_EQ(back->sample_rate, 22050);
  // Out of range clamps; what is not a number at all becomes silence.
  const std::vector<float> clamped = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.125f};
  // The tolerance 1/16384 is two steps of 16-bit quantisation, each 1/32768.
  EXPECT_THAT(back->samples, testing::Pointwise(testing::FloatNear(1.0f / 16384), clamped));
}

TEST(EncodeWav16, DropsPartialFramesAndRefusesBadShapes) {
  const std::int16_t s[] = {100, 200, 300};
  // Three samples in two channels make one whole frame; the third sample is dropped.
  const auto stereo = DecodeWav(EncodeWav16(s, 3, 2, 8000));
  ASSERT_TRUE(stereo.has_value());
  EXPECT_EQ(stereo->frames(), 1u);
  // Zero channels or a zero rate give no bytes at all.
  EXPECT_TRUE(EncodeWav16(s, 3, 0, 8000).empty());
  EXPECT_TRUE(EncodeWav16(s, 3, 1, 0).empty());
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WavFileWriterTest : public ::testing::Test {
 protected:
  std::string path_ = (std::filesystem::temp_directory_path() /
                       ("lumivane_wav_writer_" + std::to_string(std::rand()) + ".wav")).string();
  // Removes the test's file, whether or not the test created it.
  void TearDown() override { std::filesystem::remove(path_); }
};

// Samples arriving in pieces (one splitting a frame) make the same file as encoding them whole.
TEST_F(WavFileWriterTest, StreamedFileEqualsTheWholeEncoding) {
  // Eight samples in two channels make four frames, and the first Append of 3 ends in the middle
  // of the second frame.
  const std::vector<std::int16_t> samples = {1, -1, 32767, -32768, 400, -400, 7, 8};
  {
    WavFileWriter writer(path_, 2, 44100);
    ASSERT_TRUE(writer.ok());
    writer.Append(samples.data(), 3);
    writer.Append(samples.data() + 3, 5);
    EXPECT_TRUE(writer.Finish());
    EXPECT_TRUE(writer.Finish());  // a second call changes nothing
  }
  // The writer's scope ends before the file is read back, so it is closed by then.
  EXPECT_EQ(ReadFile(path_), EncodeWav16(samples.data(), samples.size(), 2, 44100));
}

// The destructor finishes a recording nobody finished: the header still gets its sizes.
TEST_F(WavFileWriterTest, DestructorPatchesTheHeader) {
  { WavFileWriter(path_, 1, 8000).Append(std::vector<std::int16_t>(100, 1000)); }
  const auto pcm = DecodeWav(ReadFile(path_));
  ASSERT_TRUE(pcm.has_value());
  EXPECT_EQ(pcm->frames(), 100u);
  EXPECT_EQ(pcm->sample_rate, 8000);
}

TEST_F(WavFileWriterTest, EmptyRecordingIsAValidEmptyFile) {
  WavFileWriter(path_, 2, 44100).Finish();
  // An empty recording is only the 44-byte header, with a data size of 0.
  EXPECT_EQ(ReadFile(path_), Wav16Header(2, 44100, 0));
  EXPECT_EQ(ReadFile(path_).size(), 44u);
}

TEST_F(WavFileWriterTest, FolderThatDoesNotExistOrBadShapeIsNotOk) {
  // path_ is only a file name and no directory of that name is ever made, so nothing below it can
  // be created.
  WavFileWriter nowhere((std::filesystem::path(path_) / "no" / "such.wav").string(), 2, 44100);
  EXPECT_FALSE(nowhere.ok());
  EXPECT_FALSE(nowhere.Finish());
  WavFileWriter no_channels(path_, 0, 44100);
  EXPECT_FALSE(no_channels.ok());
}

TEST(SampleWavFiles, AllDecodeWithTheirShape) {
  const auto files = SampleWavFiles();
  ASSERT_FALSE(files.empty());
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const auto pcm = DecodeWav(bytes);
    ASSERT_TRUE(pcm.has_value());
    EXPECT_GT(pcm->frames(), 0u);
    // Every sample file holds a half-scale sine: the decoded peak shows the scaling is right.
    float peak = 0;
    // The peak is taken as the largest absolute sample across all channels.
    for (float v : pcm->samples) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 0.01f);
  }
}

}  // namespace
}  // namespace lumivane

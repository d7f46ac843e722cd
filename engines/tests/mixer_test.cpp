/*
 * Tests for PCM format conversion, the volume-to-gain mapping, the Mixer and its master
 * PeakLimiter. Sounds are built in memory as mono or interleaved PCM, stored as 16-bit WAV bytes
 * in a MemoryFiles set, and loaded by name through Mixer::Load, which returns a BufferId used for
 * Play, SetVolume and Release. Render and RenderFloat then pull a given number of interleaved
 * frames from every playing voice, carrying each voice's position across calls. The MixerTest
 * fixture turns the limiter off so output frames line up with source frames; the MixerLimiter
 * tests leave it on and allow for its look-ahead delay.
 */
#include "engines/mixer.h"
#include "engines/tests/support/memory_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace lumivane {
namespace {

using testing::Each;
using testing::FloatNear;
using testing::Pointwise;

using test_support::MemoryFiles;

// Samples are interleaved by frame, so their count should be frames times channels, as in the
// two-value stereo frames used below.
Pcm MakePcm(int rate, int channels, std::vector<float> samples) {
  Pcm p;
  p.sample_rate = rate;
  p.channels = channels;
  p.samples = std::move(samples);
  return p;
}

// The default rate matches the fixture's output rate, so loading a Constant needs no resampling.
Pcm Constant(float value, std::size_t frames, int rate = 44100) {
  return MakePcm(rate, 1, std::vector<float>(frames, value));
}

// Sample i holds i / 4096: each frame is recognisable, so offsets show.
Pcm Ramp(std::size_t frames, int rate = 44100) {
  // Values stay small (frame 1000 is about 0.24), so they survive 16-bit storage and pass the soft
  // clip and limiter untouched.
  std::vector<float> s(frames);
  for (std::size_t i = 0; i < frames; ++i) s[i] = float(i) / 4096.0f;
  return MakePcm(rate, 1, std::move(s));
}

// Amplitude 0.5; the frame count is rate times seconds truncated, e.g. 44100 × 0.5 gives 22050.
Pcm Sine(double hz, int rate, double seconds) {
  std::vector<float> s(std::size_t(rate * seconds));
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = float(0.5 * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
  return MakePcm(rate, 1, std::move(s));
}

// Inclusive range, e.g. Around(20479, 3) accepts 20476 to 20482.
auto Around(int value, int tolerance) {
  return testing::AllOf(testing::Ge(value - tolerance), testing::Le(value + tolerance));
}

// Counts steps from a negative sample to a non-negative one, comparing samples stride apart;
// starting at stride keeps i - stride in range.
int RisingZeroCrossings(const std::vector<float>& s, int stride = 1) {
  int n = 0;
  for (std::size_t i = std::size_t(stride); i < s.size(); i += std::size_t(stride)) {
    if (s[i - std::size_t(stride)] < 0 && s[i] >= 0) ++n;
  }
  return n;
}

// Volume is in hundredths of a decibel: gain is 10^(volume / 2000), so -2000 gives 0.1 and -2500
// gives about 0.056234. Any volume above zero is held at unity gain, and -10000 or lower is full
// silence.
TEST(VolumeToGain, HundredthsOfADecibel) {
  const std::pair<std::int32_t, float> cases[] = {
      {0, 1.0f},         {500, 1.0f},          {std::numeric_limits<std::int32_t>::max(), 1.0f},
      {-2000, 0.1f},     {-2500, 0.056234f},   {-6000, 0.001f},
      {-10000, 0.0f},    {-20000, 0.0f},       {std::numeric_limits<std::int32_t>::min(), 0.0f},
  };
  for (const auto& [volume, gain] : cases) {
    // The tolerance is relative to the expected gain, with a tiny floor so the zero-gain cases
    // must be essentially exact.
    EXPECT_NEAR(VolumeToGain(volume), gain, gain * 1e-4f + 1e-9f) << volume;
  }
}

// The last ConvertPcm argument limits the output in frames; 1u << 24 is far larger than any case
// here, so it never cuts the output.
TEST(ConvertPcm, ResamplingKeepsDurationAndPitch) {
  struct Case {
    int in_rate;
    int out_rate;
  };
  for (const Case c : {Case{22050, 44100}, Case{8000, 44100}, Case{48000, 44100}, Case{96000, 44100},
                       Case{44100, 44100}, Case{11025, 48000}}) {
    SCOPED_TRACE(testing::Message() << c.in_rate << " -> " << c.out_rate);
    const auto out = ConvertPcm(Sine(441, c.in_rate, 1.0), c.out_rate, 1, 1u << 24);
    // One second in must give one second out, e.g. 8000 source frames become 44100 output frames.
    EXPECT_EQ(out.size(), std::size_t(c.out_rate));
    // 441 Hz for one second: 441 rising zero crossings, give or take the edges.
    EXPECT_NEAR(RisingZeroCrossings(out), 441, 1);
  }
}

TEST(ConvertPcm, InterpolatesBetweenSourceFrames) {
  // Doubling the rate reads the source at i / 2, so odd frames fall midway (0.5, then 0). The last
  // frame reads position 2.5, past the final frame, and the next index is held at the end, which
  // gives -1.
  const auto doubled = ConvertPcm(MakePcm(22050, 1, {0.0f, 1.0f, -1.0f}), 44100, 1, 100);
  EXPECT_THAT(doubled, Pointwise(FloatNear(1e-6f), std::vector<float>{0.0f, 0.5f, 1.0f, 0.0f, -1.0f, -1.0f}));
}

// Every output frame reads the source at exactly i * in_rate / out_rate, however far into the
// sound: the position stepped frame by frame must not drift from it.
TEST(ConvertPcm, ReadsTheSourceAtTheExactPositionThroughout) {
  // Most pairs do not divide evenly, so the read position carries a fraction that must not lose
  // precision over 1.5 seconds.
  const std::pair<int, int> rates[] = {{44100, 44100}, {11025, 44100}, {48000, 44100}, {44100, 22050}, {8000, 44100},
                                       {44100, 7919}};
  for (const auto& [in_rate, out_rate] : rates) {
    SCOPED_TRACE(std::to_string(in_rate) + " -> " + std::to_string(out_rate));
    // Seeded from the rates, so each pair gets its own repeatable noise.
    std::mt19937 rng(unsigned(in_rate ^ out_rate));
    std::vector<float> samples(std::size_t(in_rate) * 3 / 2);
    for (float& v : samples) v = float(rng() % 2001) / 1000.0f - 1.0f;
    const auto out = ConvertPcm(MakePcm(in_rate, 1, samples), out_rate, 1, 1u << 24);
    ASSERT_FALSE(out.empty());
    for (std::size_t i = 0; i < out.size(); ++i) {
      // The exact position in integers: for 11025 -> 44100 at frame 5, num is 55125, giving at = 1
      // and t = 11025 / 44100 = 0.25.
      const std::uint64_t num = std::uint64_t(i) * std::uint64_t(in_rate);
      const std::size_t at = std::size_t(num / std::uint64_t(out_rate));
      const float t = float(double(num % std::uint64_t(out_rate)) / double(out_rate));
      // Reads past the last source frame interpolate towards the last frame itself.
      const std::size_t next = std::min(at + 1, samples.size() - 1);
      const float l = samples[at] + (samples[next] - samples[at]) * t;
      // Exact equality: a position stepped in floating point that drifts even slightly changes t
      // and fails here.
      ASSERT_EQ(out[i], 0.5f * (l + l)) << "frame " << i;
    }
  }
}

// Stereo to mono averages the pair ((0.5 + 0.1) / 2 = 0.3), more than two channels keep the first
// two, and an unsupported output channel count or an empty input gives an empty result.
TEST(ConvertPcm, MapsChannels) {
  struct Case {
    const char* name;
    Pcm in;
    int out_channels;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"mono to stereo", MakePcm(100, 1, {0.5f, -0.25f}), 2, {0.5f, 0.5f, -0.25f, -0.25f}},
      {"stereo to mono", MakePcm(100, 2, {0.5f, 0.1f, -1.0f, 0.0f}), 1, {0.3f, -0.5f}},
      {"stereo kept", MakePcm(100, 2, {0.5f, 0.1f}), 2, {0.5f, 0.1f}},
      {"four channels keep the front pair", MakePcm(100, 4, {0.5f, 0.1f, 0.9f, 0.9f}), 2, {0.5f, 0.1f}},
      {"unsupported output", MakePcm(100, 1, {0.5f}), 3, {}},
      {"empty input", MakePcm(100, 1, {}), 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Input and output rates are both 100, so only the channel layout changes.
    EXPECT_THAT(ConvertPcm(c.in, 100, c.out_channels, 100), Pointwise(FloatNear(1e-6f), c.expected));
  }
}

TEST(ConvertPcm, StopsAtTheFrameLimit) {
  // Converting to 44100 Hz would make 44100 frames; the limit of 500 frames stops it, and 500
  // stereo frames are 1000 samples.
  EXPECT_EQ(ConvertPcm(Constant(0.5f, 1000, 1000), 44100, 2, 500).size(), 1000u);
}

class MixerTest : public testing::Test {
 protected:
  // The name comes from the number of stored files, so every call stores a new file and gets a new
  // buffer.
  BufferId LoadPcm(const Pcm& pcm) {
    const std::string name = "sound" + std::to_string(files_.files.size()) + ".wav";
    files_.files[name] = EncodeWav16(pcm);
    return mixer_.Load(name);
  }
  std::vector<float> RenderFloat(std::size_t frames) {
    // Pre-filled with 99 so any sample the mixer fails to write shows up in the checks.
    std::vector<float> out(frames * std::size_t(mixer_.output_channels()), 99.0f);
    mixer_.RenderFloat(out.data(), frames);
    return out;
  }
  std::vector<std::int16_t> Render16(std::size_t frames) {
    // Pre-filled with 12345 for the same reason as RenderFloat.
    std::vector<std::int16_t> out(frames * std::size_t(mixer_.output_channels()), 12345);
    mixer_.Render(out.data(), frames);
    return out;
  }

  // Declared before mixer_, so it is constructed first and is ready when mixer_ is given it in its
  // initializer.
  MemoryFiles files_;
  // The mixing itself, sample by sample: without the master limiter's look-ahead delay.
  Mixer mixer_{files_, 44100, 1, Mixer::Limiter::kOff};
};

// 16-bit storage: values are good to about one part in 32768.
constexpr float kTol = 1.0f / 16000;

TEST_F(MixerTest, SilentWithNothingPlaying) {
  // Each(0.0f) also proves every slot of the 99-filled buffer was overwritten.
  EXPECT_THAT(RenderFloat(64), Each(0.0f));
  EXPECT_THAT(Render16(300), Each(0));  // more than one internal chunk
}

TEST_F(MixerTest, PlayStartsAtTheBeginningAndContinuesAcrossCalls) {
  // 100 frames, enough for both 10-frame renders.
  const BufferId ramp = LoadPcm(Ramp(100));
  mixer_.Play(ramp, -1, -1);
  const auto first = RenderFloat(10);
  const auto second = RenderFloat(10);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_NEAR(first[i], float(i) / 4096, kTol);
    // The second call continues at frame 10 rather than restarting.
    EXPECT_NEAR(second[i], float(i + 10) / 4096, kTol);
  }
}

TEST_F(MixerTest, VolumeScalesTheBuffer) {
  // Volume 300 is above zero and stays at unity gain; -2000 gives 0.5 × 0.1 = 0.05, or about 1638
  // as a 16-bit value.
  const std::pair<std::int32_t, float> cases[] = {{0, 0.5f}, {300, 0.5f}, {-2000, 0.05f}, {-10000, 0.0f}};
  for (const auto& [volume, expected] : cases) {
    SCOPED_TRACE(volume);
    const BufferId b = LoadPcm(Constant(0.5f, 64));
    mixer_.SetVolume(b, volume);
    mixer_.Play(b, -1, -1);
    EXPECT_THAT(RenderFloat(32), Each(FloatNear(expected, kTol)));
    // The same voice continues at frames 32 to 63, still inside its 64 frames.
    const auto as16 = Render16(32);
    EXPECT_THAT(as16, Each(Around(int(std::lround(expected * 32767)), 2)));
    // Ends this case's voice so it does not add to the next case.
    mixer_.Release(b);
  }
}

TEST_F(MixerTest, VolumeChangeReachesAPlayingVoice) {
  const BufferId b = LoadPcm(Constant(0.5f, 64));
  mixer_.Play(b, -1, -1);
  RenderFloat(8);
  // The new volume applies from the next rendered frame of the voice already playing.
  mixer_.SetVolume(b, -2000);
  EXPECT_THAT(RenderFloat(8), Each(FloatNear(0.05f, kTol)));
}

TEST_F(MixerTest, SecondPlayOverlapsFromItsOwnStart) {
  const BufferId ramp = LoadPcm(Ramp(200));
  mixer_.Play(ramp, -1, -1);
  mixer_.Play(ramp, -1, -1);
  const auto together = RenderFloat(10);
  mixer_.Play(ramp, -1, -1);  // a third voice, 10 frames behind the first two
  const auto later = RenderFloat(10);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_NEAR(together[i], 2.0f * float(i) / 4096, kTol);
    // At i = 0: the first two voices read frame 10 and the third frame 0, giving 20 / 4096.
    EXPECT_NEAR(later[i], (2.0f * float(i + 10) + float(i)) / 4096, kTol);
  }
  EXPECT_EQ(mixer_.active_voices(), 3);
}

TEST_F(MixerTest, VoiceCapTakesOverTheOldestVoice) {
  const BufferId oldest = LoadPcm(Constant(0.1f, 100));
  const BufferId many = LoadPcm(Constant(0.01f, 100));
  const BufferId newest = LoadPcm(Constant(0.001f, 100));
  mixer_.Play(oldest, -1, -1);
  // Distinct levels for the oldest, the many and the newest voices make it visible in the sum
  // which voice was removed.
  for (int i = 1; i < Mixer::kMaxVoices; ++i) mixer_.Play(many, -1, -1);
  mixer_.Play(newest, -1, -1);
  EXPECT_EQ(mixer_.active_voices(), Mixer::kMaxVoices);
  // Without the oldest: 31 x 0.01 + 0.001. Had another voice been taken: 0.1 + 30 x 0.01 + 0.001.
  EXPECT_THAT(RenderFloat(16), Each(FloatNear(0.311f, 1e-3f)));
}

TEST_F(MixerTest, VoiceEndsWithItsSound) {
  const BufferId b = LoadPcm(Constant(0.5f, 10));
  mixer_.Play(b, -1, -1);
  const auto out = RenderFloat(20);
  EXPECT_THAT(std::vector<float>(out.begin(), out.begin() + 10), Each(FloatNear(0.5f, kTol)));
  // After its 10 frames the voice adds nothing, and it is no longer counted as active.
  EXPECT_THAT(std::vector<float>(out.begin() + 10, out.end()), Each(0.0f));
  EXPECT_EQ(mixer_.active_voices(), 0);
  mixer_.Play(b, -1, -1);  // and can be played again
  EXPECT_THAT(RenderFloat(10), Each(FloatNear(0.5f, kTol)));
}

TEST_F(MixerTest, ReleaseSilencesOnlyThatBuffer) {
  const BufferId a = LoadPcm(Constant(0.25f, 1000));
  const BufferId b = LoadPcm(Constant(0.125f, 1000));
  mixer_.Play(a, -1, -1);
  mixer_.Play(a, -1, -1);
  mixer_.Play(b, -1, -1);
  RenderFloat(10);
  mixer_.Release(a);
  // Both voices of a stop; b's single voice plays on.
  EXPECT_THAT(RenderFloat(10), Each(FloatNear(0.125f, kTol)));
  mixer_.Play(a, -1, -1);  // a released buffer stays silent
  EXPECT_THAT(RenderFloat(10), Each(FloatNear(0.125f, kTol)));
}

TEST_F(MixerTest, StopAllSilencesButKeepsTheEngineUsable) {
  const BufferId a = LoadPcm(Constant(0.25f, 1000));
  mixer_.Play(a, -1, -1);
  mixer_.Play(a, -1, -1);
  RenderFloat(10);
  mixer_.StopAll();
  EXPECT_EQ(mixer_.active_voices(), 0);
  EXPECT_THAT(RenderFloat(10), Each(0.0f));
  mixer_.Play(a, -1, -1);
  EXPECT_THAT(RenderFloat(10), Each(FloatNear(0.25f, kTol)));
}

TEST_F(MixerTest, HarmlessCallsOnNoBufferUnknownOrReleased) {
  const BufferId a = LoadPcm(Constant(0.25f, 1000));
  mixer_.Play(a, -1, -1);
  // None of these ids was returned by Load here, so every call must leave the playing voice alone.
  for (BufferId id : {0, -1, 999, std::numeric_limits<BufferId>::max()}) {
    mixer_.Release(id);
    mixer_.SetVolume(id, -2000);
    mixer_.Play(id, -1, -1);
  }
  // Leaves the output unchanged here.
  mixer_.SetVisible(false);
  EXPECT_THAT(RenderFloat(10), Each(FloatNear(0.25f, kTol)));
  mixer_.Release(a);
  // Releasing twice, then using the released id, must do nothing.
  mixer_.Release(a);
  mixer_.SetVolume(a, 0);
  mixer_.Play(a, -1, -1);
  EXPECT_THAT(RenderFloat(10), Each(0.0f));
  mixer_.StopAll();
  mixer_.StopAll();
}

TEST_F(MixerTest, UnreadableFilesGiveSilentReleasableBuffers) {
  // Starts with the RIFF tag but is cut short, so it cannot be decoded.
  files_.files["garbage.wav"] = {'R', 'I', 'F', 'F', 1, 2, 3};
  const BufferId good = LoadPcm(Constant(0.25f, 100));
  const BufferId missing = mixer_.Load("no such file.wav");
  const BufferId bad = mixer_.Load("garbage.wav");
  // Even failed loads return positive, distinct ids that Release accepts.
  EXPECT_GT(missing, 0);
  EXPECT_GT(bad, 0);
  EXPECT_NE(missing, good);
  EXPECT_NE(bad, missing);
  mixer_.SetVolume(missing, 0);
  mixer_.Play(missing, -1, -1);
  mixer_.Play(bad, -1, -1);
  // Playing a buffer with no sound starts no voice.
  EXPECT_EQ(mixer_.active_voices(), 0);
  EXPECT_THAT(RenderFloat(10), Each(0.0f));
  mixer_.Release(missing);
  mixer_.Release(bad);
}

TEST_F(MixerTest, BufferNumbersAreNeverReused) {
  const BufferId first = LoadPcm(Constant(0.25f, 10));
  mixer_.Release(first);
  const BufferId second = LoadPcm(Constant(0.25f, 10));
  EXPECT_GT(first, 0);
  // Ids only grow: the released id is not handed out again.
  EXPECT_GT(second, first);
}

TEST_F(MixerTest, LoadResamplesToTheOutputRate) {
  // 22050 frames at 22050 Hz are resampled to 44100 frames, exactly one second at the output rate.
  const BufferId b = LoadPcm(Constant(0.5f, 22050, 22050));  // one second at half the rate
  mixer_.Play(b, -1, -1);
  const auto second = RenderFloat(44100);
  EXPECT_THAT(second, Each(FloatNear(0.5f, kTol)));
  // Nothing remains after that second.
  EXPECT_THAT(RenderFloat(10), Each(0.0f));
}

TEST_F(MixerTest, LoudMixesSaturateInsteadOfWrapping) {
  const BufferId up = LoadPcm(Constant(1.0f, 100));
  const BufferId down = LoadPcm(Constant(-1.0f, 100));
  // Four voices at full scale sum to 4.0; the 16-bit output must stay near +32767 rather than
  // wrapping negative.
  for (int i = 0; i < 4; ++i) mixer_.Play(up, -1, -1);
  const auto high = Render16(10);
  EXPECT_THAT(high, Each(testing::Ge(32000)));
  mixer_.StopAll();
  for (int i = 0; i < 4; ++i) mixer_.Play(down, -1, -1);
  const auto low_float = RenderFloat(5);
  // The float output is saturated too, held just inside -1.
  EXPECT_THAT(low_float, Each(testing::AllOf(testing::Ge(-1.0f), testing::Lt(-0.98f))));
  EXPECT_THAT(Render16(5), Each(testing::Le(-32000)));
}

TEST_F(MixerTest, SoftClipIsGentleAndMonotonic) {
  // Sums from quiet to far too loud: the output never passes full scale, never turns back, and
  // the quiet end passes unchanged.
  const BufferId b = LoadPcm(Constant(0.2f, 100));
  float previous = 0;
  for (int voices = 1; voices <= 10; ++voices) {
    mixer_.StopAll();
    for (int i = 0; i < voices; ++i) mixer_.Play(b, -1, -1);
    // The input is constant, so one frame shows the mixed level.
    const float v = RenderFloat(1)[0];
    // Only one to three voices (sums 0.2 to 0.6) must pass unchanged; the tolerance grows with the
    // voice count because each voice adds its own 16-bit rounding.
    if (voices * 0.2f <= 0.7f) {
      EXPECT_NEAR(v, voices * 0.2f, kTol * voices);
    }
    EXPECT_GT(v, previous);
    EXPECT_LE(v, 1.0f);
    previous = v;
  }
}

TEST(MixerStereo, MonoSoundsPlayOnBothSides) {
  MemoryFiles files;
  // Two stereo frames, left 0.5 and right -0.25.
  files.files["s.wav"] = EncodeWav16(MakePcm(44100, 2, {0.5f, -0.25f, 0.5f, -0.25f}));
  files.files["m.wav"] = EncodeWav16(Constant(0.125f, 2));
  Mixer mixer(files, 44100, 2, Mixer::Limiter::kOff);
  ASSERT_EQ(mixer.output_channels(), 2);
  ASSERT_EQ(mixer.output_rate(), 44100);
  mixer.Play(mixer.Load("s.wav"), -1, -1);
  mixer.Play(mixer.Load("m.wav"), -1, -1);
  std::vector<std::int16_t> out(6, 1);
  // Three frames: left 0.5 + 0.125 = 0.625 (about 20479), right -0.25 + 0.125 = -0.125 (about
  // -4096); both sounds end after two frames, so the third frame is 0, 0.
  mixer.Render(out.data(), 3);
  EXPECT_THAT(out, testing::ElementsAre(Around(20479, 3), Around(-4096, 3), Around(20479, 3),
                                        Around(-4096, 3), 0, 0));
}

TEST(MixerStereo, OutputShapeIsClampedToWhatItCanMix) {
  MemoryFiles files;
  struct Case {
    int rate, channels, want_rate, want_channels;
  };
  // A rate that is not accepted falls back to 44100, even above the range (1000000); 0 channels
  // give 1 and 6 give 2.
  for (const Case c : {Case{0, 0, 44100, 1}, Case{-5, 6, 44100, 2}, Case{48000, 2, 48000, 2},
                       Case{1000000, 1, 44100, 1}}) {
    Mixer m(files, c.rate, c.channels);
    EXPECT_EQ(m.output_rate(), c.want_rate);
    EXPECT_EQ(m.output_channels(), c.want_channels);
  }
}

// The gain the limiter applied to each frame of a constant input (so output / input).
std::vector<float> GainsOf(PeakLimiter& limiter, const std::vector<float>& mono) {
  // A copy, because Process works in place.
  std::vector<float> out = mono;
  limiter.Process(out.data(), out.size());
  return out;
}

TEST(PeakLimiter, BelowTheCeilingOnlyDelays) {
  PeakLimiter limiter(44100, 2, 0.75f, 0.005, 0.1);
  const std::size_t m = limiter.lookahead_frames();
  // 44100 × 0.005 = 220.5 frames, rounded up to 221.
  EXPECT_EQ(m, 221u);  // 5 ms
  std::vector<float> in(2 * 1000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = 0.74f * float(std::sin(0.01 * double(i)));
  std::vector<float> out = in;
  limiter.Process(out.data(), 600);  // in two calls: the state carries over
  limiter.Process(out.data() + 2 * 600, 400);
  // The first m frames (2m interleaved samples) come from the delay line, which starts silent.
  for (std::size_t i = 0; i < 2 * m; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  // The peak 0.74 never reaches the 0.75 ceiling, so the output is the input shifted by exactly m
  // frames.
  for (std::size_t i = 2 * m; i < out.size(); ++i) ASSERT_EQ(out[i], in[i - 2 * m]) << i;
  EXPECT_EQ(limiter.stats().reduced_frames, 0u);
}

TEST(PeakLimiter, NoSampleEverPassesTheCeiling) {
  // Noise bursts from quiet to twenty times too loud, with single-frame spikes between them.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (const int channels : {1, 2}) {
    PeakLimiter limiter(48000, channels, 0.75f, 0.005, 0.1);
    std::vector<float> block(std::size_t(channels) * 4800);
    float loudest = 0;
    for (int burst = 0; burst < 60; ++burst) {
      // Levels cycle from 0.05 up to 0.05 + 11 × 1.7 = 18.75; every fifth burst also gets a single
      // 25.0 spike.
      const float level = 0.05f + float(burst % 12) * 1.7f;
      for (float& s : block) s = level * unit(random);
      if (burst % 5 == 0) block[std::size_t(burst) * 37 % block.size()] = 25.0f;
      limiter.Process(block.data(), block.size() / std::size_t(channels));
      for (float s : block) loudest = std::max(loudest, std::fabs(s));
    }
    // Allows only float rounding above the 0.75 ceiling.
    EXPECT_LE(loudest, 0.75f * (1 + 1e-5f)) << channels << " channels";
    // The loud bursts must still come close to the ceiling, not be pushed far below it.
    EXPECT_GT(loudest, 0.7f);
    EXPECT_GT(limiter.stats().reductions, 0u);
  }
}

TEST(PeakLimiter, GainRampsDownBeforeAPeakAndReleasesSlowly) {
  PeakLimiter limiter(44100, 1, 0.75f, 0.005, 0.1);
  const std::size_t m = limiter.lookahead_frames();
  // 0.5 throughout, with 50 ms at 3.0 (needs a gain of 0.25) starting at frame 4410.
  std::vector<float> in(44100, 0.5f);
  const std::size_t loud_from = 4410, loud_to = 4410 + 2205;
  for (std::size_t i = loud_from; i < loud_to; ++i) in[i] = 3.0f;
  const std::vector<float> out = GainsOf(limiter, in);
  std::vector<float> gain(in.size() - m);
  // Output is delayed by m frames, so out[i + m] holds input frame i and the ratio is the gain
  // used on it.
  for (std::size_t i = 0; i < gain.size(); ++i) gain[i] = out[i + m] / in[i];

  // The look-ahead window covers m frames, so frame loud_from first enters it at loud_from - m;
  // the frame before is still at unity.
  EXPECT_FLOAT_EQ(gain[loud_from - m - 1], 1.0f) << "untouched until the look-ahead sees the peak";
  EXPECT_LE(gain[loud_from], 0.25f * (1 + 1e-5f)) << "fully down when the peak arrives";
  EXPECT_GT(gain[loud_from - m / 2], 0.5f) << "a ramp, not a step";
  float steepest = 0;
  for (std::size_t i = 1; i < gain.size(); ++i) steepest = std::max(steepest, std::fabs(gain[i] - gain[i - 1]));
  // A slope of at most 1/m per frame means the drop from 1 to 0.25 takes at least three quarters
  // of m frames.
  EXPECT_LE(steepest, 1.0f / float(m) + 1e-4f) << "the gain never jumps: no clicks";
  // The loud stretch is turned down as a whole, at one steady gain: no pumping inside it.
  for (std::size_t i = loud_from; i < loud_to; ++i) ASSERT_NEAR(gain[i], 0.25f, 1e-4f) << i;
  // Release: back up over about 100 ms, not at once.
  const auto after = [&](double seconds) { return gain[loud_to + std::size_t(seconds * 44100)]; };
  EXPECT_LT(after(0.02), 0.5f);
  EXPECT_GT(after(0.1), 0.65f);
  EXPECT_LT(after(0.1), 0.85f);
  EXPECT_GT(after(0.5), 0.99f);
  // The whole loud stretch counts as a single reduction.
  EXPECT_EQ(limiter.stats().reductions, 1u);
  EXPECT_NEAR(limiter.stats().lowest_gain, 0.25f, 1e-4f);
}

TEST(PeakLimiter, BothChannelsShareTheGain) {
  PeakLimiter limiter(44100, 2, 0.75f, 0.005, 0.1);
  const std::size_t m = limiter.lookahead_frames();
  std::vector<float> in(2 * 2000);
  for (std::size_t f = 0; f < 2000; ++f) {
    // 1.5 needs a gain of 0.5 to reach the 0.75 ceiling.
    in[2 * f] = 1.5f;      // too loud on the left
    in[2 * f + 1] = 0.3f;  // quiet on the right
  }
  std::vector<float> out = in;
  limiter.Process(out.data(), 2000);
  // Starts well past the delay and the ramp down, once the gain has settled.
  for (std::size_t f = m + 2 * m; f < 2000; ++f) {
    ASSERT_NEAR(out[2 * f], 0.75f, 1e-5f) << f;
    ASSERT_NEAR(out[2 * f + 1], 0.15f, 1e-5f) << f;  // the same halving: the image stays
  }
}

TEST(MixerLimiter, LoudMixesStayBelowFullScaleUndistorted) {
  MemoryFiles files;
  files.files["loud.wav"] = EncodeWav16(Sine(440, 44100, 0.5));  // amplitude 0.5
  // Without a limiter argument the limiter is on, and its look-ahead delay shows as
  // latency_frames.
  Mixer mixer(files, 44100, 1);
  ASSERT_EQ(mixer.latency_frames(), 221u);
  const BufferId b = mixer.Load("loud.wav");
  // Six voices of amplitude 0.5 sum to 3.0, four times the 0.75 ceiling.
  for (int i = 0; i < 6; ++i) mixer.Play(b, -1, -1);  // a sum of 3.0 at its peaks
  std::vector<std::int16_t> out(22050);
  mixer.Render(out.data(), out.size());
  int loudest = 0;
  for (auto s : out) loudest = std::max(loudest, std::abs(int(s)));
  EXPECT_LE(loudest, int(0.75 * 32767) + 1) << "held at the knee, far below full scale";
  EXPECT_GT(loudest, int(0.7 * 32767));
  // One steady gain over the steady tone: the output is the tone scaled, not a squared-off wave.
  std::vector<float> f(22050);
  // The first six voices have played all 22050 of their frames, so these six start from the
  // beginning.
  for (int i = 0; i < 6; ++i) mixer.Play(b, -1, -1);
  mixer.RenderFloat(f.data(), f.size());
  const std::size_t m = mixer.latency_frames();
  // The scale is measured at one frame; every frame from 4410 to 8820 (0.1 to 0.2 seconds) must
  // then match the tone times that same scale.
  const float scale = f[m + 4410 + 25] / (3.0f * float(std::sin(2 * std::numbers::pi * 440 * double(4410 + 25) / 44100)));
  for (std::size_t i = 4410; i < 8820; ++i) {
    const float tone = 3.0f * float(std::sin(2 * std::numbers::pi * 440 * double(i) / 44100));
    ASSERT_NEAR(f[m + i], scale * tone, 2e-3f) << i;
  }
}

TEST(MixerLimiter, QuietSoundsArriveUnchangedAfterTheLookAhead) {
  MemoryFiles files;
  files.files["ramp.wav"] = EncodeWav16(Ramp(1000));
  Mixer mixer(files, 44100, 1);
  mixer.Play(mixer.Load("ramp.wav"), -1, -1);
  std::vector<float> out(1500);
  mixer.RenderFloat(out.data(), out.size());
  const std::size_t m = mixer.latency_frames();
  // The first m frames are the limiter's initially silent delay.
  for (std::size_t i = 0; i < m; ++i) ASSERT_EQ(out[i], 0.0f);
  // After the delay the ramp arrives as stored, within 16-bit rounding, and no frame was turned
  // down.
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_NEAR(out[m + i], float(i) / 4096.0f, 1e-4f) << i;
  EXPECT_EQ(mixer.limiter_stats().reduced_frames, 0u);
}

TEST(MixerLimiter, StopAllAlsoSilencesWhatTheLimiterHoldsBack) {
  MemoryFiles files;
  files.files["c.wav"] = EncodeWav16(Constant(0.5f, 44100));
  Mixer mixer(files, 44100, 1);
  mixer.Play(mixer.Load("c.wav"), -1, -1);
  std::vector<float> out(1000);
  mixer.RenderFloat(out.data(), out.size());
  // By frame 1000 the delayed signal has reached the output at full level.
  EXPECT_NEAR(out.back(), 0.5f, 1e-3f);
  mixer.StopAll();
  // Had StopAll left the delay line full, this render would start with m more frames of 0.5.
  mixer.RenderFloat(out.data(), out.size());
  EXPECT_THAT(out, Each(0.0f));
}

}  // namespace
}  // namespace lumivane

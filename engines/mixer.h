// The portable sound engine: wave files decoded and resampled once at load, mixed into memory
// on demand. The show thread calls the SoundEngine operations while a host's audio thread pulls
// samples with Render; the two meet only in short critical sections over the voice table, so
// neither ever waits for the other's work (decoding happens before the lock, mixing after it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engines/services.h"
#include "engines/sound_engine.h"
#include "engines/wav.h"

namespace lumivane {

// Hundredths of a decibel of attenuation to a linear gain: 0 and above is unity, -2000 is 0.1,
// -10000 and below is silence.
float VolumeToGain(std::int32_t volume);

// Converts interleaved samples to `out_channels` (1 or 2) at `out_rate` with linear
// interpolation. Mono is copied to both sides; stereo to mono is the mean of the pair; wider
// sources keep their first two channels (front left and right). At most `max_frames` are kept.
std::vector<float> ConvertPcm(const Pcm& pcm, int out_rate, int out_channels, std::size_t max_frames);

// The master limiter: a look-ahead peak limiter over interleaved frames. Every frame leaves
// `lookahead` later than it came in, scaled by a gain that keeps its loudest channel at or
// below `ceiling`. The gain moves only smoothly: it ramps down over the look-ahead, so it has
// arrived when the peak does (no overshoot, no click), holds the lowest value the look-ahead
// sees, and recovers exponentially with the `release` time constant, so a loud moment is turned
// down as a whole instead of being distorted, and the level does not pump between its peaks.
// Both channels share one gain, keeping the stereo image. Nothing is allocated after
// construction.
class PeakLimiter {
 public:
  struct Stats {
    std::uint64_t frames = 0;          // frames processed
    std::uint64_t reduced_frames = 0;  // frames that left turned down by more than 0.01 dB
    std::uint64_t reductions = 0;      // separate stretches of such frames
    float lowest_gain = 1.0f;
  };

  PeakLimiter(int rate, int channels, float ceiling, double lookahead_seconds, double release_seconds);

  // In place: `samples` holds `frames` interleaved frames and receives the limited frames of
  // `lookahead_frames()` earlier.
  void Process(float* samples, std::size_t frames);
  // Forgets the delayed frames (silence follows) and any gain reduction.
  void Reset();

  std::size_t lookahead_frames() const { return lookahead_; }
  float ceiling() const { return ceiling_; }
  const Stats& stats() const { return stats_; }

 private:
  struct Held {
    std::uint64_t frame;
    float gain;
  };

  const std::size_t channels_;
  const std::size_t lookahead_;  // M frames, at least 1
  const float ceiling_;
  const float release_step_;  // share of the way back to the held gain per frame
  std::vector<float> delay_;  // M frames, a ring
  std::vector<float> ramp_;   // the last M released gains, a ring, averaged into the output gain
  std::vector<Held> held_;    // a ring of M + 1: the running minimum of the required gains
  std::size_t held_first_ = 0;
  std::size_t held_count_ = 0;
  std::size_t pos_ = 0;
  std::uint64_t frame_ = 0;
  double ramp_sum_ = 0;
  float released_ = 1.0f;
  bool reducing_ = false;
  Stats stats_;
};

class Mixer : public SoundEngine {
 public:
  static constexpr int kMaxVoices = 32;
  // Longer sounds are cut to this length at load so one file cannot eat the memory.
  static constexpr int kMaxSoundSeconds = 60;

  // The master limiter: peaks held to the soft knee, 5 ms look-ahead, 100 ms release.
  static constexpr double kLimiterLookaheadSeconds = 0.005;
  static constexpr double kLimiterReleaseSeconds = 0.1;
  enum class Limiter { kOn, kOff };

  // Rates outside 8000..192000 fall back to 44100; channels are clamped to 1..2. Without the
  // limiter (kOff, for looking at the mixing itself) nothing is delayed and only the soft knee
  // keeps the sum in range.
  explicit Mixer(FileSource& files, int output_rate = 44100, int output_channels = 2,
                 Limiter limiter = Limiter::kOn);
  ~Mixer() override;
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  BufferId Load(const std::string& path) override;
  void SetVolume(BufferId buffer, std::int32_t volume) override;
  // The flags are ignored: every play is a single pass from the start. A buffer already
  // playing gets another voice; with every voice busy the oldest one is taken over.
  void Play(BufferId buffer, std::int32_t flags_a, std::int32_t flags_b) override;
  // Stops the buffer's voices and forgets it; 0, unknown and released numbers are ignored.
  void Release(BufferId buffer) override;
  // Stops every voice, and drops what the limiter still holds back; loaded buffers stay and can
  // be played again.
  void StopAll() override;
  void SetVisible(bool visible) override {}

  // Mixes the next `frames` frames, interleaved with output_channels() samples each. Safe to
  // call from one audio thread while another thread uses the operations above; only one thread
  // may render at a time.
  void Render(std::int16_t* out, std::size_t frames);
  // The same, as floats in [-1, 1].
  void RenderFloat(float* out, std::size_t frames);

  int output_rate() const { return rate_; }
  int output_channels() const { return channels_; }
  // Voices playing now (for hosts that pause an idle device, and for tests).
  int active_voices() const;
  // How much later than mixed a sound is heard: the limiter's look-ahead (0 without it).
  std::size_t latency_frames() const { return limiter_ ? limiter_->lookahead_frames() : 0; }
  // The limiter's figures; read them only from the rendering thread, or when it is idle.
  PeakLimiter::Stats limiter_stats() const { return limiter_ ? limiter_->stats() : PeakLimiter::Stats{}; }

 private:
  struct Sound {
    std::vector<float> samples;  // at the output rate and channel count
    std::size_t frames = 0;
  };
  struct Buffer {
    std::shared_ptr<const Sound> sound;
    float gain = 1.0f;
  };
  struct Voice {
    std::shared_ptr<const Sound> sound;  // null: free
    BufferId buffer = 0;
    float gain = 1.0f;
    std::size_t position = 0;  // next frame to play
    std::uint64_t started = 0;     // play order, to find the oldest
    std::uint32_t generation = 0;  // bumped whenever the voice starts or stops
  };
  using Voices = std::array<Voice, kMaxVoices>;

  using Dropped = std::vector<std::shared_ptr<const Sound>>;

  // Audio thread: copy the voices out, mix the copies, then write their positions back.
  // TakeSnapshot also empties the limiter when StopAll asked for it.
  void TakeSnapshot();
  void MixSnapshot(float* out, std::size_t frames);
  void CommitSnapshot();
  // Empties a voice; its sound goes to `dropped` so the memory is freed outside the lock.
  static void Stop(Voice& v, Dropped& dropped);

  FileSource& files_;
  const int rate_;
  const int channels_;

  // Guards the buffer table and the voices; held only while they are read or updated.
  mutable std::mutex mutex_;
  std::map<BufferId, Buffer> buffers_;
  BufferId next_id_ = 1;
  Voices voices_;
  std::uint64_t play_count_ = 0;

  bool flush_limiter_ = false;  // set by StopAll, taken by the audio thread

  // The audio thread's own copy of the voices during one Render, and its limiter (no lock needed).
  Voices snapshot_;
  std::unique_ptr<PeakLimiter> limiter_;
};

}  // namespace lumivane

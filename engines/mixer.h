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

class Mixer : public SoundEngine {
 public:
  static constexpr int kMaxVoices = 32;
  // Longer sounds are cut to this length at load so one file cannot eat the memory.
  static constexpr int kMaxSoundSeconds = 60;

  // Rates outside 8000..192000 fall back to 44100; channels are clamped to 1..2.
  explicit Mixer(FileSource& files, int output_rate = 44100, int output_channels = 2);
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
  // Stops every voice; loaded buffers stay and can be played again.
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

  // The audio thread's own copy of the voices during one Render (no lock needed).
  Voices snapshot_;
};

}  // namespace lumivane

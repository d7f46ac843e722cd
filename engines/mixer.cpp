#include "engines/mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumivane {
namespace {

constexpr int kDefaultRate = 44100;
constexpr int kMinOutputRate = 8000;
constexpr int kMaxOutputRate = 192000;
constexpr std::int32_t kSilentVolume = -10000;
// Mixes up to this many frames at a time into a stack buffer for the 16-bit output.
constexpr std::size_t kChunkFrames = 256;

// Linear up to the knee, then bends smoothly towards full scale, so overlapping bursts get
// rounded off instead of wrapping or hard-clipping.
constexpr float kKnee = 0.75f;
float SoftClip(float x) {
  const float a = std::fabs(x);
  if (a <= kKnee) return x;
  const float room = 1.0f - kKnee;
  return std::copysign(kKnee + room * std::tanh((a - kKnee) / room), x);
}

std::int16_t ToInt16(float x) {
  return std::int16_t(std::lround(std::clamp(SoftClip(x), -1.0f, 1.0f) * 32767.0f));
}

// Gains above this (-0.01 dB) count as no reduction in the limiter's figures.
constexpr float kReducingBelow = 0.99885f;

}  // namespace

PeakLimiter::PeakLimiter(int rate, int channels, float ceiling, double lookahead_seconds, double release_seconds)
    : channels_(std::size_t(std::max(channels, 1))),
      lookahead_(std::max<std::size_t>(1, std::size_t(std::lround(double(rate) * lookahead_seconds)))),
      ceiling_(ceiling),
      release_step_(float(1.0 - std::exp(-1.0 / std::max(1.0, double(rate) * release_seconds)))),
      delay_(lookahead_ * channels_),
      ramp_(lookahead_),
      held_(lookahead_ + 1) {
  Reset();
}

void PeakLimiter::Reset() {
  std::fill(delay_.begin(), delay_.end(), 0.0f);
  std::fill(ramp_.begin(), ramp_.end(), 1.0f);
  ramp_sum_ = double(lookahead_);
  held_first_ = held_count_ = 0;
  pos_ = 0;
  released_ = 1.0f;
  reducing_ = false;
}

// Why the ceiling holds: the frame leaving at step i came in at i - M. The held gain at every
// step k in (i - M, i] is the minimum of the required gains over [k - M, k], which includes
// i - M; the released gain never exceeds the held one; and the output gain is the mean of the
// last M released gains, so it is at most the gain frame i - M required.
void PeakLimiter::Process(float* samples, std::size_t frames) {
  const std::size_t window = lookahead_ + 1;
  for (std::size_t f = 0; f < frames; ++f, ++frame_) {
    float* frame = samples + f * channels_;
    float peak = 0.0f;
    for (std::size_t c = 0; c < channels_; ++c) peak = std::max(peak, std::fabs(frame[c]));
    const float required = peak > ceiling_ ? ceiling_ / peak : 1.0f;

    // Running minimum over the last M + 1 frames: a queue of rising gains, oldest first.
    if (held_count_ > 0 && held_[held_first_].frame + window <= frame_) {
      held_first_ = (held_first_ + 1) % window;
      --held_count_;
    }
    while (held_count_ > 0 && held_[(held_first_ + held_count_ - 1) % window].gain >= required) --held_count_;
    held_[(held_first_ + held_count_) % window] = {frame_, required};
    ++held_count_;
    const float held = held_[held_first_].gain;

    released_ = held < released_ ? held : released_ + (held - released_) * release_step_;
    ramp_sum_ += double(released_) - double(ramp_[pos_]);
    ramp_[pos_] = released_;
    // The running sum can drift by rounding; it never lets the gain above what was held.
    const float gain = std::min(float(ramp_sum_ / double(lookahead_)), 1.0f);

    float* delayed = delay_.data() + pos_ * channels_;
    for (std::size_t c = 0; c < channels_; ++c) {
      const float in = frame[c];
      frame[c] = delayed[c] * gain;
      delayed[c] = in;
    }
    pos_ = (pos_ + 1) % lookahead_;

    ++stats_.frames;
    // The release only approaches unity; below a hundredth of a decibel counts as reducing.
    const bool reducing = gain < kReducingBelow;
    if (reducing) {
      ++stats_.reduced_frames;
      if (!reducing_) ++stats_.reductions;
      stats_.lowest_gain = std::min(stats_.lowest_gain, gain);
    }
    reducing_ = reducing;
  }
}

float VolumeToGain(std::int32_t volume) {
  if (volume >= 0) return 1.0f;
  if (volume <= kSilentVolume) return 0.0f;
  return float(std::pow(10.0, double(volume) / 2000.0));
}

std::vector<float> ConvertPcm(const Pcm& pcm, int out_rate, int out_channels, std::size_t max_frames) {
  const std::size_t in_frames = pcm.frames();
  if (in_frames == 0 || pcm.sample_rate <= 0 || out_rate <= 0 || out_channels < 1 || out_channels > 2) {
    return {};
  }
  const std::uint64_t in_rate = std::uint64_t(pcm.sample_rate);
  const std::uint64_t rate = std::uint64_t(out_rate);
  const std::uint64_t wanted = (std::uint64_t(in_frames) * rate + in_rate / 2) / in_rate;
  const std::size_t frames = std::size_t(std::min<std::uint64_t>(wanted, max_frames));

  const std::size_t stride = std::size_t(pcm.channels);
  const bool mono_source = stride == 1;
  auto left = [&](std::size_t f) { return pcm.samples[f * stride]; };
  auto right = [&](std::size_t f) { return pcm.samples[f * stride + (mono_source ? 0 : 1)]; };

  std::vector<float> out(frames * std::size_t(out_channels));
  // The exact source position i * in_rate / out_rate, as whole frame `at` and fraction
  // `remainder` / rate, stepped from one frame to the next in 32-bit integers (both rates are
  // ints): 64-bit division and conversion, per sample, are library calls on a 32-bit processor,
  // and there they took most of the show's load.
  const auto whole_step = std::size_t(in_rate / rate);
  const auto remainder_step = std::uint32_t(in_rate % rate), rate32 = std::uint32_t(rate);
  if (remainder_step == 0) {
    // Whole frames only, as when the rates match: no fraction to interpolate by.
    for (std::size_t i = 0, at = 0; i < frames; ++i, at += whole_step) {
      if (out_channels == 1) {
        out[i] = 0.5f * (left(at) + right(at));
      } else {
        out[2 * i] = left(at);
        out[2 * i + 1] = right(at);
      }
    }
    return out;
  }
  std::size_t at = 0;
  std::uint32_t remainder = 0;
  for (std::size_t i = 0; i < frames; ++i, at += whole_step, remainder += remainder_step) {
    if (remainder >= rate32) {
      remainder -= rate32;
      ++at;
    }
    const float t = float(double(remainder) / double(rate32));
    const std::size_t next = std::min(at + 1, in_frames - 1);
    const float l = left(at) + (left(next) - left(at)) * t;
    const float r = right(at) + (right(next) - right(at)) * t;
    if (out_channels == 1) {
      out[i] = 0.5f * (l + r);
    } else {
      out[2 * i] = l;
      out[2 * i + 1] = r;
    }
  }
  return out;
}

Mixer::Mixer(FileSource& files, int output_rate, int output_channels, Limiter limiter)
    : files_(files),
      rate_(output_rate >= kMinOutputRate && output_rate <= kMaxOutputRate ? output_rate : kDefaultRate),
      channels_(std::clamp(output_channels, 1, 2)) {
  // Held to the knee, the limited mix passes the knee untouched; the knee only rounds off what
  // gets past the limiter.
  if (limiter == Limiter::kOn) {
    limiter_ = std::make_unique<PeakLimiter>(rate_, channels_, kKnee, kLimiterLookaheadSeconds,
                                             kLimiterReleaseSeconds);
  }
}

Mixer::~Mixer() = default;

BufferId Mixer::Load(const std::string& path) {
  // Decoding and resampling happen before the lock: the audio thread never waits for them.
  auto sound = std::make_shared<Sound>();
  if (auto bytes = files_.ReadAll(path)) {
    if (auto pcm = DecodeWav(*bytes)) {
      const std::size_t max_frames = std::size_t(rate_) * kMaxSoundSeconds;
      sound->samples = ConvertPcm(*pcm, rate_, channels_, max_frames);
      sound->frames = sound->samples.size() / std::size_t(channels_);
    }
  }
  std::lock_guard lock(mutex_);
  if (next_id_ == std::numeric_limits<BufferId>::max()) return 0;  // numbers are never reused
  const BufferId id = next_id_++;
  buffers_[id] = Buffer{std::move(sound), 1.0f};
  return id;
}

void Mixer::SetVolume(BufferId buffer, std::int32_t volume) {
  const float gain = VolumeToGain(volume);
  std::lock_guard lock(mutex_);
  const auto it = buffers_.find(buffer);
  if (it == buffers_.end()) return;
  it->second.gain = gain;
  for (Voice& v : voices_) {
    if (v.sound && v.buffer == buffer) v.gain = gain;
  }
}

void Mixer::Stop(Voice& v, Dropped& dropped) {
  if (v.sound) dropped.push_back(std::move(v.sound));
  v.sound.reset();
  v.buffer = 0;
  v.position = 0;
  ++v.generation;
}

void Mixer::Play(BufferId buffer, std::int32_t, std::int32_t) {
  Dropped dropped;
  dropped.reserve(1);
  std::lock_guard lock(mutex_);
  const auto it = buffers_.find(buffer);
  if (it == buffers_.end() || it->second.sound->frames == 0) return;
  auto slot = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.sound; });
  if (slot == voices_.end()) {
    slot = std::min_element(voices_.begin(), voices_.end(),
                            [](const Voice& a, const Voice& b) { return a.started < b.started; });
  }
  Stop(*slot, dropped);
  slot->sound = it->second.sound;
  slot->buffer = buffer;
  slot->gain = it->second.gain;
  slot->started = ++play_count_;
}

void Mixer::Release(BufferId buffer) {
  Dropped dropped;
  dropped.reserve(kMaxVoices + 1);
  std::lock_guard lock(mutex_);
  const auto it = buffers_.find(buffer);
  if (it == buffers_.end()) return;
  dropped.push_back(std::move(it->second.sound));
  buffers_.erase(it);
  for (Voice& v : voices_) {
    if (v.sound && v.buffer == buffer) Stop(v, dropped);
  }
}

void Mixer::StopAll() {
  Dropped dropped;
  dropped.reserve(kMaxVoices);
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (v.sound) Stop(v, dropped);
  }
  flush_limiter_ = true;
}

int Mixer::active_voices() const {
  std::lock_guard lock(mutex_);
  return int(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return bool(v.sound); }));
}

void Mixer::TakeSnapshot() {
  bool flush = false;
  {
    std::lock_guard lock(mutex_);
    snapshot_ = voices_;
    std::swap(flush, flush_limiter_);
  }
  if (flush && limiter_) limiter_->Reset();
}

void Mixer::MixSnapshot(float* out, std::size_t frames) {
  const auto ch = std::size_t(channels_);
  for (Voice& v : snapshot_) {
    if (!v.sound || v.position >= v.sound->frames) continue;
    const std::size_t n = std::min(frames, v.sound->frames - v.position);
    const float* src = v.sound->samples.data() + v.position * ch;
    for (std::size_t k = 0; k < n * ch; ++k) out[k] += v.gain * src[k];
    v.position += n;
  }
}

void Mixer::CommitSnapshot() {
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < voices_.size(); ++i) {
      const Voice& done = snapshot_[i];
      Voice& live = voices_[i];
      // A voice the show thread restarted or stopped meanwhile keeps what the show gave it.
      if (!done.sound || live.generation != done.generation) continue;
      if (done.position >= done.sound->frames) {
        live.sound.reset();  // the snapshot still holds the sound, so nothing is freed here
        live.buffer = 0;
        live.position = 0;
        ++live.generation;
      } else {
        live.position = done.position;
      }
    }
  }
  // Outside the lock: this frees a sound only if the show thread released it mid-mix.
  for (Voice& v : snapshot_) v.sound.reset();
}

void Mixer::RenderFloat(float* out, std::size_t frames) {
  if (out == nullptr || frames == 0) return;
  const std::size_t count = frames * std::size_t(channels_);
  std::fill(out, out + count, 0.0f);
  TakeSnapshot();
  MixSnapshot(out, frames);
  CommitSnapshot();
  if (limiter_) limiter_->Process(out, frames);
  std::transform(out, out + count, out, SoftClip);
}

void Mixer::Render(std::int16_t* out, std::size_t frames) {
  if (out == nullptr || frames == 0) return;
  float chunk[kChunkFrames * 2];
  TakeSnapshot();
  for (std::size_t done = 0; done < frames;) {
    const std::size_t n = std::min(kChunkFrames, frames - done);
    const std::size_t count = n * std::size_t(channels_);
    std::fill(chunk, chunk + count, 0.0f);
    MixSnapshot(chunk, n);
    if (limiter_) limiter_->Process(chunk, n);
    std::transform(chunk, chunk + count, out + done * std::size_t(channels_), ToInt16);
    done += n;
  }
  CommitSnapshot();
}

}  // namespace lumivane

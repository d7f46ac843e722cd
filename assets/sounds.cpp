#include "assets/sounds.h"

#include <algorithm>
#include <cmath>

#include "assets/rng.h"

namespace lumivane::assets {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRate = float(kSampleRate);

std::vector<float> Silence(float seconds) { return std::vector<float>(std::size_t(seconds * kRate), 0.0f); }

// One-pole low-pass.
class LowPass {
 public:
  explicit LowPass(float cutoff) { Tune(cutoff); }
  void Tune(float cutoff) { a_ = 1 - std::exp(-2 * kPi * cutoff / kRate); }
  float operator()(float x) { return y_ += a_ * (x - y_); }

 private:
  float a_ = 0, y_ = 0;
};

// Band-pass biquad (0 dB peak), retunable sample by sample for sweeps.
class BandPass {
 public:
  void Tune(float centre, float q) {
    const float w = 2 * kPi * centre / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0_ = alpha / a0;
    b2_ = -alpha / a0;
    a1_ = -2 * std::cos(w) / a0;
    a2_ = (1 - alpha) / a0;
  }
  float operator()(float x) {
    const float y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  float b0_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

float Seconds(std::size_t i) { return float(i) / kRate; }

// Rise over `attack` seconds, then fall exponentially with time constant `decay`.
float Strike(float t, float attack, float decay) {
  if (t < 0) return 0;
  return t < attack ? t / attack : std::exp(-(t - attack) / decay);
}

// Scale to the common peak level and round the ends off so playback never clicks.
void Finish(std::vector<float>& s, float fade_in, float fade_out) {
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::abs(v));
  const float gain = peak > 0 ? kPeakLevel / peak : 0;
  const std::size_t in = std::size_t(fade_in * kRate), out = std::size_t(fade_out * kRate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    float g = gain;
    if (i < in) g *= 0.5f - 0.5f * std::cos(kPi * i / in);
    if (i + out >= s.size()) g *= 0.5f - 0.5f * std::cos(kPi * float(s.size() - 1 - i) / out);
    s[i] *= g;
  }
}

// A whistling rocket: a rising tone with a breathy hiss around it.
std::vector<float> Whistle() {
  const float length = 1.15f;
  auto s = Silence(length);
  Rng rng(11);
  BandPass hiss;
  float phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = Seconds(i), x = t / length;
    const float freq = 900 + 2100 * std::pow(x, 0.7f) + 25 * std::sin(2 * kPi * 7 * t);
    phase += 2 * kPi * freq / kRate;
    if (phase > 2 * kPi) phase -= 2 * kPi;
    const float swell = std::min(1.0f, t / 0.12f) * (1 - 0.35f * x);
    const float tone = (std::sin(phase) + 0.18f * std::sin(2 * phase)) * swell * (0.9f + 0.1f * std::sin(2 * kPi * 13 * t));
    hiss.Tune(freq * 1.1f, 1.5f);
    s[i] = 0.55f * tone + 1.1f * hiss(rng.Signed()) * swell;
  }
  Finish(s, 0.02f, 0.25f);
  return s;
}

// A plain rising whoosh with a puff at the start and fizzing sparks.
std::vector<float> Whoosh() {
  const float length = 0.95f;
  auto s = Silence(length);
  Rng rng(22);
  BandPass body;
  LowPass thump(180), fizz_smooth(6000);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = Seconds(i), x = t / length;
    body.Tune(250 + 2200 * x * x, 0.9f);
    const float noise = rng.Signed();
    const float rush = body(noise) * std::sin(kPi * std::min(1.0f, x * 1.15f)) * 1.8f;
    const float puff = thump(rng.Signed()) * Strike(t, 0.004f, 0.05f) * 5.0f;
    const float fizz = rng.Uniform() < 0.004f ? rng.Signed() : 0.0f;
    s[i] = rush + puff + fizz_smooth(fizz) * 3.0f * (1 - x);
  }
  Finish(s, 0.004f, 0.2f);
  return s;
}

struct BoomShape {
  float length;
  float pitch_from, pitch_to;  // the thump's falling pitch, Hz
  float decay;                 // seconds
  float body_cutoff;           // Hz, the rumble's colour
  float crackle;               // crackles per second at their busiest (0 = none)
  std::uint64_t seed;
};

// A shell breaking: a low thump, a rumble, echoes off the town, perhaps crackle.
std::vector<float> Boom(const BoomShape& b) {
  auto s = Silence(b.length);
  Rng rng(b.seed);
  LowPass body1(b.body_cutoff), body2(b.body_cutoff), air(3500);
  float phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = Seconds(i);
    const float freq = b.pitch_to + (b.pitch_from - b.pitch_to) * std::exp(-t / 0.12f);
    phase += 2 * kPi * freq / kRate;
    const float thump = std::sin(phase) * Strike(t, 0.004f, b.decay);
    const float rumble = body2(body1(rng.Signed())) * Strike(t, 0.003f, b.decay * 0.8f) * 9.0f;
    const float crack = air(rng.Signed()) * Strike(t, 0.001f, 0.012f) * 1.2f;
    s[i] = 0.9f * thump + rumble + crack;
  }
  // Echoes off the buildings: later, softer, duller.
  const std::vector<float> dry = s;
  for (const auto& [delay, gain] : {std::pair{0.23f, 0.35f}, std::pair{0.51f, 0.18f}, std::pair{0.83f, 0.09f}}) {
    const std::size_t d = std::size_t(delay * kRate);
    LowPass dull(900);
    for (std::size_t i = d; i < s.size(); ++i) s[i] += gain * dull(dry[i - d]);
  }
  if (b.crackle > 0) {
    // Crackles: short bright ticks scattered over the cloud's life, thinning out.
    BandPass tick;
    tick.Tune(3200, 1.2f);
    std::vector<float> pops(s.size(), 0.0f);
    for (float t = 0.22f; t < b.length - 0.3f;) {
      const float rate = b.crackle * std::exp(-(t - 0.22f) / 0.7f) + 8;
      t += -std::log(1 - rng.Uniform() * 0.999f) / rate;
      const std::size_t at = std::size_t(t * kRate);
      const float amp = rng.Range(0.15f, 0.6f);
      for (std::size_t k = 0; k < 200 && at + k < pops.size(); ++k) pops[at + k] += amp * rng.Signed() * std::exp(-float(k) / 50.0f);
    }
    for (std::size_t i = 0; i < s.size(); ++i) s[i] += 2.2f * tick(pops[i]);
  }
  Finish(s, 0.003f, 0.3f);
  return s;
}

}  // namespace

std::vector<float> SynthLaunch(int variant) { return variant == 2 ? Whoosh() : Whistle(); }

std::vector<float> SynthBurst(int variant) {
  static constexpr BoomShape kDeep{1.8f, 70, 38, 0.38f, 320, 0, 33};
  static constexpr BoomShape kCrackling{2.0f, 95, 52, 0.26f, 520, 220, 44};
  return Boom(variant == 2 ? kCrackling : kDeep);
}

}  // namespace lumivane::assets

// The four sound effects, synthesised: two launch sounds and two burst sounds.
#pragma once

#include <vector>

namespace lumivane::assets {

constexpr int kSampleRate = 44100;

// Mono samples in [-1, 1] at kSampleRate. variant 1 or 2.
std::vector<float> SynthLaunch(int variant);
std::vector<float> SynthBurst(int variant);

// Loudest sample the effects are scaled to: -3 dBFS, well clear of clipping.
constexpr float kPeakLevel = 0.708f;

}  // namespace lumivane::assets

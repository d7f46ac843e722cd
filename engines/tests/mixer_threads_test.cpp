// The show thread changes the voices while an audio thread keeps pulling samples: run under
// ThreadSanitizer (and AddressSanitizer) this is what finds a racy hand-off or a sound freed
// while it is being mixed.
#include "engines/mixer.h"
#include "engines/tests/support/memory_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace lumivane {
namespace {

using test_support::MemoryFiles;

std::vector<std::uint8_t> ConstantWav(float value, std::size_t frames, int rate) {
  Pcm p;
  p.channels = 1;
  p.sample_rate = rate;
  p.samples.assign(frames, value);
  return EncodeWav16(p);
}

// Pulls audio until told to stop, alternating the two output forms, and records what it saw.
class AudioThread {
 public:
  explicit AudioThread(Mixer& mixer) : mixer_(mixer), thread_([this] { Run(); }) {}
  ~AudioThread() { Stop(); }

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Waits until `n` more renders have finished, so everything the show thread did before the
  // call has reached the output.
  void WaitRenders(int n) {
    const int target = renders_.load() + n;
    while (renders_.load() < target) std::this_thread::yield();
  }
  // Waits, for at most `max_renders` renders, until one is audible after `seen` audible ones.
  bool WaitAudible(int seen, int max_renders) {
    const int limit = renders_.load() + max_renders;
    while (audible_.load() <= seen) {
      if (renders_.load() > limit) return false;
      std::this_thread::yield();
    }
    return true;
  }
  bool last_was_silent() const { return last_silent_.load(); }
  int out_of_range() const { return out_of_range_.load(); }
  int audible() const { return audible_.load(); }

 private:
  void Run() {
    const std::size_t frames = 200;
    std::vector<std::int16_t> pcm(frames * 2);
    std::vector<float> fl(frames * 2);
    for (int i = 0; !stop_; ++i) {
      bool silent = true;
      if (i % 2 == 0) {
        mixer_.Render(pcm.data(), frames);
        for (std::int16_t s : pcm) silent = silent && s == 0;
      } else {
        mixer_.RenderFloat(fl.data(), frames);
        for (float s : fl) {
          silent = silent && s == 0.0f;
          if (!std::isfinite(s) || std::fabs(s) > 1.0f) ++out_of_range_;
        }
      }
      if (!silent) ++audible_;
      last_silent_ = silent;
      ++renders_;
    }
  }

  Mixer& mixer_;
  std::atomic<bool> stop_{false};
  std::atomic<int> renders_{0};
  std::atomic<int> audible_{0};
  std::atomic<int> out_of_range_{0};
  std::atomic<bool> last_silent_{true};
  std::thread thread_;
};

TEST(MixerThreads, ShowThreadOperationsRaceFreeWithRendering) {
  MemoryFiles files;
  files.files["short.wav"] = ConstantWav(0.3f, 300, 22050);
  files.files["long.wav"] = ConstantWav(0.2f, 44100, 44100);
  files.files["loud.wav"] = ConstantWav(0.9f, 1000, 48000);
  Mixer mixer(files, 44100, 2);
  const char* names[] = {"short.wav", "long.wav", "loud.wav", "missing.wav"};

  AudioThread audio(mixer);
  audio.WaitRenders(1);
  std::vector<BufferId> loaded;
  for (int i = 0; i < 3000; ++i) {
    if (loaded.size() < 6 || i % 97 == 0) loaded.push_back(mixer.Load(names[i % 4]));
    const BufferId b = loaded[std::size_t(i * 7) % loaded.size()];
    mixer.SetVolume(b, -(i % 3000));
    mixer.Play(b, -1, -1);
    if (i % 13 == 0) {
      // Release while it is very likely being mixed, then forget it like the show does.
      mixer.Release(b);
      mixer.Release(b);
      std::erase(loaded, b);
    }
    if (i % 211 == 0) mixer.StopAll();
    if (i % 50 == 0) std::this_thread::yield();
  }

  // The hand-off delivers: a fresh play is heard, and StopAll silences the next full render.
  mixer.StopAll();
  audio.WaitRenders(2);
  EXPECT_TRUE(audio.last_was_silent());
  const BufferId last = mixer.Load("long.wav");
  const int audible_before = audio.audible();
  mixer.Play(last, -1, -1);
  EXPECT_TRUE(audio.WaitAudible(audible_before, 100000));
  mixer.StopAll();
  audio.WaitRenders(2);
  EXPECT_TRUE(audio.last_was_silent());
  for (BufferId b : loaded) mixer.Release(b);
  mixer.Release(last);
  audio.Stop();

  EXPECT_GT(audio.audible(), 0);
  EXPECT_EQ(audio.out_of_range(), 0);
  EXPECT_EQ(mixer.active_voices(), 0);
}

}  // namespace
}  // namespace lumivane

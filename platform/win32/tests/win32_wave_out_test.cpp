// The waveOut player: with a device it pulls buffers on its own thread and stops cleanly; with
// none (as under Wine here) it reports sound off and never calls the renderer.
#include "platform/win32/wave_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace lumivane::win32 {
namespace {

TEST(WaveOutPlayer, PullsWhileRunningAndNeverAfterStop) {
  std::atomic<int> calls{0};
  std::atomic<bool> wrong_size{false};
  WaveOutPlayer player(
      [&](std::int16_t* out, std::size_t frames) {
        if (frames != 44100 * 20 / 1000) wrong_size = true;
        std::fill(out, out + frames * 2, std::int16_t(0));
        ++calls;
      },
      44100, 2, 20, 3);
  const bool started = player.Start();
  EXPECT_EQ(player.running(), started);
  if (started) {
    // Three buffers are filled at once; later ones only as the device hands buffers back.
    for (int i = 0; i < 300 && calls < 10; ++i) Sleep(10);
    EXPECT_GE(calls.load(), 10) << "buffers came back from the device";
  } else {
    EXPECT_EQ(calls.load(), 0);
  }
  player.Stop();
  const int after = calls;
  Sleep(100);
  EXPECT_EQ(calls.load(), after);
  EXPECT_FALSE(player.running());
  EXPECT_FALSE(wrong_size);
  player.Stop();  // a second stop is harmless
}

TEST(WaveOutPlayer, WithoutRendererItDoesNotStart) {
  WaveOutPlayer player(nullptr, 44100, 2);
  EXPECT_FALSE(player.Start());
  EXPECT_FALSE(player.running());
}

TEST(WaveOutPlayer, DestroyedWhileRunning) {
  std::atomic<int> calls{0};
  {
    WaveOutPlayer player([&](std::int16_t* out, std::size_t frames) {
      std::fill(out, out + frames, std::int16_t(0));
      ++calls;
    }, 22050, 1, 10, 2);
    player.Start();
  }
  const int after = calls;
  Sleep(50);
  EXPECT_EQ(calls.load(), after);
}

}  // namespace
}  // namespace lumivane::win32

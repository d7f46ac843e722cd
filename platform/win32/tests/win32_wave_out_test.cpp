// The waveOut player: with a device it pulls buffers on its own thread and stops cleanly; with
// none (as under Wine here) it reports sound off and never calls the renderer.
#include "platform/win32/wave_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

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

// The device may be opened on another thread, ahead of playing: opening renders nothing, and
// playing afterwards pulls as a plain start does. Without a device both say sound is off.
TEST(WaveOutPlayer, OpenedOnAnotherThreadThenPlayed) {
  std::atomic<int> calls{0};
  WaveOutPlayer player(
      [&](std::int16_t* out, std::size_t frames) {
        std::fill(out, out + frames * 2, std::int16_t(0));
        ++calls;
      },
      44100, 2, 20, 3);
  bool opened = false;
  std::thread opener([&] { opened = player.Open(); });
  opener.join();
  EXPECT_EQ(player.open(), opened);
  EXPECT_FALSE(player.running());
  Sleep(50);
  EXPECT_EQ(calls.load(), 0) << "nothing is rendered before playing";
  EXPECT_EQ(player.Start(), opened) << "playing neither opens a second device nor finds one the open did not";
  EXPECT_EQ(player.running(), opened);
  if (opened) {
    for (int i = 0; i < 300 && calls < 10; ++i) Sleep(10);
    EXPECT_GE(calls.load(), 10);
  } else {
    EXPECT_EQ(calls.load(), 0);
  }
  player.Stop();
  EXPECT_FALSE(player.open());
  EXPECT_FALSE(player.running());
}

// Opened and never played: stopping (or destroying) it closes the device without rendering.
TEST(WaveOutPlayer, OpenedAndClosedUnplayed) {
  std::atomic<int> calls{0};
  {
    WaveOutPlayer player([&](std::int16_t*, std::size_t) { ++calls; }, 44100, 2);
    player.Open();
  }
  EXPECT_EQ(calls.load(), 0);
}

TEST(WaveOutPlayer, WithoutRendererItDoesNotStart) {
  WaveOutPlayer player(nullptr, 44100, 2);
  EXPECT_FALSE(player.Open());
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

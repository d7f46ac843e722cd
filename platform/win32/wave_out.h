// Plays a pulled 16-bit PCM stream on the default waveOut device from a thread of its own: a few
// short buffers go round, each refilled as soon as the device hands it back.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace lumivane::win32 {

class WaveOutPlayer {
 public:
  // Fills `frames` interleaved frames; called on the player's thread only.
  using Render = std::function<void(std::int16_t* out, std::size_t frames)>;

  WaveOutPlayer(Render render, int rate, int channels, int buffer_ms = 25, int buffer_count = 4);
  ~WaveOutPlayer();
  WaveOutPlayer(const WaveOutPlayer&) = delete;
  WaveOutPlayer& operator=(const WaveOutPlayer&) = delete;

  // Opens the default device for the format without playing anything yet. False when there is
  // no usable device (or the format is refused): sound is then simply off. Opening can be slow,
  // so it may run on another thread than the rest, as long as nothing else touches the player
  // until it has returned.
  bool Open();
  // Opens the device when it is not open yet, then plays; false when sound is off.
  bool Start();
  // Stops the output, joins the thread and closes the device; no Render call happens after it
  // returns.
  void Stop();
  bool open() const { return device_ != nullptr; }
  bool running() const { return thread_.joinable(); }

 private:
  void Pump();
  void Fill(WAVEHDR& header);

  Render render_;
  int rate_;
  int channels_;
  std::size_t frames_per_buffer_;
  int buffer_count_;
  HWAVEOUT device_ = nullptr;
  HANDLE wake_ = nullptr;
  std::vector<std::vector<std::int16_t>> samples_;
  std::vector<WAVEHDR> headers_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace lumivane::win32

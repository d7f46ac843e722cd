/*
 * Plays audio pulled from a render callback on the waveOut mapper device as 16-bit PCM. Open opens
 * the device with an auto-reset event as its notification and prepares one header per buffer in
 * samples_. Start runs Pump on its own thread, which queues every buffer once. After that, each
 * time the event fires, Pump refills whichever buffers the device has marked done.
 */
#include "platform/win32/wave_out.h"

#include <algorithm>

namespace lumivane::win32 {

// Arguments are clamped rather than rejected; e.g. 44100 Hz and 25 ms give 44100 * 25 / 1000 =
// 1102 frames per buffer, the half frame truncated.
WaveOutPlayer::WaveOutPlayer(Render render, int rate, int channels, int buffer_ms, int buffer_count)
    : render_(std::move(render)),
      rate_(std::clamp(rate, 8000, 192000)),
      channels_(std::clamp(channels, 1, 2)),
      frames_per_buffer_(std::size_t(rate_) * std::size_t(std::clamp(buffer_ms, 5, 200)) / 1000),
      buffer_count_(std::clamp(buffer_count, 2, 16)) {}

WaveOutPlayer::~WaveOutPlayer() { Stop(); }

bool WaveOutPlayer::Open() {
  if (device_ || !render_) return device_ != nullptr;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels_);
  format.nSamplesPerSec = static_cast<DWORD>(rate_);
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(channels_ * 2);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;

  wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!wake_) return false;
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(wake_), 0, CALLBACK_EVENT) !=
      MMSYSERR_NOERROR) {
    CloseHandle(wake_);
    wake_ = nullptr;
    return false;
  }
  device_ = device;
  // Headers keep raw pointers into these vectors, so they must not be resized while the device is
  // open.
  samples_.assign(std::size_t(buffer_count_), std::vector<std::int16_t>(frames_per_buffer_ * std::size_t(channels_)));
  headers_.assign(std::size_t(buffer_count_), WAVEHDR{});
  for (int i = 0; i < buffer_count_; ++i) {
    WAVEHDR& h = headers_[std::size_t(i)];
    h.lpData = reinterpret_cast<LPSTR>(samples_[std::size_t(i)].data());
    h.dwBufferLength = static_cast<DWORD>(samples_[std::size_t(i)].size() * sizeof(std::int16_t));
    waveOutPrepareHeader(device_, &h, sizeof h);
  }
  return true;
}

bool WaveOutPlayer::Start() {
  if (!Open()) return false;
  // stop_ is cleared before the thread starts so a flag left by an earlier Stop does not end the
  // new pump at once; a thread already running is left alone.
  if (!thread_.joinable()) {
    stop_ = false;
    thread_ = std::thread([this] { Pump(); });
  }
  return true;
}

void WaveOutPlayer::Fill(WAVEHDR& header) {
  render_(reinterpret_cast<std::int16_t*>(header.lpData), frames_per_buffer_);
  waveOutWrite(device_, &header, sizeof header);
}

void WaveOutPlayer::Pump() {
  for (WAVEHDR& h : headers_) Fill(h);
  while (!stop_) {
    WaitForSingleObject(wake_, INFINITE);
    if (stop_) break;
    // The event is set once for any number of finished buffers: look at every one.
    for (WAVEHDR& h : headers_) {
      if (stop_) break;
      if (h.dwFlags & WHDR_DONE) Fill(h);
    }
  }
}

void WaveOutPlayer::Stop() {
  if (!device_) return;
  stop_ = true;
  SetEvent(wake_);
  // Joining first means no Fill runs during or after the reset; the reset hands back every queued
  // buffer so all of them can be unprepared.
  if (thread_.joinable()) thread_.join();
  waveOutReset(device_);
  for (WAVEHDR& h : headers_) waveOutUnprepareHeader(device_, &h, sizeof h);
  waveOutClose(device_);
  device_ = nullptr;
  CloseHandle(wake_);
  wake_ = nullptr;
}

}  // namespace lumivane::win32

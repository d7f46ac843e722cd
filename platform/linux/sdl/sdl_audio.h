// Sound out through SDL2: the audio device's callback pulls the mix, and every call the show
// makes into the sound engine holds the device lock, so the callback never sees a half-made change.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>

#include "engines/sound_engine.h"

namespace lumivane {

class SdlAudio {
 public:
  // `render` fills `frames` interleaved 16-bit frames; it runs on SDL's audio thread.
  using Render = std::function<void(std::int16_t* out, std::size_t frames)>;

  SdlAudio() = default;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() { Close(); }

  // False when no device could be opened; the show then runs silent.
  bool Open(int rate, int channels, Render render);
  void Close();
  bool open() const { return device_ != 0; }
  SDL_AudioDeviceID device() const { return device_; }

 private:
  static void Callback(void* self, Uint8* stream, int len);

  SDL_AudioDeviceID device_ = 0;
  int channels_ = 2;
  Render render_;
};

// Passes every operation on to `inner` while holding the audio device's lock (none without one).
class LockedSound : public SoundEngine {
 public:
  LockedSound(SoundEngine& inner, const SdlAudio& audio) : inner_(inner), audio_(audio) {}

  BufferId Load(const std::string& path) override;
  void SetVolume(BufferId buffer, int32_t volume) override;
  void Play(BufferId buffer, int32_t a, int32_t b) override;
  void Release(BufferId buffer) override;
  void StopAll() override;
  void SetVisible(bool visible) override;

 private:
  class Guard;
  SoundEngine& inner_;
  const SdlAudio& audio_;
};

}  // namespace lumivane

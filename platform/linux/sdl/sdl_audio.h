// Sound out through SDL2: the audio device's callback pulls the mix on SDL's audio thread.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>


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

}  // namespace lumivane

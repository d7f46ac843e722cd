#include "platform/linux/sdl/sdl_audio.h"

#include <dlfcn.h>

#include <cstring>

namespace lumivane {

namespace {

// ALSA's own error printer, which writes a dozen lines to stderr when a machine has no sound card
// while SDL tries its default device. The show says in one line why it is silent (SDL's reason),
// so ALSA's lines are only noise in a terminal or a screen saver daemon's log.
void IgnoreAlsaDiagnostic(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaDiagnostics() {
  const char* driver = SDL_GetCurrentAudioDriver();
  if (!driver || std::strcmp(driver, "alsa") != 0) return;
  // SDL loads the library itself; only the copy already loaded is of any use.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&IgnoreAlsaDiagnostic);
  dlclose(alsa);
}

}  // namespace

bool SdlAudio::Open(int rate, int channels, Render render) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  QuietAlsaDiagnostics();
  render_ = std::move(render);
  channels_ = channels;
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = 1024;  // ~23 ms at 44.1 kHz: short enough for a pop to sound with its burst
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  // No changes allowed: SDL converts whatever the device wants from our one format.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Callback(void* self, Uint8* stream, int len) {
  auto* audio = static_cast<SdlAudio*>(self);
  const std::size_t frames = std::size_t(len) / (sizeof(std::int16_t) * std::size_t(audio->channels_));
  if (audio->render_ && frames > 0) {
    audio->render_(reinterpret_cast<std::int16_t*>(stream), frames);
  } else {
    std::memset(stream, 0, std::size_t(len));
  }
}

}  // namespace lumivane

// The sound engine as the show uses it: one method per operation, numbered as the show knows them.
#pragma once

#include <cstdint>
#include <string>

namespace lumivane {

// 0 names no buffer; every operation on it is harmless.
using BufferId = std::int32_t;

class SoundEngine {
 public:
  virtual ~SoundEngine() = default;

  // A missing or undecodable file still yields a buffer; it plays silence.
  virtual BufferId Load(const std::string& path) = 0;                   // 1
  // Volume in hundredths of a decibel of attenuation: 0 loudest, -10000 silent.
  virtual void SetVolume(BufferId buffer, int32_t volume) = 0;          // 21
  // Starts the buffer from its beginning and returns at once.
  virtual void Play(BufferId buffer, int32_t flags_a, int32_t flags_b) = 0;  // 2
  virtual void Release(BufferId buffer) = 0;                            // 3
  virtual void StopAll() = 0;                                           // 8

  virtual void SetVisible(bool visible) = 0;
};

}  // namespace lumivane

// The sound engine as the show uses it: one method per operation.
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
  virtual BufferId Load(const std::string& path) = 0;
  // Volume in hundredths of a decibel of attenuation: 0 loudest, -10000 silent.
  virtual void SetVolume(BufferId buffer, int32_t volume) = 0;
  // Starts the buffer from its beginning and returns at once.
  virtual void Play(BufferId buffer, int32_t flags_a, int32_t flags_b) = 0;
  virtual void Release(BufferId buffer) = 0;
  virtual void StopAll() = 0;

  virtual void SetVisible(bool visible) = 0;
};

// Hands every operation to another engine unchanged; a wrapper overrides only what it adds to.
class ForwardingSound : public SoundEngine {
 public:
  explicit ForwardingSound(SoundEngine& inner) : inner_(inner) {}

  BufferId Load(const std::string& path) override { return inner_.Load(path); }
  void SetVolume(BufferId buffer, int32_t volume) override { inner_.SetVolume(buffer, volume); }
  void Play(BufferId buffer, int32_t flags_a, int32_t flags_b) override { inner_.Play(buffer, flags_a, flags_b); }
  void Release(BufferId buffer) override { inner_.Release(buffer); }
  void StopAll() override { inner_.StopAll(); }
  void SetVisible(bool visible) override { inner_.SetVisible(visible); }

 protected:
  SoundEngine& inner() { return inner_; }

 private:
  SoundEngine& inner_;
};

}  // namespace lumivane

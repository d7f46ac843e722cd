// The show window: loads the sprites and sounds, runs the frame cycle, the launch timer and the
// start-up timer, and ends the show on input. Portable: it reaches the system only through Host.
#pragma once

#include <cstdint>
#include <string>

#include "engines/display_engine.h"
#include "engines/sound_engine.h"
#include "settings/store.h"
#include "show/host.h"
#include "show/random.h"

namespace lumivane {

class Form1 : public DisplayEvents {
 public:
  // asset_folder ends with the host's path separator ("C:\\Ondrevik\\Tamberlin\\Lumivane\\" on
  // Windows); file names are appended to it.
  Form1(Host& host, DisplayEngine& display, SoundEngine& sound, SettingsStore& store, Random& random,
        std::string asset_folder);
  ~Form1() override;

  // The load handler (Form_Load): power hook, first-run seeding, show state, settings, cursor,
  // display and sprites, sound buffers.
  void Load();
  // The two one-second timers.
  void Timer1Tick();
  void Timer2Tick();
  // The monitor-power hook re-arms Timer1.
  void EnableTimer1() { timer1_enabled_ = true; }
  bool timer1_enabled() const { return timer1_enabled_; }

  // Display engine events.
  void OnFrame() override;                                                          // 11
  void OnMouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;   // 12
  void OnMouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;   // 13
  void OnKeyDown(int32_t key_code, int32_t shift) override;                         // 16

  // The unload handler; runs once, also when the host closes the window some other way.
  void Unload();
  // Restores the system and ends the program.
  void CloseDown();
  bool ended() const { return ended_; }

 private:
  Host& host_;
  DisplayEngine& display_;
  SoundEngine& sound_;
  SettingsStore& store_;
  Random& random_;
  std::string asset_folder_;
  bool timer1_enabled_ = true;
  bool ended_ = false;
};

}  // namespace lumivane

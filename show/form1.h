// The show window: loads the sprites and sounds, runs the frame cycle, the launch timer and the
// start-up timer, and ends the show on input. Portable: it reaches the system only through Host.
#pragma once

#include <cstdint>
#include <string>

#include "engines/display_engine.h"
#include "engines/sound_engine.h"
#include "settings/schema.h"
#include "settings/store.h"
#include "show/host.h"
#include "show/random.h"
#include "show/show_driver.h"
#include "show/show_state.h"
#include "show/show_tables.h"

namespace lumivane {

class Form1 : public DrivenShow {
 public:
  // asset_folder ends with the host's path separator ("C:\\Ondrevik\\Tamberlin\\Lumivane\\" on
  // Windows); file names are appended to it. The window registers itself as the display
  // engine's event sink here and withdraws in its destructor, so the engine must outlive it.
  Form1(Host& host, DisplayEngine& display, SoundEngine& sound, SettingsStore& store, Random& random,
        std::string asset_folder);
  ~Form1() override;

  // The load handler (Form_Load): power hook, first-run seeding, show state, settings, cursor,
  // display and sprites, sound buffers. When the display cannot be opened the message is shown
  // and the load ends the show (ended() is then true on return).
  void Load();
  // The two one-second timers: the start-up timer (clock, staggered start, sound cut-off) and
  // the launch timer.
  void SecondTick() override;
  void LaunchTick() override;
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
  bool ended() const override { return ended_; }

  // Read-only views for hosts that report on a running show (soak runs, traces) and for tests.
  const ShowState& state() const { return s_; }
  const ShowSettings& settings() const { return settings_; }
  std::int32_t show_seconds() const { return showSeconds_; }
  std::int16_t move_count() const { return MoveCount_; }

 private:
  friend class Form1TestAccess;

  // Load steps.
  void SetRegistry();
  void InitShowState();
  void OpenDirectDrawSession();
  void OpenDirectSoundSession();
  void BuildBurstSprites();
  void BuildTrailers();
  void BuildFlagsAndLogo();

  // Frame cycle.
  void RisingPhase(int rocket);
  void BurstStep(const tables::BurstRow& row);
  void RequestBurstSounds();
  void DrawFlagsAndLogo();
  void DrawClockAndMessage();
  void AnimateAndDraw(SpriteId sprite);

  // Launch timer.
  void LaunchEntry(const tables::LaunchRow& row);
  void ResetSparks(int rocket);
  void PlaceSpark(int rocket, SpriteId spark);

  // Trailer steps, one per rocket, over one shared step.
  void MoveTrailer();
  void MoveTrailer2();
  void MoveTrailer3();
  void MoveTrailer4();
  void MoveTrailer5();
  void MoveTrailer6();
  void MoveTrailer7();
  void MoveTrailer8();
  void MoveTrailer9();
  void CallMoveTrailer(int rocket);
  void TrailerStep(int rocket);

  // Sound.
  BufferId LaunchBuffer(int rocket) const;
  void Play(BufferId buffer);
  void ReleaseBuffers();

  // Ending.
  void EndShow();
  bool running() const { return loaded_ && display_open_ && !ended_ && !unloaded_; }

  Host& host_;
  DisplayEngine& display_;
  SoundEngine& sound_;
  SettingsStore& store_;
  Random& random_;
  std::string asset_folder_;
  bool timer1_enabled_ = true;
  bool ended_ = false;

  bool loaded_ = false;
  bool display_open_ = false;
  bool cursor_hidden_ = false;
  bool unloaded_ = false;

  ShowState s_;
  ShowSettings settings_;

  // Life cycle.
  std::int32_t showSeconds_ = 0;
  double TimeOfDay_ = 0;
  std::int16_t MoveCount_ = 0;
  std::int32_t MoveWindowStart_ = 0;

  // Sound buffers; 0 until loaded.
  BufferId SoundShootBuffer_ = 0;
  BufferId SoundShoot2Buffer_ = 0;
  BufferId SoundPopBuffer_ = 0;
  BufferId SoundPop2Buffer_ = 0;
};

}  // namespace lumivane

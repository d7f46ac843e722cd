// The show: loads the sprites and sounds, runs the frame cycle, the launch timer and the
// start-up timer, and ends the show on input. Portable: it reaches the system only through Host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engines/decode_ahead.h"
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

class Show : public DrivenShow {
 public:
  // asset_folder ends with the host's path separator ("C:\\Ondrevik\\Tamberlin\\Lumivane\\" on
  // Windows); file names are appended to it. The show registers itself as the display
  // engine's event sink here and withdraws in its destructor, so the engine must outlive it.
  Show(Host& host, DisplayEngine& display, SoundEngine& sound, SettingsStore& store, Random& random,
       std::string asset_folder);
  ~Show() override;

  // The load: power hook, first-run seeding, show state, settings, cursor, display and sprites,
  // sound buffers. When the display cannot be opened the message is shown and the load ends the
  // show (ended() is then true on return).
  void Load();
  // A picture file, the colour key it is loaded under and where its sprite draws it.
  struct PictureFile {
    std::string path;
    std::int32_t key = 0;
    std::int32_t x = 0, y = 0;
    bool operator==(const PictureFile&) const = default;
  };
  // The pictures the first frame draws, each at its own size and place (the scenery, and the flags
  // and the logo as `settings` shows them), when it follows the load within the flags' frame
  // delay, as a host's first frame does: what a host may decode and scale while it is still
  // starting up.
  static std::vector<PictureFile> FirstFrameScenery(const ShowSettings& settings, const std::string& asset_folder);
  // The files a host may decode while it is still starting, before the load: what the first frame
  // draws on a full-screen output of `width` x `height` pixels, for the settings the load will
  // read from `store` (the seeded ones on a first run), each as the twin or piece drawn there and
  // with where it is drawn.
  static std::vector<FileToDecode> FirstFrameFiles(FileSource& files, SettingsStore& store,
                                                   const std::string& asset_folder, int width, int height);

  // The two one-second timers: the start-up timer (clock, staggered start, sound cut-off) and
  // the launch timer.
  void SecondTick() override;
  void LaunchTick() override;

  // Display engine events.
  void OnFrame() override;
  void OnMouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;
  void OnMouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
  void OnKeyDown(int32_t key_code, int32_t shift) override;

  // The unload; runs once, also when the host closes the show some other way.
  void Unload();
  // Restores the system and ends the program.
  void CloseDown();
  bool ended() const override { return ended_; }

  // Read-only views for hosts that report on a running show (soak runs, traces) and for tests.
  const ShowState& state() const { return s_; }
  const ShowSettings& settings() const { return settings_; }
  std::int32_t show_seconds() const { return show_seconds_; }
  std::int16_t move_count() const { return move_count_; }

 private:
  friend class ShowTestAccess;

  // Load steps.
  void InitShowState();
  void CreateSprites();
  void LoadSounds();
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

  // One step of a rocket's trailer.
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
  bool ended_ = false;

  bool loaded_ = false;
  bool display_open_ = false;
  bool cursor_hidden_ = false;
  bool unloaded_ = false;

  ShowState s_;
  ShowSettings settings_;

  // Life cycle.
  std::int32_t show_seconds_ = 0;
  double time_of_day_ = 0;  // as the clock shows it
  // Pointer movements counted towards "MouseSens", and the time of day the count began.
  std::int16_t move_count_ = 0;
  std::int32_t move_window_start_ = 0;

  // Sound buffers; 0 until loaded.
  BufferId shoot_buffer_ = 0;
  BufferId shoot2_buffer_ = 0;
  BufferId pop_buffer_ = 0;
  BufferId pop2_buffer_ = 0;
};

}  // namespace lumivane

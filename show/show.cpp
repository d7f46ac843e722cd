// The show's life cycle: load, the start-up timer, the input that ends the show, unload
// and shutdown.
#include "show/show.h"

#include <utility>

#include "show/show_math.h"

namespace lumivane {

using tables::Shell;

Show::Show(Host& host, DisplayEngine& display, SoundEngine& sound, SettingsStore& store,
           Random& random, std::string asset_folder)
    : host_(host),
      display_(display),
      sound_(sound),
      store_(store),
      random_(random),
      asset_folder_(std::move(asset_folder)) {
  display_.SetEventSink(this);
}

Show::~Show() { display_.SetEventSink(nullptr); }

void Show::Load() {
  if (loaded_) return;
  loaded_ = true;
  host_.InstallPowerHook();
  if (NeedsSeeding(store_)) SeedSettings(store_);
  InitShowState();
  // The clock would otherwise read midnight until the first start-up tick.
  time_of_day_ = host_.TimeOfDay();
  display_.SetVisible(false);
  sound_.SetVisible(false);
  host_.SetWindowVisible(false);
  settings_ = ReadShowSettings(store_);
  host_.ShowCursor(false);
  cursor_hidden_ = true;
  CreateSprites();
  LoadSounds();
  // Without a display there are no sprites to run the show on: end it the way input does,
  // after the failure message has been shown.
  if (!display_open_) EndShow();
}

void Show::InitShowState() {
  s_ = ShowState{};
  for (const auto& [rocket, airburst] : tables::kPairs) {
    s_.rockets[rocket].burst.x = tables::kRockets[rocket].x;
    s_.rockets[rocket].burst.y = std::int16_t(tables::kRockets[rocket].apex_y);
    s_.rockets[rocket].sound_pending = true;
    s_.airbursts[airburst].burst.x = tables::kAirbursts[airburst].x;
    s_.airbursts[airburst].burst.y = std::int16_t(tables::kAirbursts[airburst].y);
  }
}

void Show::SecondTick() {
  if (!loaded_ || ended_ || unloaded_) return;
  time_of_day_ = host_.TimeOfDay();
  ++show_seconds_;
  if (show_seconds_ > tables::kShowSecondsMax) show_seconds_ = tables::kShowSecondsRestart;

  if (settings_.SoundDis == 1 && show_seconds_ == settings_.DisableSoundIn) {
    settings_.SoundShoot = 0;
    settings_.SoundExplode = 0;
  }

  for (const auto& row : tables::kStagger) {
    if (row.second != show_seconds_) continue;
    const int n = row.shell.number;
    if (row.shell.kind == Shell::kRocket) {
      s_.rockets[n].enabled = true;
      s_.rockets[n].rising = true;
    } else {
      s_.airbursts[n].enabled = true;
      s_.airbursts[n].burst.active = true;
    }
  }
}

void Show::OnMouseMove(int32_t, int32_t, int32_t, int32_t) {
  if (!loaded_ || ended_ || unloaded_) return;
  CountUp(move_count_);
  if (move_count_ == settings_.MouseSens) {
    EndShow();
    return;
  }
  const double now = host_.TimeOfDay();
  if (move_window_start_ == 0) {
    move_window_start_ = RoundHalfEven(now);
    return;
  }
  double age = now - move_window_start_;
  // The time of day restarts at midnight; a window opened before it is measured across it.
  if (age < -tables::kSecondsPerDay / 2) age += tables::kSecondsPerDay;
  if (age > tables::kMoveWindowSeconds) {
    move_window_start_ = 0;
    move_count_ = 0;
  }
}

void Show::OnMouseDown(int32_t, int32_t, int32_t, int32_t) {
  if (!loaded_ || ended_ || unloaded_) return;
  EndShow();
}

void Show::OnKeyDown(int32_t, int32_t) {
  if (!loaded_ || ended_ || unloaded_) return;
  EndShow();
}

void Show::EndShow() {
  sound_.StopAll();
  ReleaseBuffers();
  CloseDown();
}

void Show::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  ReleaseBuffers();
  sound_.StopAll();
  if (cursor_hidden_) {
    host_.ShowCursor(true);
    cursor_hidden_ = false;
  }
}

void Show::CloseDown() {
  if (ended_) return;
  // Set first: whatever the host does while closing its other windows, nothing of the show
  // runs again.
  ended_ = true;
  host_.SetScreenSaverRunning(false);
  host_.CloseOtherWindows();
  Unload();
  host_.EndProgram();
}

}  // namespace lumivane

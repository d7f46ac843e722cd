// The show window's life cycle: load, the start-up timer, the input that ends the show, unload
// and shutdown.
#include "show/form1.h"

#include <utility>

#include "show/show_math.h"

namespace lumivane {

using tables::Shell;

Form1::Form1(Host& host, DisplayEngine& display, SoundEngine& sound, SettingsStore& store,
             Random& random, std::string asset_folder)
    : host_(host),
      display_(display),
      sound_(sound),
      store_(store),
      random_(random),
      asset_folder_(std::move(asset_folder)) {
  display_.SetEventSink(this);
}

Form1::~Form1() { display_.SetEventSink(nullptr); }

void Form1::Load() {
  if (loaded_) return;
  loaded_ = true;
  host_.InstallPowerHook();
  if (NeedsSeeding(store_)) SetRegistry();
  InitShowState();
  // The clock would otherwise read midnight until the first start-up tick.
  TimeOfDay_ = host_.TimeOfDay();
  display_.SetVisible(false);
  sound_.SetVisible(false);
  host_.SetWindowVisible(false);
  settings_ = ReadShowSettings(store_);
  host_.ShowCursor(false);
  cursor_hidden_ = true;
  OpenDirectDrawSession();
  OpenDirectSoundSession();
  // Without a display there are no sprites to run the show on: end it the way input does,
  // after the failure message has been shown.
  if (!display_open_) EndShow();
}

void Form1::SetRegistry() { SeedSettings(store_); }

void Form1::InitShowState() {
  s_ = ShowState{};
  s_.trailerStepMs = tables::kTrailerStepMs;
  for (const auto& [rocket, airburst] : tables::kPairs) {
    s_.rocketX[rocket] = tables::kRockets[rocket].x;
    s_.rocketApexY[rocket] = std::int16_t(tables::kRockets[rocket].apex_y);
    s_.rocketSoundPending[rocket] = true;
    s_.airburstX[airburst] = tables::kAirbursts[airburst].x;
    s_.airburstY[airburst] = std::int16_t(tables::kAirbursts[airburst].y);
  }
}

void Form1::SecondTick() {
  if (!loaded_ || ended_ || unloaded_) return;
  TimeOfDay_ = host_.TimeOfDay();
  ++showSeconds_;
  if (showSeconds_ > tables::kShowSecondsMax) showSeconds_ = tables::kShowSecondsRestart;

  if (settings_.SoundDis == 1 && showSeconds_ == settings_.DisableSoundIn) {
    settings_.SoundShoot = 0;
    settings_.SoundExplode = 0;
  }

  for (const auto& row : tables::kStagger) {
    if (row.second != showSeconds_) continue;
    const int n = row.shell.number;
    if (row.shell.kind == Shell::kRocket) {
      s_.rocketEnabled[n] = true;
      s_.trailerActive[n] = true;
    } else {
      s_.airburstEnabled[n] = true;
      s_.airburstActive[n] = true;
    }
  }
}

void Form1::OnMouseMove(int32_t, int32_t, int32_t, int32_t) {
  if (!loaded_ || ended_ || unloaded_) return;
  CountUp(MoveCount_);
  if (MoveCount_ == settings_.MouseSens) {
    EndShow();
    return;
  }
  const double now = host_.TimeOfDay();
  if (MoveWindowStart_ == 0) {
    MoveWindowStart_ = RoundHalfEven(now);
    return;
  }
  double age = now - MoveWindowStart_;
  // The time of day restarts at midnight; a window opened before it is measured across it.
  if (age < -tables::kSecondsPerDay / 2) age += tables::kSecondsPerDay;
  if (age > tables::kMoveWindowSeconds) {
    MoveWindowStart_ = 0;
    MoveCount_ = 0;
  }
}

void Form1::OnMouseDown(int32_t, int32_t, int32_t, int32_t) {
  if (!loaded_ || ended_ || unloaded_) return;
  EndShow();
}

void Form1::OnKeyDown(int32_t, int32_t) {
  if (!loaded_ || ended_ || unloaded_) return;
  EndShow();
}

void Form1::EndShow() {
  sound_.StopAll();
  ReleaseBuffers();
  CloseDown();
}

void Form1::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  ReleaseBuffers();
  sound_.StopAll();
  if (cursor_hidden_) {
    host_.ShowCursor(true);
    cursor_hidden_ = false;
  }
}

void Form1::CloseDown() {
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

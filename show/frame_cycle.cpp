// The frame cycle: one complete picture per display frame, with the rises, the bursts and the
// sounds that run at frame rate.
#include "show/show.h"
#include "show/show_math.h"

namespace lumivane {

using tables::Shell;

void Show::OnFrame() {
  if (!running()) return;
  display_.Fill(MakeRgb(0, 0, 0));
  display_.Draw(s_.background_sprite);
  // Back to front: each rocket's rise, then its burst, then the airbursts that follow it.
  for (const auto& row : tables::kBursts) {
    const int n = row.shell.number;
    if (row.shell.kind == Shell::kRocket) {
      if (s_.rockets[n].rising) RisingPhase(n);
      if (s_.rockets[n].burst.active) BurstStep(row);
    } else if (s_.airbursts[n].burst.active) {
      BurstStep(row);
    }
  }
  DrawFlagsAndLogo();
  RequestBurstSounds();
  DrawClockAndMessage();
  display_.Flip();
}

void Show::RisingPhase(int rocket) {
  Rocket& r = s_.rockets[rocket];
  if (r.sound_pending) {
    if (settings_.SoundShoot == 1) Play(LaunchBuffer(rocket));
    // Cleared even when silent, so turning the sound on later does not replay an old launch.
    r.sound_pending = false;
  }
  for (const SpriteId spark : r.sparks) display_.Draw(spark);

  // Unsigned difference: correct across the tick counter's wrap at 2^32.
  const std::uint32_t elapsed = host_.TickCount() - r.last_step_tick;
  if (elapsed >= std::uint32_t(tables::kTrailerStepMs)) {
    TrailerStep(rocket);
    // Taken after the step: late steps are not made up.
    r.last_step_tick = host_.TickCount();
  }
}

void Show::BurstStep(const tables::BurstRow& row) {
  if (row.shell.kind == Shell::kRocket) s_.rockets[row.shell.number].rising = false;
  Burst& b = BurstOf(s_, row.shell);

  b.width = display_.GetWidth(b.sprite);
  b.height = display_.GetHeight(b.sprite);
  b.left = RoundHalfEven(double(b.x) - double(b.width) / 2);
  b.top = RoundHalfEven(double(b.y) - double(b.height) / 2);
  display_.SetX(b.sprite, b.left);
  display_.SetY(b.sprite, b.top);
  display_.Draw(b.sprite);

  // Both tests use the width as read back above; the new size shows from the next frame.
  if (b.width < row.grow_below) {
    display_.SetHeight(b.sprite, SaturatingAdd(b.height, row.d_height));
    display_.SetWidth(b.sprite, SaturatingAdd(b.width, row.d_width));
  }
  if (b.width > row.cap_above) {
    display_.SetHeight(b.sprite, row.cap_height);
    display_.SetWidth(b.sprite, row.cap_width);
  }

  if (b.stage == tables::kStageAnimates && display_.DelayElapsed(b.sprite)) {
    display_.NextFrame(b.sprite);
  }
  b.frame = display_.GetFrame(b.sprite);

  if (b.frame == row.end_frame) {
    b.active = false;
    b.stage = 0;
    b.count = 0;
    display_.SetHeight(b.sprite, row.reset_height);
    display_.SetWidth(b.sprite, row.reset_width);
    display_.SetFrame(b.sprite, 1);
    // Random mixes its own state into the clock, so two bursts ending in one frame still get
    // different columns.
    random_.Reseed(host_.TickCount());
    b.x = Floor32(random_.Next() * row.new_x_range);
  }
}

void Show::RequestBurstSounds() {
  if (settings_.SoundExplode != 1) return;
  for (const auto& [rocket, airburst] : tables::kPairs) {
    const Burst& r = s_.rockets[rocket].burst;
    if (r.active && r.width < tables::kBurstSoundWidth) Play(pop_buffer_);
    const Burst& a = s_.airbursts[airburst].burst;
    if (a.active && a.width < tables::kBurstSoundWidth) Play(pop2_buffer_);
  }
}

}  // namespace lumivane

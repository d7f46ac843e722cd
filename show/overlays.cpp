// The overlays drawn over the shells: flags, logo, clock and message.
#include "show/show.h"

namespace lumivane {

void Show::AnimateAndDraw(SpriteId sprite) {
  if (display_.DelayElapsed(sprite)) display_.NextFrame(sprite);
  display_.Draw(sprite);
}

void Show::DrawFlagsAndLogo() {
  if (settings_.FlagsWavy == 1) {
    AnimateAndDraw(s_.left_flag_sprite);
    AnimateAndDraw(s_.right_flag_sprite);
  }
  if (settings_.FlagsLogo == 1) AnimateAndDraw(s_.logo_sprite);
}

void Show::DrawClockAndMessage() {
  // The font is chosen afresh before each text; the engine's current font is not relied on.
  if (settings_.Clock == 1) {
    display_.SelectFont(tables::kFontFace, settings_.FontSize, tables::kFontWeightCode, false,
                        false, false);
    display_.DrawString(host_.FormatTime(time_of_day_), tables::kClockX, tables::kClockY,
                        MakeRgb(255, 255, 0));
  }
  if (settings_.MessageOn == 1) {
    display_.SelectFont(tables::kFontFace, tables::kMessageSize, tables::kFontWeightCode, false,
                        false, false);
    display_.DrawString(settings_.Message, 0, 0, MakeRgb(255, 255, 255));
  }
}

}  // namespace lumivane

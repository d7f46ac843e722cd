// What the show asks of the system it runs on. Each host (Windows, Linux, headless) implements it.
#pragma once

#include <cstdint>
#include <string>

#include "settings/dialog_host.h"

namespace lumivane {

class Host {
 public:
  virtual ~Host() = default;

  // The system millisecond tick count; wraps at 2^32.
  virtual std::uint32_t TickCount() = 0;
  // Seconds since local midnight, with the fraction.
  virtual double TimeOfDay() = 0;
  // A time of day (seconds since midnight) as text in the system's time format, e.g. "9:05:07 PM".
  virtual std::string FormatTime(double seconds_since_midnight) = 0;
  virtual void ShowCursor(bool show) = 0;
  virtual void SetScreenSaverRunning(bool running) = 0;
  // A modal message box with one OK button; an empty title means the application title.
  virtual void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) = 0;
  virtual void SetWindowVisible(bool visible) = 0;
  // Subclasses the show window for the monitor-power request (a no-op where there is none).
  virtual void InstallPowerHook() = 0;
  // Unloads the preview window, the control box and the logo picker, where loaded.
  virtual void CloseOtherWindows() = 0;
  // Ends the program; no further event reaches the show.
  virtual void EndProgram() = 0;
};

}  // namespace lumivane

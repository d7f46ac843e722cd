// The show window and everything that runs in it: the software display presented through GDI,
// the mixer played through waveOut, the registry settings, and the show run by its driver from
// one message loop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engines/mixer.h"
#include "engines/services.h"
#include "engines/software_display.h"
#include "platform/win32/file_source_win.h"
#include "platform/win32/gdi_presenter.h"
#include "platform/win32/gdi_text.h"
#include "platform/win32/power_hook_win.h"
#include "platform/win32/wave_out.h"
#include "platform/win32/win_host.h"
#include "settings/store.h"
#include "show/host.h"
#include "show/random.h"
#include "show/show.h"
#include "show/show_driver.h"

namespace lumivane::win32 {

inline constexpr wchar_t kShowWindowClass[] = L"LumivaneShow";
inline constexpr char kApplicationTitle[] = "Lumivane";
inline constexpr int kFramesPerSecond = 60;

struct ShowConfig {
  std::string asset_folder;
  SettingsStore* store = nullptr;  // required; outlives the session
  HostTrace trace;
  bool play_sound = true;
  // Runs once the show has ended and cleaned up (sound stopped, timers stopped). The program
  // ends its process here: hiding or destroying a full-screen window can take seconds on some
  // systems, and nothing is left to do. Without it, Run returns.
  std::function<void()> on_end;
};

class ShowSession : public Host, public Clock {
 public:
  ShowSession(HINSTANCE instance, ShowConfig config);
  ~ShowSession() override;
  ShowSession(const ShowSession&) = delete;
  ShowSession& operator=(const ShowSession&) = delete;

  // The hidden show window exists from construction (null if it could not be made).
  HWND window() const { return window_; }
  Show& show() { return *show_; }
  const SoftwareDisplay& display() const { return *display_; }

  // Runs the show's load. Returns false when the load ended the show.
  bool Load();
  // Covers the desktop rectangle, top-most, shown, with the keyboard focus.
  void ShowFullScreen();
  // The message loop: input goes to the show driver, which says what is due and how long to
  // wait; returns when the show has ended or the window was destroyed.
  void Run();
  bool ended() const { return ended_; }

  // Host
  std::uint32_t TickCount() override { return GetTickCount(); }
  double TimeOfDay() override { return LocalTimeOfDay(); }
  std::string FormatTime(double seconds_since_midnight) override { return FormatTimeOfDay(seconds_since_midnight); }
  void ShowCursor(bool show) override;
  void SetScreenSaverRunning(bool running) override;
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
  void SetWindowVisible(bool visible) override;
  void InstallPowerHook() override;
  void CloseOtherWindows() override {}
  void EndProgram() override;

  // Clock, for the display engine's frame delays.
  std::uint32_t NowMs() override { return GetTickCount(); }

  // What the window procedure does with each message; public so the procedure can reach it.
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  static std::int64_t NowUs();
  static DriverMs DriverNow() { return DriverMs(NowUs() / 1000); }
  bool Running() const { return loaded_ && !ended_; }
  void StopAudio();
  void OnMouseMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // Tells the display the window's client size: it composes at exactly that many pixels.
  void FollowClientSize();

  HINSTANCE instance_;
  ShowConfig config_;
  HWND window_ = nullptr;
  WinFileSource files_;
  GdiPresenter presenter_;
  GdiTextRasterizer text_;
  std::unique_ptr<SoftwareDisplay> display_;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<WaveOutPlayer> audio_;
  Random random_;
  std::unique_ptr<Show> show_;
  PowerHook power_hook_;
  std::unique_ptr<ShowDriver> driver_;
  bool loaded_ = false;
  bool ended_ = false;
  bool period_raised_ = false;
  // When the first frame came, in ms from the process's creation (-1: not yet), and whether the
  // trace has it.
  std::int64_t first_frame_ms_ = -1;
  bool first_frame_traced_ = false;
};

}  // namespace lumivane::win32

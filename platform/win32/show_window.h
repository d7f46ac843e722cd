// The show window and everything that runs in it: the software display presented through GDI,
// the mixer played through waveOut, the registry settings, and the show run by its driver from
// one message loop. Every monitor has a window of the show; every monitor that shows the show
// is a screen of its own, composed at that monitor's size, and a monitor without one is black.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <vector>

#include "engines/decode_ahead.h"
#include "engines/mixer.h"
#include "engines/multi_screen_display.h"
#include "engines/services.h"
#include "engines/software_display.h"
#include "platform/win32/file_source_win.h"
#include "platform/win32/gdi_presenter.h"
#include "platform/win32/gdi_text.h"
#include "platform/win32/monitors.h"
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
  // Decodes the first frame's pictures on a thread of their own while the windows are made and
  // the show loads: for a show that runs, not for one that only loads.
  bool decode_ahead = false;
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

  // The hidden show window of the primary monitor exists from construction (null if it could not
  // be made); it owns the session's lifetime, messages and hooks.
  HWND window() const { return window_; }
  // Whether `window` is one of the show's windows, one per monitor.
  bool Covers(HWND window) const;
  Show& show() { return *show_; }
  MultiScreenDisplay& display() { return *display_; }
  // The windows, one per monitor in the display's order (the primary first), with their monitors
  // on the virtual screen; the first screen_count() of them draw a screen of the show, the part
  // of the window each draws in is screen_area (empty when its monitor went away).
  std::size_t cover_count() const { return covers_.size(); }
  HWND cover_window(std::size_t i) const { return covers_[i].window; }
  const RECT& cover_monitor(std::size_t i) const { return covers_[i].monitor; }
  std::size_t screen_count() const { return screens_.size(); }
  const RECT& screen_area(std::size_t i) const { return screens_[i]->presenter.area(); }

  // Runs the show's load. Returns false when the load ended the show.
  bool Load();
  // Covers every monitor, top-most, shown, the primary monitor's window with the keyboard focus.
  void ShowFullScreen();
  // Starts the show's clock: its first frame falls due one frame period later (at once with
  // `first_frame_now`), its timers a second later. Run starts it when nothing did before.
  void Start(bool first_frame_now = false);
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

  // The monitors changed to `now` (as ShowMonitors gives them, every one, primary first): a window
  // per monitor again, every screen following the monitor of its place in the order, at that
  // monitor's size. The number of screens stays, since the show's sprites live on them: a new
  // monitor beyond them is black, a screen whose monitor went away draws nowhere.
  void FollowMonitors(const std::vector<Monitor>& now);

  // What the window procedure does with each message to any of the show's windows; public so the
  // procedure can reach it.
  LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  static std::int64_t NowUs();
  static DriverMs DriverNow() { return DriverMs(NowUs() / 1000); }
  bool Running() const { return loaded_ && !ended_; }
  void StopAudio();
  // Starts opening the sound device on a thread of its own.
  void OpenSound();
  // Waits for the sound device being opened; plays it when it opened and `play`, else closes it.
  // Traces "sound off" when there is none, then the lines held meanwhile.
  void SettleSound(bool play);
  // A line of the host trace, held back while the sound device is being opened.
  void Trace(const std::string& line);
  void OnMouseMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  HWND MakeCover(const RECT& monitor);
  // Tells every screen's presenter the part of its window it draws in.
  void PlaceScreens();
  void Paint(HWND window, HDC dc, const RECT& area);

  HINSTANCE instance_;
  ShowConfig config_;
  HWND window_ = nullptr;
  WinFileSource files_;
  // The primary screen's first pictures and back buffer, made while the session starts.
  std::unique_ptr<DecodeAhead> ahead_;
  struct Cover {
    HWND window;
    RECT monitor;  // on the virtual screen
  };
  std::vector<Cover> covers_;  // the first is window_
  // One per screen: the size it composes at, what puts its picture in its monitor's window, and
  // its text made at that monitor's resolution. They outlive the display that draws through them.
  struct Screen {
    explicit Screen(const Monitor& m)
        : width(m.rect.right - m.rect.left), height(m.rect.bottom - m.rect.top), text(m.dpi) {}
    int width, height;
    GdiPresenter presenter;
    GdiTextRasterizer text;
  };
  std::vector<std::unique_ptr<Screen>> screens_;
  bool every_monitor_ = true;
  std::unique_ptr<MultiScreenDisplay> display_;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<WaveOutPlayer> audio_;
  std::thread sound_opener_;
  bool sound_opened_ = false;  // written by the opener, read once it has been joined
  std::atomic<bool> sound_open_done_{false};
  bool sound_settled_ = false;
  bool holding_trace_ = false;
  std::vector<std::string> held_lines_;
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
  // What the file source had read by the load's end and by the first frame.
  WinFileSource::Reads load_reads_, first_frame_reads_;
};

}  // namespace lumivane::win32

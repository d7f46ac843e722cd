#include "platform/win32/show_window.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/power_hook.h"
#include "platform/win32/scr/resource_ids.h"
#include "platform/win32/startup_marks.h"
#include "platform/win32/utf.h"

namespace lumivane::win32 {

namespace {

constexpr int kAudioRate = 44100;
constexpr int kAudioChannels = 2;

LRESULT CALLBACK ShowWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* session = reinterpret_cast<ShowSession*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (session && session->Covers(window)) return session->Handle(window, message, wparam, lparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

bool RegisterShowClass(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &ShowWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kShowWindowClass;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_LUMIVANE));
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The show's shift argument: 1 Shift, 2 Ctrl, 4 Alt.
int32_t ShiftState() {
  int32_t shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= 1;
  if (GetKeyState(VK_CONTROL) < 0) shift |= 2;
  if (GetKeyState(VK_MENU) < 0) shift |= 4;
  return shift;
}

// The show's button argument: 1 left, 2 right, 4 middle, 8 and 16 the extra buttons.
int32_t ButtonOf(UINT message, WPARAM wparam) {
  switch (message) {
    case WM_LBUTTONDOWN: return 1;
    case WM_RBUTTONDOWN: return 2;
    case WM_MBUTTONDOWN: return 4;
    case WM_XBUTTONDOWN: return GET_XBUTTON_WPARAM(wparam) == XBUTTON2 ? 16 : 8;
    default: return 0;
  }
}

// Milliseconds since this process was created (0 if the system cannot say).
std::int64_t MsSinceProcessStart() {
  FILETIME created{}, exited{}, kernel{}, user{}, now{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) { return (std::int64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return (ticks(now) - ticks(created)) / 10'000;  // 100-nanosecond units
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

std::string Geometry(const RECT& r) {
  return std::to_string(Width(r)) + "x" + std::to_string(Height(r)) + (r.left < 0 ? "" : "+") +
         std::to_string(r.left) + (r.top < 0 ? "" : "+") + std::to_string(r.top);
}

std::string ReadsText(const WinFileSource::Reads& reads) {
  char text[96];
  std::snprintf(text, sizeof text, "%u files %.1f MB %.1f ms", unsigned(reads.files), double(reads.bytes) / 1e6,
                reads.ms);
  return text;
}

}  // namespace

ShowSession::ShowSession(HINSTANCE instance, ShowConfig config)
    : instance_(instance), config_(std::move(config)) {
  std::uint64_t seed = GetTickCount();
  LARGE_INTEGER counter{};
  if (QueryPerformanceCounter(&counter)) seed = (seed << 32) ^ std::uint64_t(counter.QuadPart);
  random_.Seed(seed);

  // Every monitor gets a window of its own, the primary one's first: a window over several
  // monitors is put full screen on one of them by some window managers, leaving the others
  // uncovered. Each is made at its monitor's size, so each screen composes at that size from
  // its first frame.
  const std::vector<Monitor> monitors = ShowMonitors(ListMonitors(), true, VirtualScreen());
  if (config_.decode_ahead && !monitors.empty()) {
    // Making the windows is slow (under Wine it loads and starts the window system's driver);
    // the primary screen's first pictures are decoded meanwhile.
    const int width = monitors.front().rect.right - monitors.front().rect.left;
    const int height = monitors.front().rect.bottom - monitors.front().rect.top;
    if (width > 0 && height > 0) {
      ahead_ = std::make_unique<DecodeAhead>(
          files_, Show::FirstFrameFiles(files_, *config_.store, config_.asset_folder, width, height), width, height);
    }
  }
  if (RegisterShowClass(instance_)) {
    for (const Monitor& m : monitors) {
      const HWND w = MakeCover(m.rect);
      if (!w) break;
      covers_.push_back(Cover{w, m.rect});
    }
  }
  window_ = covers_.empty() ? nullptr : covers_.front().window;
  StartupMarks::Process().Once("windows made");
  // Unset, the switch reads as on; a store written later in the load changes nothing now.
  every_monitor_ = ReadShowOnEveryMonitor(*config_.store);
  display_ = std::make_unique<MultiScreenDisplay>(*this, files_);
  // The display needs a screen even without a window; beyond the primary one, a screen for every
  // covered monitor when the switch says so.
  const std::size_t screens = every_monitor_ ? std::max<std::size_t>(1, covers_.size()) : 1;
  for (std::size_t i = 0; i < screens; ++i) {
    const Monitor& m = monitors[i];
    auto& screen = *screens_.emplace_back(std::make_unique<Screen>(m));
    screen.presenter.set_window(i < covers_.size() ? covers_[i].window : nullptr);
    display_->AddScreen(screen.presenter, &screen.text, screen.width, screen.height);
  }
  PlaceScreens();
  // Its pictures are taken just before the first frame: the load and the showing of the windows
  // go on while they are still being decoded and scaled.
  if (ahead_) display_->screen(0).OfferBackBuffer(ahead_->TakeBackBuffer());
  mixer_ = std::make_unique<Mixer>(files_, kAudioRate, kAudioChannels);
  show_ = std::make_unique<Show>(*this, *display_, *mixer_, *config_.store, random_, config_.asset_folder);
  driver_ = std::make_unique<ShowDriver>(*show_, kFramesPerSecond);
  StartupMarks::Process().Once("session made");
}

ShowSession::~ShowSession() {
  SettleSound(false);
  StopAudio();
  if (period_raised_) timeEndPeriod(1);
  driver_.reset();
  show_.reset();
  // The window procedure stops routing to this session first.
  std::vector<Cover> covers = std::move(covers_);
  covers_.clear();
  window_ = nullptr;
  for (const Cover& c : covers) DestroyWindow(c.window);
}

HWND ShowSession::MakeCover(const RECT& monitor) {
  return CreateWindowExW(0, kShowWindowClass, L"Lumivane", WS_POPUP, monitor.left, monitor.top, Width(monitor),
                         Height(monitor), nullptr, nullptr, instance_, this);
}

bool ShowSession::Covers(HWND window) const {
  for (const Cover& c : covers_) {
    if (c.window == window) return true;
  }
  return false;
}

std::int64_t ShowSession::NowUs() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? std::int64_t(f.QuadPart) : std::int64_t(1000);
  }();
  LARGE_INTEGER c{};
  QueryPerformanceCounter(&c);
  // Split so the multiplication cannot overflow after long uptimes.
  const std::int64_t ticks = c.QuadPart;
  return ticks / frequency * 1'000'000 + ticks % frequency * 1'000'000 / frequency;
}

bool ShowSession::Load() {
  Trace("load begin");
  StartupMarks::Process().Once("load begin");
  show_->Load();
  loaded_ = true;
  Trace("load end");
  StartupMarks::Process().Once("load end");
  load_reads_ = files_.reads();
  if (show_->ended() || ended_) return false;
  if (config_.play_sound) {
    // Opening the device can take long (under Wine tens of milliseconds, its sound drivers
    // loaded and tried one after the other), and the first picture need not wait for it: the
    // device is opened once the first frame is on the screen, on a thread of its own, and
    // plays as soon as it is open. Until it is known whether it opened, the trace holds its
    // lines, so it reads as before: "sound off" right after the load.
    audio_ = std::make_unique<WaveOutPlayer>(
        [this](std::int16_t* out, std::size_t frames) { mixer_->Render(out, frames); }, kAudioRate,
        kAudioChannels);
    holding_trace_ = true;
  }
  return true;
}

void ShowSession::OpenSound() {
  if (!audio_ || sound_opener_.joinable() || sound_settled_) return;
  // Opened beside the show rather than in its loop: the frames go on meanwhile.
  sound_opener_ = std::thread([this] {
    sound_opened_ = audio_->Open();
    sound_open_done_ = true;
  });
}

void ShowSession::SettleSound(bool play) {
  if (!holding_trace_ || sound_settled_) return;
  sound_settled_ = true;
  // A show that ends before its first frame never asked for the device: nothing to say of it.
  const bool asked = sound_opener_.joinable();
  if (asked) sound_opener_.join();
  StartupMarks::Process().Once("sound settled");
  if (!sound_opened_ || !play || !audio_->Start()) {
    if (audio_) audio_->Stop();
    audio_.reset();
  }
  // Where the load traced it when it opened the device itself.
  if (asked && !sound_opened_) config_.trace.Line("sound off");
  holding_trace_ = false;
  for (const std::string& line : held_lines_) config_.trace.Line(line);
  held_lines_.clear();
}

void ShowSession::Trace(const std::string& line) {
  if (holding_trace_) {
    held_lines_.push_back(line);
  } else {
    config_.trace.Line(line);
  }
}

void ShowSession::PlaceScreens() {
  // Each picture fills its own window from the top left, whatever size or place a window
  // manager gave the window; it is composed at the monitor's size, so normally they agree.
  for (std::size_t i = 0; i < screens_.size(); ++i) {
    RECT area{};
    if (i < covers_.size() && screens_[i]->presenter.window()) GetClientRect(covers_[i].window, &area);
    screens_[i]->presenter.SetArea(area);
  }
}

void ShowSession::FollowMonitors(const std::vector<Monitor>& now) {
  if (!window_ || now.empty()) return;
  const bool visible = IsWindowVisible(window_);
  // One window per monitor again: those of monitors that went away go (never the primary one's,
  // since there is always a first monitor), new monitors get one.
  while (covers_.size() > now.size() && covers_.size() > 1) {
    const HWND w = covers_.back().window;
    covers_.pop_back();
    DestroyWindow(w);
  }
  for (std::size_t i = 0; i < now.size(); ++i) {
    const RECT& r = now[i].rect;
    if (i >= covers_.size()) {
      const HWND w = MakeCover(r);
      if (!w) break;
      covers_.push_back(Cover{w, r});
    }
    covers_[i].monitor = r;
    SetWindowPos(covers_[i].window, HWND_TOPMOST, r.left, r.top, Width(r), Height(r),
                 SWP_NOACTIVATE | (visible ? SWP_SHOWWINDOW : 0));
  }
  // The show's sprites live on the screens it started with, so their number stays: a screen
  // follows the monitor of its place in the order, at that monitor's size; a new monitor beyond
  // them stays black, a screen whose monitor went away draws nowhere.
  for (std::size_t i = 0; i < screens_.size(); ++i) {
    Screen& screen = *screens_[i];
    if (i >= covers_.size()) {
      screen.presenter.set_window(nullptr);
      continue;
    }
    screen.presenter.set_window(covers_[i].window);
    const RECT& r = covers_[i].monitor;
    if (Width(r) != screen.width || Height(r) != screen.height) {
      screen.width = Width(r);
      screen.height = Height(r);
      display_->SetScreenSize(i, screen.width, screen.height);
    }
  }
  PlaceScreens();
  display_->Invalidate();
  for (const Cover& c : covers_) InvalidateRect(c.window, nullptr, FALSE);
}

void ShowSession::ShowFullScreen() {
  if (!window_) return;
  // The other monitors' windows first, the primary one's last: it is the active one, with the
  // keyboard focus.
  for (std::size_t n = covers_.size(); n-- > 0;) {
    const RECT& r = covers_[n].monitor;
    SetWindowPos(covers_[n].window, HWND_TOPMOST, r.left, r.top, Width(r), Height(r),
                 SWP_SHOWWINDOW | (n > 0 ? SWP_NOACTIVATE : 0));
  }
  SetForegroundWindow(window_);
  SetFocus(window_);
  const RECT screen = VirtualScreen();
  Trace("shown " + std::to_string(Width(screen)) + "x" + std::to_string(Height(screen)));
  for (std::size_t i = 0; i < covers_.size(); ++i) {
    const bool drawn = i < screens_.size() && screens_[i]->presenter.window();
    Trace((drawn ? "screen " : "black ") + Geometry(covers_[i].monitor));
  }
  StartupMarks::Process().Once("shown");
}

void ShowSession::Paint(HWND window, HDC dc, const RECT& area) {
  // The window's screen paints its part; the rest of the window, and a window with no screen,
  // is black.
  HRGN rest = CreateRectRgnIndirect(&area);
  for (const auto& screen : screens_) {
    if (screen->presenter.window() != window) continue;
    screen->presenter.Paint(dc, area);
    if (HRGN part = CreateRectRgnIndirect(&screen->presenter.area())) {
      if (rest) CombineRgn(rest, rest, part, RGN_DIFF);
      DeleteObject(part);
    }
  }
  if (rest) {
    FillRgn(dc, rest, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DeleteObject(rest);
  }
}

void ShowSession::Start(bool first_frame_now) {
  if (ended_ || !window_ || driver_->started()) return;
  if (!period_raised_) period_raised_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  // Where the pointer is as the show starts, so its first real movement already counts.
  POINT cursor{};
  std::optional<ScreenPoint> pointer;
  if (GetCursorPos(&cursor)) pointer = ScreenPoint{cursor.x, cursor.y};
  driver_->Start(DriverNow(), pointer, first_frame_now);
  StartupMarks::Process().Once("driver started");
}

void ShowSession::Run() {
  if (ended_ || !window_) return;
  // Waits as short as the frames need (the start raised it already, a later run raises it again).
  if (!period_raised_) period_raised_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  Start();
  if (ahead_) {
    // Taken only now, just before the first frame draws them: the thread has had the load and
    // the showing of the windows to decode and scale them. The load read what it needed of
    // their files itself.
    AdoptInto(display_->screen(0).bitmap_cache(), ahead_->Take().pictures);
    ahead_.reset();
    StartupMarks::Process().Once("decoded ahead taken");
  }
  // With the trace on, the frame rate actually reached is logged every ten seconds.
  std::int64_t report_start = NowUs();
  std::uint64_t report_frames = driver_->frames();
  std::uint64_t report_restarts = driver_->frame_grid().restarts();
  // The first frame, when due at once, is drawn before the messages that came with showing the
  // windows are handled: under Wine handling them takes longer than drawing it, and they mostly ask
  // for the windows to be painted, which the frame does. Input among them is the show's all the
  // same, a frame later.
  bool messages_first = driver_->frames() > 0;
  while (!ended_) {
    MSG msg;
    bool quit = false;
    while (messages_first && !ended_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    messages_first = true;
    if (ended_ || !IsWindow(window_)) break;
    if (sound_open_done_ && !sound_settled_) SettleSound(true);
    // Input that came before a quit is still the show's.
    const ShowDriver::Step step = driver_->Advance(DriverNow());
    if (first_frame_ms_ < 0 && driver_->frames() > 0) {
      // when it reached the window: the presenter keeps a copy of it after that
      const double presented = StartupMarks::Process().At("first presented");
      first_frame_ms_ = presented >= 0 ? std::int64_t(presented) : MsSinceProcessStart();
      StartupMarks::Process().Once("first frame");
      first_frame_reads_ = files_.reads();
      // The first picture is on the screen: pictures decoded ahead that it did not draw are let
      // go, and the sound may start.
      display_->screen(0).bitmap_cache().ForgetDecoded();
      OpenSound();
    }
    if (config_.trace.enabled() && NowUs() - report_start >= 10'000'000) {
      // Written with the first report, not as it happens: a short run's trace stays as it was.
      if (!first_frame_traced_ && first_frame_ms_ >= 0) {
        Trace("first frame after " + std::to_string(first_frame_ms_) + " ms");
        Trace("start-up " + StartupMarks::Process().Text() + " ms");
        Trace("start-up reads " + ReadsText(load_reads_) + " in the load, " +
                           ReadsText(first_frame_reads_) + " by the first frame");
        first_frame_traced_ = true;
      }
      const std::int64_t ms = (NowUs() - report_start) / 1000;
      Trace("frames " + std::to_string(driver_->frames() - report_frames) + " in " +
                         std::to_string(ms) + " ms, " +
                         std::to_string(driver_->frame_grid().restarts() - report_restarts) + " stalls");
      report_restarts = driver_->frame_grid().restarts();
      report_frames = driver_->frames();
      report_start = NowUs();
    }
    if (quit || ended_ || step.ended) break;
    if (step.wait_ms > 0) MsgWaitForMultipleObjectsEx(0, nullptr, step.wait_ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  if (period_raised_) {
    timeEndPeriod(1);
    period_raised_ = false;
  }
}

void ShowSession::OnMouseMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  if (message == WM_MOUSEMOVE) {
    // On the virtual screen: the same for every monitor's window, so moving from one monitor to
    // another is a movement like any other, and resting is none.
    POINT screen = p;
    ClientToScreen(window, &screen);
    int32_t buttons = 0;
    if (wparam & MK_LBUTTON) buttons |= 1;
    if (wparam & MK_RBUTTON) buttons |= 2;
    if (wparam & MK_MBUTTON) buttons |= 4;
    driver_->Pointer(DriverNow(), ScreenPoint{screen.x, screen.y}, buttons, ShiftState(), p.x, p.y);
  } else {
    driver_->Click(DriverNow(), ButtonOf(message, wparam), ShiftState(), p.x, p.y);
  }
}

LRESULT ShowSession::Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (Running()) driver_->Key(DriverNow(), static_cast<int32_t>(wparam), ShiftState());
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_MOUSEMOVE:
      if (Running()) OnMouseMessage(window, message, wparam, lparam);
      return message == WM_XBUTTONDOWN ? TRUE : 0;
    case WM_SYSCOMMAND:
      // Another saver must not start over this one.
      if ((wparam & 0xFFF0) == SC_SCREENSAVE) return 0;
      break;
    case WM_CLOSE:
      // Closed from outside (Alt+F4, the task list): leave through the show's own exit path.
      if (Running()) {
        show_->CloseDown();
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(window, &ps)) {
        Paint(window, dc, ps.rcPaint);
        EndPaint(window, &ps);
      }
      return 0;
    }
    case WM_SIZE:
      PlaceScreens();
      return 0;
    case WM_DISPLAYCHANGE:
      // Monitors added, removed, moved or resized: every window gets this; the primary one's,
      // which always stays, covers them all again, each screen at its monitor's new size.
      if (window == window_) {
        FollowMonitors(ShowMonitors(ListMonitors(), true, VirtualScreen()));
        Trace("monitors changed");
      }
      return 0;
    case WM_DESTROY:
      if (window == window_) PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void ShowSession::ShowCursor(bool show) {
  ::ShowCursor(show ? TRUE : FALSE);
  // The show's load hides it just before it reads its pictures and sounds.
  if (!show) StartupMarks::Process().Once("cursor hidden");
  Trace(show ? "cursor shown" : "cursor hidden");
}

void ShowSession::SetScreenSaverRunning(bool running) {
  BOOL previous = FALSE;
  SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
  Trace(running ? "ssr true" : "ssr false");
}

void ShowSession::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  UINT flags = MB_OK | MB_SETFOREGROUND | MB_TOPMOST;
  if (icon == MessageIcon::kInformation) flags |= MB_ICONINFORMATION;
  if (icon == MessageIcon::kExclamation) flags |= MB_ICONEXCLAMATION;
  Trace("message " + text);
  const std::wstring caption = Utf8ToWide(title.empty() ? std::string(kApplicationTitle) : title);
  MessageBoxW(window_ && IsWindowVisible(window_) ? window_ : nullptr, Utf8ToWide(text).c_str(),
              caption.c_str(), flags);
}

void ShowSession::SetWindowVisible(bool visible) {
  for (const Cover& c : covers_) ShowWindow(c.window, visible ? SW_SHOW : SW_HIDE);
}

void ShowSession::InstallPowerHook() {
  power_hook_.keep_monitor_on = [this] { return ReadKeepMonitorOn(*config_.store); };
  win32::InstallPowerHook(window_, &power_hook_);
}

void ShowSession::StopAudio() {
  if (audio_) {
    audio_->Stop();
    audio_.reset();
  }
}

void ShowSession::EndProgram() {
  if (ended_) return;
  ended_ = true;
  SettleSound(false);
  StopAudio();
  if (period_raised_) {
    timeEndPeriod(1);
    period_raised_ = false;
  }
  Trace("end");
  if (config_.on_end) config_.on_end();
}

}  // namespace lumivane::win32

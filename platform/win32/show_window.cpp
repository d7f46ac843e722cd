#include "platform/win32/show_window.h"

#include <mmsystem.h>

#include <optional>

#include "app/power_hook.h"
#include "platform/win32/scr/resource_ids.h"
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
  if (session && session->window() == window) return session->Handle(message, wparam, lparam);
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

// The screen the show covers, in physical pixels (the program is DPI aware).
RECT ScreenRect() {
  RECT screen{};
  GetWindowRect(GetDesktopWindow(), &screen);
  return screen;
}

}  // namespace

ShowSession::ShowSession(HINSTANCE instance, ShowConfig config)
    : instance_(instance), config_(std::move(config)) {
  std::uint64_t seed = GetTickCount();
  LARGE_INTEGER counter{};
  if (QueryPerformanceCounter(&counter)) seed = (seed << 32) ^ std::uint64_t(counter.QuadPart);
  random_.Seed(seed);

  if (RegisterShowClass(instance_)) {
    // Made at the screen's size, so the display composes at that size from its first frame.
    const RECT screen = ScreenRect();
    window_ = CreateWindowExW(0, kShowWindowClass, L"Lumivane", WS_POPUP, screen.left, screen.top,
                              screen.right - screen.left, screen.bottom - screen.top, nullptr, nullptr,
                              instance_, this);
  }
  presenter_.set_window(window_);
  display_ = std::make_unique<SoftwareDisplay>(*this, files_, presenter_, &text_);
  FollowClientSize();
  mixer_ = std::make_unique<Mixer>(files_, kAudioRate, kAudioChannels);
  show_ = std::make_unique<Show>(*this, *display_, *mixer_, *config_.store, random_, config_.asset_folder);
  driver_ = std::make_unique<ShowDriver>(*show_, kFramesPerSecond);
}

ShowSession::~ShowSession() {
  StopAudio();
  if (period_raised_) timeEndPeriod(1);
  driver_.reset();
  show_.reset();
  if (window_) {
    HWND w = window_;
    window_ = nullptr;  // the window procedure stops routing to this session
    DestroyWindow(w);
  }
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
  config_.trace.Line("load begin");
  show_->Load();
  loaded_ = true;
  config_.trace.Line("load end");
  if (show_->ended() || ended_) return false;
  if (config_.play_sound) {
    audio_ = std::make_unique<WaveOutPlayer>(
        [this](std::int16_t* out, std::size_t frames) { mixer_->Render(out, frames); }, kAudioRate,
        kAudioChannels);
    if (!audio_->Start()) {
      config_.trace.Line("sound off");
      audio_.reset();
    }
  }
  return true;
}

void ShowSession::FollowClientSize() {
  if (!window_ || !display_) return;
  RECT client{};
  GetClientRect(window_, &client);
  // A window shrunk to nothing keeps the last size: there is nothing to compose for.
  if (client.right > 0 && client.bottom > 0) display_->SetOutputSize(client.right, client.bottom);
}

void ShowSession::ShowFullScreen() {
  if (!window_) return;
  const RECT desktop = ScreenRect();
  // The resize that follows tells the display its new size (WM_SIZE).
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, desktop.right, desktop.bottom, SWP_SHOWWINDOW);
  SetForegroundWindow(window_);
  SetFocus(window_);
  config_.trace.Line("shown " + std::to_string(desktop.right) + "x" + std::to_string(desktop.bottom));
}

void ShowSession::Run() {
  if (ended_ || !window_) return;
  period_raised_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  if (!driver_->started()) {
    // Where the pointer is as the show starts, so its first real movement already counts.
    POINT cursor{};
    std::optional<ScreenPoint> pointer;
    if (GetCursorPos(&cursor)) pointer = ScreenPoint{cursor.x, cursor.y};
    driver_->Start(DriverNow(), pointer);
  }
  // With the trace on, the frame rate actually reached is logged every ten seconds.
  std::int64_t report_start = NowUs();
  std::uint64_t report_frames = driver_->frames();
  std::uint64_t report_restarts = driver_->frame_grid().restarts();
  while (!ended_) {
    MSG msg;
    bool quit = false;
    while (!ended_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (ended_ || !IsWindow(window_)) break;
    // Input that came before a quit is still the show's.
    const ShowDriver::Step step = driver_->Advance(DriverNow());
    if (first_frame_ms_ < 0 && driver_->frames() > 0) first_frame_ms_ = MsSinceProcessStart();
    if (config_.trace.enabled() && NowUs() - report_start >= 10'000'000) {
      // Written with the first report, not as it happens: a short run's trace stays as it was.
      if (!first_frame_traced_ && first_frame_ms_ >= 0) {
        config_.trace.Line("first frame after " + std::to_string(first_frame_ms_) + " ms");
        first_frame_traced_ = true;
      }
      const std::int64_t ms = (NowUs() - report_start) / 1000;
      config_.trace.Line("frames " + std::to_string(driver_->frames() - report_frames) + " in " +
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

void ShowSession::OnMouseMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  if (message == WM_MOUSEMOVE) {
    POINT screen = p;
    ClientToScreen(window_, &screen);
    int32_t buttons = 0;
    if (wparam & MK_LBUTTON) buttons |= 1;
    if (wparam & MK_RBUTTON) buttons |= 2;
    if (wparam & MK_MBUTTON) buttons |= 4;
    driver_->Pointer(DriverNow(), ScreenPoint{screen.x, screen.y}, buttons, ShiftState(), p.x, p.y);
  } else {
    driver_->Click(DriverNow(), ButtonOf(message, wparam), ShiftState(), p.x, p.y);
  }
}

LRESULT ShowSession::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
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
      if (Running()) OnMouseMessage(message, wparam, lparam);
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
      if (HDC dc = BeginPaint(window_, &ps)) {
        presenter_.Paint(dc, ps.rcPaint);
        EndPaint(window_, &ps);
      }
      return 0;
    }
    case WM_SIZE:
      FollowClientSize();
      return 0;
    case WM_DISPLAYCHANGE:
      // A new screen size: cover it again; the resize brings the display along.
      if (IsWindowVisible(window_)) {
        const RECT desktop = ScreenRect();
        SetWindowPos(window_, HWND_TOPMOST, 0, 0, desktop.right, desktop.bottom, SWP_NOACTIVATE);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

void ShowSession::ShowCursor(bool show) {
  ::ShowCursor(show ? TRUE : FALSE);
  config_.trace.Line(show ? "cursor shown" : "cursor hidden");
}

void ShowSession::SetScreenSaverRunning(bool running) {
  BOOL previous = FALSE;
  SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
  config_.trace.Line(running ? "ssr true" : "ssr false");
}

void ShowSession::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  UINT flags = MB_OK | MB_SETFOREGROUND | MB_TOPMOST;
  if (icon == MessageIcon::kInformation) flags |= MB_ICONINFORMATION;
  if (icon == MessageIcon::kExclamation) flags |= MB_ICONEXCLAMATION;
  config_.trace.Line("message " + text);
  const std::wstring caption = Utf8ToWide(title.empty() ? std::string(kApplicationTitle) : title);
  MessageBoxW(window_ && IsWindowVisible(window_) ? window_ : nullptr, Utf8ToWide(text).c_str(),
              caption.c_str(), flags);
}

void ShowSession::SetWindowVisible(bool visible) {
  if (window_) ShowWindow(window_, visible ? SW_SHOW : SW_HIDE);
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
  StopAudio();
  if (period_raised_) {
    timeEndPeriod(1);
    period_raised_ = false;
  }
  config_.trace.Line("end");
  if (config_.on_end) config_.on_end();
}

}  // namespace lumivane::win32

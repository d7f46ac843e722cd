#include "platform/linux/sdl/show_app.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engines/decode_ahead.h"
#include "engines/mixer.h"
#include "engines/multi_screen_display.h"
#include "engines/text_freetype.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/paths.h"
#include "platform/linux/sdl/sdl_audio.h"
#include "platform/linux/sdl/screens.h"
#include "platform/linux/sdl/sdl_output.h"
#include "platform/linux/sdl/x11_server.h"
#include "settings/ini_store.h"
#include "settings/memory_store.h"
#include "settings/schema.h"
#include "show/random.h"
#include "show/show.h"
#include "show/show_driver.h"
#include "show/show_tables.h"

#ifndef LUMIVANE_INSTALLED_ASSETS
#define LUMIVANE_INSTALLED_ASSETS ""
#endif
#ifndef LUMIVANE_BUILD_ASSETS
#define LUMIVANE_BUILD_ASSETS ""
#endif
#ifndef LUMIVANE_BUILD_TREE
#define LUMIVANE_BUILD_TREE ""
#endif

namespace lumivane {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFramesPerSecond = 60;
constexpr int kAudioRate = 44100;

class HostClock : public Clock {
 public:
  explicit HostClock(Host& host) : host_(host) {}
  std::uint32_t NowMs() override { return host_.TickCount(); }

 private:
  Host& host_;
};

std::string FindAssets(const LinuxOptions& options) {
  std::error_code ec;
  const std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  const bool from_build = IsInside(program, LUMIVANE_BUILD_TREE);
  const std::string found = ResolveAssetFolder(options.assets, LUMIVANE_INSTALLED_ASSETS, LUMIVANE_BUILD_ASSETS,
                                               from_build, [](const std::string& p) {
                                                 std::error_code ec;
                                                 return std::filesystem::is_regular_file(p, ec);
                                               });
  if (!found.empty()) return found;
  std::fprintf(stderr, "lumivane: no pictures found in %s; use --assets DIR\n", LUMIVANE_INSTALLED_ASSETS);
  return WithTrailingSlash(LUMIVANE_INSTALLED_ASSETS);
}

// The settings file, its folder created; empty (settings kept in memory) when there is no home.
std::string PrepareSettingsFile() {
  const std::string path = SettingsFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (path.empty()) return path;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) std::fprintf(stderr, "lumivane: cannot create the folder of %s: %s\n", path.c_str(), ec.message().c_str());
  return path;
}

// The pointer's screen position, to tell real movement from motion SDL reports on its own.
ScreenPoint PointerOnScreen() {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  return {x, y};
}

// The performance counter in milliseconds, split so the multiplication cannot overflow.
DriverMs DriverNow() {
  static const std::uint64_t frequency = SDL_GetPerformanceFrequency() ? SDL_GetPerformanceFrequency() : 1000;
  const std::uint64_t c = SDL_GetPerformanceCounter();
  return c / frequency * 1000 + c % frequency * 1000 / frequency;
}

struct Stats {
  std::uint64_t frames = 0;
  std::uint64_t dropped = 0;
};

// Where an event in `window` at (x, y) of it lies on the desktop: the show's windows tile the
// desktop, and one space for all of them keeps a pointer crossing from one to the next from
// looking like a jump.
ScreenPoint OnDesktop(std::uint32_t window_id, int x, int y) {
  int wx = 0, wy = 0;
  if (SDL_Window* window = SDL_GetWindowFromID(window_id)) SDL_GetWindowPosition(window, &wx, &wy);
  return {wx + x, wy + y};
}

class EventLoop {
 public:
  // `sizes`: the output size each screen was given before the load.
  // `after_first_picture` runs once the primary window has shown its first picture.
  EventLoop(Show& show, MultiScreenDisplay& display, ScreenWindows& windows, LinuxHost& host, bool ends_on_input,
            std::vector<std::pair<int, int>> sizes, std::function<void()> after_first_picture)
      : show_(show), display_(display), windows_(windows), host_(host), ends_on_input_(ends_on_input),
        driver_(show, kFramesPerSecond), sizes_(std::move(sizes)), after_first_picture_(std::move(after_first_picture)) {}

  Stats Run() {
    FollowWindowSizes();
    // The show is loaded and its windows are up: nothing is gained by waiting a frame period.
    driver_.Start(DriverNow(), PointerOnScreen(), true);
    while (!host_.end_requested()) {
      SDL_Event e;
      while (!host_.end_requested() && SDL_PollEvent(&e)) Dispatch(e);
      if (host_.end_requested()) break;
      // A foreign window's owner may resize it without SDL telling us; asking costs nothing.
      FollowWindowSizes();
      if (ForeignWindowGone()) {
        // The window we drew into was destroyed by its owner: nothing left to show.
        show_.CloseDown();
        host_.EndProgram();
        break;
      }
      const ShowDriver::Step step = driver_.Advance(DriverNow());
      if (after_first_picture_ && windows_.outputs.front()->presents() > 0) {
        std::exchange(after_first_picture_, nullptr)();
      }
      if (step.ended || host_.end_requested()) break;
      if (step.wait_ms > 0 && SDL_WaitEventTimeout(&e, int(step.wait_ms))) Dispatch(e);
    }
    return {driver_.frames(), driver_.frame_grid().dropped()};
  }

 private:
  void Dispatch(const SDL_Event& e) {
    switch (e.type) {
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          const int i = windows_.OutputOf(e.window.windowID);
          if (i < 0) break;  // a black cover: the X server repaints it
          windows_.outputs[i]->WindowResized();
          // The window lost its picture; its screen must present the next frame even if unchanged.
          display_.screen(i).Invalidate();
          FollowWindowSize(i);
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE && windows_.outputs.size() + windows_.covers.size() > 1) {
          // One of several windows closed: SDL sends no quit until the last, but the show is over.
          show_.CloseDown();
          host_.EndProgram();
        }
        break;
      case SDL_QUIT:
        // The window was closed or the process was asked to stop (SIGTERM from XScreenSaver).
        show_.CloseDown();
        host_.EndProgram();
        break;
      case SDL_KEYDOWN:
        if (ends_on_input_) driver_.Key(DriverNow(), e.key.keysym.sym, e.key.keysym.mod);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (ends_on_input_) {
          const ScreenPoint at = OnDesktop(e.button.windowID, e.button.x, e.button.y);
          driver_.Click(DriverNow(), e.button.button, int(SDL_GetModState()), at.x, at.y);
        }
        break;
      case SDL_MOUSEMOTION:
        if (ends_on_input_) {
          const ScreenPoint at = OnDesktop(e.motion.windowID, e.motion.x, e.motion.y);
          driver_.Pointer(DriverNow(), PointerOnScreen(), int(e.motion.state), int(SDL_GetModState()), at.x, at.y);
        }
        break;
      default:
        break;
    }
  }

  void FollowWindowSizes() {
    for (std::size_t i = 0; i < sizes_.size(); ++i) FollowWindowSize(i);
  }

  // Each screen composes at its window's own pixel size.
  void FollowWindowSize(std::size_t i) {
    int width = 0, height = 0;
    windows_.outputs[i]->PixelSize(width, height);
    // A window shrunk to nothing keeps the last size: there is nothing to compose for.
    if (width <= 0 || height <= 0 || (width == sizes_[i].first && height == sizes_[i].second)) return;
    sizes_[i] = {width, height};
    display_.SetScreenSize(i, width, height);
  }

  Show& show_;
  MultiScreenDisplay& display_;
  ScreenWindows& windows_;
  LinuxHost& host_;
  bool ends_on_input_;
  ShowDriver driver_;
  std::vector<std::pair<int, int>> sizes_;  // the output size each screen was last given
  std::function<void()> after_first_picture_;
};

// The show's windows: one of `kind` (a foreign one at `target`), or for the full-screen show one
// per display, the primary first; the others are black covers unless `every_display`.
bool OpenWindows(WindowKind kind, std::uint64_t target, bool every_display, ScreenWindows& windows,
                 std::string& error) {
  if (kind != WindowKind::kFullScreen) {
    windows.outputs.push_back(std::make_unique<SdlOutput>());
    return windows.outputs.back()->Open(kind, target, kWidth, kHeight, error);
  }
  std::vector<SDL_Rect> places = DisplayRects();
  if (places.empty()) places.push_back(SDL_Rect{0, 0, 0, 0});  // SDL's own idea of full screen
  for (std::size_t i = 0; i < places.size(); ++i) {
    const SDL_Rect* place = places[i].w > 0 ? &places[i] : nullptr;
    if (i == 0 || every_display) {
      windows.outputs.push_back(std::make_unique<SdlOutput>());
      if (!windows.outputs.back()->Open(kind, target, kWidth, kHeight, error, place)) return false;
      SetBlackBackground(windows.outputs.back()->window());
    } else {
      windows.covers.push_back(std::make_unique<BlackCover>());
      if (!windows.covers.back()->Open(places[i], error)) return false;
    }
  }
  return true;
}

// How SDL is to behave; set before every start of SDL, which forgets hints when it quits.
void SetSdlHints() {
  // We are the screen saver: SDL must not hold off the desktop's one (nor tell XScreenSaver to
  // deactivate, which is how SDL would keep it away).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // A window surface goes straight to the X server (shared memory), not through a GL texture,
  // which on a software GL would cost more than the drawing itself.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // Full-screen windows on several displays take the focus from each other; none may minimise then.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // A click on a window without the focus must end the show too: SDL would drop one that comes
  // with the focus the window manager hands over on that click.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
}

// SDL's video on the X server. Left to itself, SDL takes the next driver that starts when the X
// server cannot be reached, down to one that draws nowhere: the show then ran unseen and deaf to
// every key until killed, a black screen. So X it is (SDL 2.26 takes its driver only from the
// environment), and since a busy server may refuse a connection for a moment, it is asked again
// for a few seconds. A driver the user names in SDL_VIDEODRIVER is taken as named.
bool OpenXDisplay() {
  const char* named = SDL_getenv("SDL_VIDEODRIVER");
  if (named && *named) {
    SetSdlHints();
    return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  }
  setenv("SDL_VIDEODRIVER", "x11", 1);
  const double give_up = MonotonicMs() + 5000;
  while (true) {
    SetSdlHints();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    if (MonotonicMs() >= give_up) return false;
    const std::string error = SDL_GetError();
    SDL_Quit();
    SDL_SetError("%s", error.c_str());
    SDL_Delay(200);
  }
}

WindowKind KindFor(LinuxMode mode) {
  switch (mode) {
    case LinuxMode::kWindowed: return WindowKind::kWindowed;
    case LinuxMode::kEmbedded:
    case LinuxMode::kRoot:
    case LinuxMode::kPreview: return WindowKind::kForeign;
    default: return WindowKind::kFullScreen;
  }
}

// The settings the show will load with: those stored, or on the first run those it will seed.
// Starts decoding what the first frame of a full-screen show on `probe`'s primary monitor draws,
// and making its back buffer; nothing when that monitor's size cannot be told.
std::unique_ptr<DecodeAhead> StartDecodingAhead(const XServerProbe& probe, FileSource& files, SettingsStore& store,
                                                const std::string& assets) {
  int width = 0, height = 0;
  if (!probe.PrimaryMonitorSize(width, height)) return nullptr;
  return std::make_unique<DecodeAhead>(files, Show::FirstFrameFiles(files, store, assets, width, height), width,
                                       height);
}

}  // namespace

int RunSdlShow(const LinuxOptions& options, double started_ms) {
  // Held until SDL has connected as well: see XServerProbe.
  XServerProbe probe;
  const WindowKind kind = KindFor(options.mode);
  // Read before the windows are made: whether the displays besides the primary show the show,
  // and what its first frame draws.
  const std::string settings_path = PrepareSettingsFile();
  std::unique_ptr<SettingsStore> store;
  if (settings_path.empty()) store = std::make_unique<MemoryStore>();
  else store = std::make_unique<IniFileStore>(settings_path);
  const std::string assets = FindAssets(options);
  StdFileSource files;
  // The first frame's pictures are decoded while SDL starts and the windows open. A show in a
  // window of its own or someone else's learns its size only once that window is there.
  std::unique_ptr<DecodeAhead> ahead;
  if (kind == WindowKind::kFullScreen) ahead = StartDecodingAhead(probe, files, *store, assets);

  if (!OpenXDisplay()) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "lumivane: cannot open the display %s: %s\n", display ? display : "(DISPLAY is not set)",
                 SDL_GetError());
    return 1;
  }

  std::uint64_t target = options.window_id;
  if (options.mode == LinuxMode::kRoot) target = probe.RootWindowId();
  {
    ScreenWindows windows;
    std::string error;
    if (kind == WindowKind::kForeign && !probe.WindowExists(target)) {
      char id[32];
      std::snprintf(id, sizeof id, "%#llx", static_cast<unsigned long long>(target));
      error = std::string("there is no X window ") + id;
    } else if (!OpenWindows(kind, target, ReadShowOnEveryMonitor(*store), windows, error) && error.empty()) {
      error = "unknown error";
    }
    if (!error.empty()) {
      std::fprintf(stderr, "lumivane: cannot open the show's window: %s\n", error.c_str());
      windows.outputs.clear();  // windows go before SDL does
      windows.covers.clear();
      SDL_Quit();
      return 1;
    }
    probe.Close();

    if (kind == WindowKind::kForeign) WatchForeignWindow(target);
    LinuxHost host(&windows);
    // Away from our own window a message box would pop up over someone else's screen.
    host.set_quiet_messages(kind == WindowKind::kForeign);
    HostClock clock(host);
    // One show drawn on every screen, each at its own size and with glyphs made at its own scale.
    std::vector<std::unique_ptr<FreeTypeText>> texts;  // outlive the display that draws with them
    MultiScreenDisplay display(clock, files);
    std::vector<std::pair<int, int>> sizes;
    for (auto& output : windows.outputs) {
      // Composed at the window's own size from the first frame on (a full-screen window already
      // has the screen's size here).
      int width = 0, height = 0;
      output->PixelSize(width, height);
      if (width <= 0 || height <= 0) width = height = 0;
      texts.push_back(std::make_unique<FreeTypeText>());
      display.AddScreen(*output, texts.back().get(), width, height);
      sizes.emplace_back(width, height);
    }
    // The primary screen's back buffer, if its size came true; the pictures, shared by every
    // screen, are taken just before the first frame, the load going on meanwhile.
    if (ahead) display.screen(0).OfferBackBuffer(ahead->TakeBackBuffer());
    Mixer mixer(files, kAudioRate, 2);
    SdlAudio audio;
    // Once the first picture is up: pictures decoded ahead that it did not draw are let go, and
    // the sound device, which takes a while to open, is opened (what the show plays before then
    // waits in the mixer).
    auto after_first_picture = [&] {
      display.screen(0).bitmap_cache().ForgetDecoded();
      if (options.PlaysSound() &&
          !audio.Open(kAudioRate, 2, [&mixer](std::int16_t* out, std::size_t frames) { mixer.Render(out, frames); })) {
        std::fprintf(stderr, "lumivane: no sound: %s\n", SDL_GetError());
      }
    };

    Random random(std::uint64_t(std::time(nullptr)) ^ (std::uint64_t(SDL_GetPerformanceCounter()) << 20));
    Show show(host, display, mixer, *store, random, assets);
    display.SetEventSink(&show);
    show.Load();

    Stats stats;
    if (!host.end_requested()) {
      host.SetWindowVisible(true);
      host.SetScreenSaverRunning(true);
      if (ahead) {
        // Taken just before the first frame draws them: they were decoded and scaled while the
        // show loaded (which read what it needed of their files itself) and its windows showed.
        AdoptInto(display.screen(0).bitmap_cache(), ahead->Take().pictures);
        ahead.reset();
      }
      stats = EventLoop(show, display, windows, host, options.EndsOnInput(), std::move(sizes), after_first_picture).Run();
    }
    display.SetEventSink(nullptr);
    audio.Close();

    if (options.stats) {
      const SdlOutput& primary = *windows.outputs.front();
      std::uint64_t presents = 0;
      for (const auto& output : windows.outputs) presents += output->presents();
      const double run_ms = MonotonicMs() - started_ms;
      const double first_ms = primary.presents() ? primary.first_present_ms() - started_ms : -1;
      std::fprintf(stderr,
                   "lumivane: %llu frames, %llu presented, %llu dropped beats, %.0f ms run, "
                   "first frame after %.0f ms, %zu screens, %zu black, %s path\n",
                   static_cast<unsigned long long>(stats.frames), static_cast<unsigned long long>(presents),
                   static_cast<unsigned long long>(stats.dropped), run_ms, first_ms, windows.outputs.size(),
                   windows.covers.size(), primary.path_name().c_str());
    }
  }
  SDL_Quit();
  return 0;
}

}  // namespace lumivane

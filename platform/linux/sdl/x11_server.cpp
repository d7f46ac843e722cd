/*
 * Opens one Xlib connection when constructed and answers questions about the screen over it until
 * Close or destruction. Separately, it installs a process-wide X error handler that turns errors
 * about one watched window into a flag. PrimaryMonitorSize starts from the default screen's size
 * and replaces it with a RandR monitor's size when the server has RandR 1.5 or later. WindowExists
 * installs a handler that swallows errors for one request and syncs before putting the old handler
 * back. WatchForeignWindow hands every other error to whichever handler was installed before it.
 */
#include "platform/linux/sdl/x11_server.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>


namespace lumivane {
namespace {

// Returning 0 drops the error, so a failed request in WindowExists does not reach Xlib's default
// handler, which would end the process.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XServerProbe::XServerProbe() : display_(XOpenDisplay(nullptr)) {}

XServerProbe::~XServerProbe() { Close(); }

void XServerProbe::Close() {
  if (display_) XCloseDisplay(display_);
  display_ = nullptr;
}

bool XServerProbe::PrimaryMonitorSize(int& width, int& height) const {
  if (!display_) return false;
  const int screen = DefaultScreen(display_);
  width = DisplayWidth(display_, screen);
  height = DisplayHeight(display_, screen);
  int event = 0, error = 0, major = 0, minor = 0;
  // XRRGetMonitors needs RandR 1.5. For example, a server reporting 1.4 fails this check and the
  // screen size read above is the answer.
  if (XRRQueryExtension(display_, &event, &error) && XRRQueryVersion(display_, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display_, RootWindow(display_, screen), True, &count);
    if (monitors) {
      // The first monitor is the fallback; any monitor marked primary replaces it, and if several
      // are marked, the last one wins.
      const XRRMonitorInfo* chosen = count > 0 ? &monitors[0] : nullptr;
      for (int i = 0; i < count; ++i) {
        if (monitors[i].primary) chosen = &monitors[i];
      }
      // A monitor with a zero or negative size leaves the screen's size in place.
      if (chosen && chosen->width > 0 && chosen->height > 0) {
        width = chosen->width;
        height = chosen->height;
      }
      XRRFreeMonitors(monitors);
    }
  }
  return width > 0 && height > 0;
}

std::uint64_t XServerProbe::RootWindowId() const { return display_ ? DefaultRootWindow(display_) : 0; }

bool XServerProbe::WindowExists(std::uint64_t window) const {
  if (!display_ || window == 0) return false;
  XErrorHandler old = XSetErrorHandler(&IgnoreXError);
  XWindowAttributes attributes;
  const bool exists = XGetWindowAttributes(display_, static_cast<Window>(window), &attributes) != 0;
  // Flushes the request and processes its replies, including any error, while IgnoreXError is
  // still the handler.
  XSync(display_, False);
  XSetErrorHandler(old);
  return exists;
}

}  // namespace lumivane

namespace lumivane {
namespace {

// Xlib keeps one process-wide error handler; these are its state.
XErrorHandler previous_handler = nullptr;
std::uint64_t watched_window = 0;
volatile bool watched_window_gone = false;

int OnXError(Display* display, XErrorEvent* error) {
  if (watched_window != 0 && error->resourceid == watched_window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    // ForeignWindowGone reads this flag; it is never cleared again.
    watched_window_gone = true;
    return 0;
  }
  return previous_handler ? previous_handler(display, error) : 0;
}

}  // namespace

void WatchForeignWindow(std::uint64_t window) {
  watched_window = window;
  XErrorHandler old = XSetErrorHandler(&OnXError);
  // Without this check, a second call would record OnXError as its own predecessor, and unmatched
  // errors would then loop back into it endlessly.
  if (old != &OnXError) previous_handler = old;
}

bool ForeignWindowGone() { return watched_window_gone; }

}  // namespace lumivane

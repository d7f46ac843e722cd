#include "platform/linux/sdl/x11_server.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace lumivane {

std::uint64_t DefaultRootWindowId() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  const std::uint64_t root = DefaultRootWindow(display);
  XCloseDisplay(display);
  return root;
}

namespace {
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

bool XWindowExists(std::uint64_t window) {
  if (window == 0) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XErrorHandler old = XSetErrorHandler(&IgnoreXError);
  XWindowAttributes attributes;
  const bool exists = XGetWindowAttributes(display, static_cast<Window>(window), &attributes) != 0;
  XSync(display, False);
  XSetErrorHandler(old);
  XCloseDisplay(display);
  return exists;
}

bool XServerRendersGlDirectly() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  bool direct = false;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(display, extension, &opcode, &event, &error)) direct = true;
  }
  XCloseDisplay(display);
  return direct;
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
    watched_window_gone = true;
    return 0;
  }
  return previous_handler ? previous_handler(display, error) : 0;
}

}  // namespace

void WatchForeignWindow(std::uint64_t window) {
  watched_window = window;
  XErrorHandler old = XSetErrorHandler(&OnXError);
  if (old != &OnXError) previous_handler = old;
}

bool ForeignWindowGone() { return watched_window_gone; }

}  // namespace lumivane

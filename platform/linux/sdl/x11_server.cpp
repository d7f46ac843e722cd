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

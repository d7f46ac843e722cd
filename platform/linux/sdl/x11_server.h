// What the program asks the X server directly, outside SDL.
#pragma once

#include <cstdint>

namespace lumivane {

// The default screen's root window on $DISPLAY, 0 when the display cannot be opened.
std::uint64_t DefaultRootWindowId();

// Whether `window` exists on $DISPLAY now.
bool XWindowExists(std::uint64_t window);

// Whether the X server on $DISPLAY offers direct rendering (DRI2, DRI3 or NVIDIA's GLX). Without
// it GL would be drawn on the processor (Xvfb, a remote display), where just setting it up costs
// more memory and start-up time than the whole show.
bool XServerRendersGlDirectly();

}  // namespace lumivane

namespace lumivane {

// From now on an X error about `window` (destroyed by its owner, say) is noted instead of
// ending the process; other errors keep their old handling. Call after SDL has opened the display.
void WatchForeignWindow(std::uint64_t window);
// True once such an error arrived.
bool ForeignWindowGone();

}  // namespace lumivane

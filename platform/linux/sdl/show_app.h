// The show on SDL2: window, engines, settings and the event loop that paces frames and timers.
#pragma once

#include <cstdint>

#include "platform/linux/options.h"

namespace lumivane {

// Runs the show in the mode `options` chose (kShow, kWindowed, kEmbedded, kRoot or kPreview)
// until it ends; returns the process exit code. `started_ms` is the monotonic clock (ms) at
// process start (MonotonicMs), for the time-to-first-frame figure.
int RunSdlShow(const LinuxOptions& options, double started_ms);

}  // namespace lumivane

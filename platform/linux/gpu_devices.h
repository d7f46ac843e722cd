// Whether this machine has a graphics device that GL could draw on: an X server that offers
// direct rendering says only that it could hand one out. On a machine with none (a virtual
// machine without 3D, a cloud desktop, an X server with a dummy driver) GL would be drawn on the
// processor: finding that out means loading the software GL and its compiler, some 50 MB and tens
// of milliseconds before the first picture, for a path that is then thrown away.
#pragma once

#include <string>

namespace lumivane {

// True when `dev_folder` (normally "/dev") holds a device GL can render on that this process may
// open for reading and writing: a render node ("dri/renderD128" ...) or NVIDIA's control device
// ("nvidiactl"). A card node alone ("dri/card0") does not count: the drivers without render nodes
// (simple frame buffers, emulated cards) have no GL of their own either.
bool HasGpuDevice(const std::string& dev_folder = "/dev");

}  // namespace lumivane

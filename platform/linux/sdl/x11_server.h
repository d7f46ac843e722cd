// What the program asks the X server directly, outside SDL.
#pragma once

#include <cstdint>

struct _XDisplay;

namespace lumivane {

// One connection to the X server on $DISPLAY for what is asked before and while SDL starts, kept
// open until SDL has connected too. An X server that resets when its last client leaves (Xvfb,
// any server started without -noreset) would otherwise reset between a closed question and SDL's
// connection, and SDL would wait for all of that reset before the show could begin.
class XServerProbe {
 public:
  XServerProbe();
  ~XServerProbe();
  XServerProbe(const XServerProbe&) = delete;
  XServerProbe& operator=(const XServerProbe&) = delete;

  // False when the display could not be opened; every question then has the answer "no".
  bool connected() const { return display_ != nullptr; }
  // The size of the primary monitor (the first, when none is primary; the screen, without
  // RandR): the screen a full-screen show draws on first. False when there is no answer.
  bool PrimaryMonitorSize(int& width, int& height) const;
  // The default screen's root window, 0 when not connected.
  std::uint64_t RootWindowId() const;
  // Whether `window` exists now.
  bool WindowExists(std::uint64_t window) const;
  // Lets the connection go (the destructor does too).
  void Close();

 private:
  _XDisplay* display_ = nullptr;
};

// From now on an X error about `window` (destroyed by its owner, say) is noted instead of
// ending the process; other errors keep their old handling. Call after SDL has opened the display.
void WatchForeignWindow(std::uint64_t window);
// True once such an error arrived.
bool ForeignWindowGone();

}  // namespace lumivane

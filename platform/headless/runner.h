// Runs the show in virtual time on the real software engines: frame events at a fixed rate,
// the two one-second timers, scripted input, snapshots, a trace and an audio recording.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engines/image.h"

namespace lumivane {

struct InputEvent {
  enum class Kind { kKey, kClick, kMove };
  std::uint64_t ms = 0;
  Kind kind = Kind::kKey;
};

struct RunOptions {
  double seconds = 120;
  int fps = 60;
  std::uint64_t seed = 1;
  std::string settings_path;            // INI file; empty = a store in memory
  std::string assets_dir;               // ends with '/' once normalised
  double time_of_day = 20 * 3600 + 30 * 60;  // 8:30:00 PM
  std::uint32_t tick_base = 3600000;    // the system tick count at virtual 0
  std::vector<InputEvent> input;
  std::string png_dir;
  std::vector<std::uint64_t> png_at;
  std::string trace_path;
  std::string wav_path;                 // the mix of the whole run, 44.1 kHz stereo
  bool compose = true;                  // false: state only, drawing skipped (soak runs)
  int compose_every = 1;                // with compose, draw every n-th frame only
  // The screens the one show is drawn on, each a picture of its own size in pixels (the show is
  // scaled into each); at least one.
  std::vector<std::pair<int, int>> screens{{800, 600}};
};

struct RunResult {
  std::uint64_t frames = 0;
  std::uint64_t end_ms = 0;       // virtual time at which the run stopped
  bool show_ended = false;        // the show ended itself (input)
  double wall_seconds = 0;        // real time the run took
  double compose_seconds = 0;     // real time spent inside frame events
  std::vector<double> frame_seconds;  // each frame event's real time, in order
  // Summed over the screens:
  std::uint64_t frames_presented = 0;  // flips that handed a picture to the presenter
  std::uint64_t frames_unchanged = 0;  // flips skipped because nothing had changed
  std::uint64_t frames_partial = 0;    // presented flips that composed only changed rectangles
  std::uint64_t pixels_composed = 0;   // output pixels composed by presented flips
  std::uint64_t decodes = 0;           // picture files decoded (again, after the cache gave them up)
  std::uint64_t scales = 0;            // scaled pictures made
  // In time order; with several screens each moment's pictures in the screens' order.
  std::vector<std::string> snapshot_files;
  bool trace_ok = true;           // the trace file could be written
  bool wav_ok = true;             // the sound file could be written
};

// Parses "HH:MM:SS" (or "HH:MM") into seconds since midnight.
std::optional<double> ParseTimeOfDay(const std::string& text);
// Parses "WIDTHxHEIGHT", each side 1..8192.
std::optional<std::pair<int, int>> ParseSize(const std::string& text);
// Parses "WxH,WxH,...": one size per screen, at least one.
std::optional<std::vector<std::pair<int, int>>> ParseSizes(const std::string& text);
// Parses "MS:key,MS:click,MS:move".
std::optional<std::vector<InputEvent>> ParseInputList(const std::string& text);

class DisplayEngine;

// What a frame hook sees after every frame event: soak tests check bounds and liveness with it.
struct FrameView {
  std::uint64_t ms = 0;
  DisplayEngine& display;
  std::uint64_t plays = 0;                    // sounds played so far
  const std::vector<std::int32_t>& sprites;  // every sprite, in creation order
};
using FrameHook = std::function<void(const FrameView& view)>;

RunResult RunShow(const RunOptions& options, const FrameHook& after_frame = nullptr);

}  // namespace lumivane

/*
 * Runs a show headless on a virtual clock and reports what happened. RunShow stacks the layers:
 * per-screen presenters and FreeType text under a MultiScreenDisplay, then the drawing gate and
 * sprite log, then tracing. Sound goes through a play counter and tracing to the mixer, with an
 * optional WAV writer fed from it. TracedShow is driven by a ShowDriver in time order. Each step
 * goes to the earlier of the driver's next due time and the next scripted input, and snapshots and
 * audio catch up to that time first. The parse helpers turn text into the time of day, screen
 * sizes and input list RunShow consumes.
 */
#include "platform/headless/runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engines/png.h"
#include "engines/mixer.h"
#include "engines/multi_screen_display.h"
#include "engines/software_display.h"
#include "engines/text_freetype.h"
#include "engines/wav.h"
#include "platform/headless/trace.h"
#include "platform/headless/virtual_host.h"
#include "settings/ini_store.h"
#include "settings/memory_store.h"
#include "show/random.h"
#include "show/show.h"
#include "show/show_driver.h"

namespace lumivane {
namespace {

// Keeps the last presented picture, copying only while someone wants it.
class SnapshotPresenter : public Presenter {
 public:
  // Copies the picture only while keep_ is set, so runs without pending snapshots skip a
  // full-image copy each frame; presents are counted either way.
  void Present(const Image& picture, const std::vector<PixelRect>& /*changed*/) override {
    ++presents_;
    if (keep_) last_ = picture;
  }
  void set_keep(bool keep) { keep_ = keep; }
  const Image& last() const { return last_; }
  std::uint64_t presents() const { return presents_; }

 private:
  bool keep_ = false;
  Image last_;
  std::uint64_t presents_ = 0;
};

// Lets the drawing operations through only on frames that are composed; state operations
// always pass, so the show behaves the same whether or not pixels are made.
class ComposeGate : public ForwardingDisplay {
 public:
  using ForwardingDisplay::ForwardingDisplay;
  void set_open(bool open) { open_ = open; }

  void Fill(Rgb c) override {
    if (open_) ForwardingDisplay::Fill(c);
  }
  void Draw(SpriteId id) override {
    if (open_) ForwardingDisplay::Draw(id);
  }
  void SelectFont(const std::string& face, int32_t size, int32_t w, bool b, bool i, bool u) override {
    if (open_) ForwardingDisplay::SelectFont(face, size, w, b, i, u);
  }
  void DrawString(const std::string& t, int32_t x, int32_t y, Rgb c) override {
    if (open_) ForwardingDisplay::DrawString(t, x, y, c);
  }
  void Flip() override {
    if (open_) ForwardingDisplay::Flip();
  }

 private:
  // The gate starts open, so it drops nothing until set_open(false) is called.
  bool open_ = true;
};

// Remembers the sprites in creation order.
class CreationLog : public ComposeGate {
 public:
  using ComposeGate::ComposeGate;
  // Every created sprite is logged whether or not the gate is open, because creation is not gated;
  // the frame hook receives this list.
  SpriteId CreateSprite() override {
    const SpriteId id = ComposeGate::CreateSprite();
    created_.push_back(id);
    return id;
  }
  const std::vector<SpriteId>& created() const { return created_; }

 private:
  std::vector<SpriteId> created_;
};

// Counts plays on their way to the mixer.
class CountingSound : public ForwardingSound {
 public:
  using ForwardingSound::ForwardingSound;
  void Play(BufferId b, int32_t x, int32_t y) override {
    ++plays_;
    ForwardingSound::Play(b, x, y);
  }
  std::uint64_t plays() const { return plays_; }

 private:
  std::uint64_t plays_ = 0;
};

// The show as the driver runs it, each event written to the trace before it runs; frames open
// the drawing gate when they are to be composed, are timed, and are shown to the frame hook.
class TracedShow : public DrivenShow {
 public:
  // before_frame runs before the trace entry and after_frame after the show's frame, so the gate
  // holds for the whole frame and the hook sees its result.
  TracedShow(Show& show, Trace& trace, std::function<void()> before_frame, std::function<void()> after_frame)
      : show_(show), trace_(trace), before_frame_(std::move(before_frame)), after_frame_(std::move(after_frame)) {}

  void SecondTick() override {
    trace_.Timer("SecondTick");
    show_.SecondTick();
  }
  void LaunchTick() override {
    trace_.Timer("LaunchTick");
    show_.LaunchTick();
  }
  void OnKeyDown(int32_t key_code, int32_t shift) override {
    trace_.Event("KeyDown");
    show_.OnKeyDown(key_code, shift);
  }
  void OnMouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override {
    trace_.Event("MouseDown");
    show_.OnMouseDown(button, shift, x, y);
  }
  void OnMouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override {
    trace_.Event("MouseMove");
    show_.OnMouseMove(button, shift, x, y);
  }
  void OnFrame() override {
    before_frame_();
    trace_.Event("Frame");
    const auto c0 = std::chrono::steady_clock::now();
    show_.OnFrame();
    // Only the show's own frame work is timed, not the hooks; each duration is kept per frame and
    // also summed.
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - c0).count();
    compose_seconds_ += took;
    frame_seconds_.push_back(took);
    after_frame_();
  }
  bool ended() const override { return show_.ended(); }

  double compose_seconds() const { return compose_seconds_; }
  std::vector<double>& frame_seconds() { return frame_seconds_; }

 private:
  Show& show_;
  Trace& trace_;
  std::function<void()> before_frame_;
  std::function<void()> after_frame_;
  double compose_seconds_ = 0;
  std::vector<double> frame_seconds_;
};

}  // namespace

// Accepts H:M or H:M:S and returns seconds since midnight, so "07:05:09" gives 25509. A trailing
// character raises the scan count: with "12:30x" the second scan returns 3 and the text is
// rejected.
std::optional<double> ParseTimeOfDay(const std::string& text) {
  int h = 0, m = 0, s = 0;
  char tail = 0;
  const int got = std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &m, &s, &tail);
  if (got != 3 && !(got == 2 && std::sscanf(text.c_str(), "%d:%d%c", &h, &m, &tail) == 2)) return std::nullopt;
  if (got == 2) s = 0;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
  return h * 3600.0 + m * 60.0 + s;
}

std::optional<std::pair<int, int>> ParseSize(const std::string& text) {
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  const std::string w = text.substr(0, x), h = text.substr(x + 1);
  for (const std::string& side : {w, h}) {
    // At most five digits per side keeps stoi from overflowing. Only the first 'x' splits the
    // text, so "1x2x3" fails on "2x3".
    if (side.empty() || side.size() > 5 || side.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  }
  const int width = std::stoi(w), height = std::stoi(h);
  if (width < 1 || height < 1 || width > SoftwareDisplay::kMaxDisplaySide || height > SoftwareDisplay::kMaxDisplaySide) {
    return std::nullopt;
  }
  return std::make_pair(width, height);
}

// Any bad or empty piece rejects the whole list, such as the empty piece after the trailing comma
// in "800x600,".
std::optional<std::vector<std::pair<int, int>>> ParseSizes(const std::string& text) {
  std::vector<std::pair<int, int>> sizes;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const auto size = ParseSize(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!size) return std::nullopt;
    sizes.push_back(*size);
    if (comma == std::string::npos) return sizes;
    start = comma + 1;
  }
}

// Items have the form "ms:kind", where kind is key, click or move. Empty items are skipped, so an
// empty string gives an empty list.
std::optional<std::vector<InputEvent>> ParseInputList(const std::string& text) {
  std::vector<InputEvent> events;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    if (item.empty()) continue;
    const auto colon = item.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    const std::string ms = item.substr(0, colon), what = item.substr(colon + 1);
    // The colon check already excludes an empty time, and the twelve-digit limit keeps stoull
    // within range.
    if (ms.find_first_not_of("0123456789") != std::string::npos || ms.size() > 12) return std::nullopt;
    InputEvent e;
    e.ms = std::stoull(ms);
    if (what == "key") e.kind = InputEvent::Kind::kKey;
    else if (what == "click") e.kind = InputEvent::Kind::kClick;
    else if (what == "move") e.kind = InputEvent::Kind::kMove;
    else return std::nullopt;
    events.push_back(e);
  }
  // The stable sort keeps equal times in their written order; "500:key,100:click" puts the click
  // first.
  std::stable_sort(events.begin(), events.end(), [](const InputEvent& a, const InputEvent& b) { return a.ms < b.ms; });
  return events;
}

RunResult RunShow(const RunOptions& options, const FrameHook& after_frame) {
  const auto wall_start = std::chrono::steady_clock::now();
  RunResult result;

  // Output files may name folders that do not exist yet.
  for (const std::string& path : {options.trace_path, options.wav_path}) {
    // Folder creation failures are ignored here; they show up later as trace_ok or wav_ok being
    // false.
    if (path.empty()) continue;
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  }
  std::ofstream trace_file;
  if (!options.trace_path.empty()) trace_file.open(options.trace_path, std::ios::binary);
  result.trace_ok = options.trace_path.empty() || trace_file.is_open();
  VirtualHost* host_ptr = nullptr;
  // The trace needs a clock but the host needs the trace, so the clock reads through host_ptr and
  // gives 0 until the host exists.
  Trace trace(trace_file.is_open() ? &trace_file : nullptr, [&] { return host_ptr ? host_ptr->now() : 0; });
  VirtualHost host(trace, options.tick_base, options.time_of_day);
  host_ptr = &host;

  StdFileSource files;
  // One presenter and one text rasterizer per screen, made before the display that uses them.
  const std::vector<std::pair<int, int>> sizes =
      options.screens.empty() ? std::vector<std::pair<int, int>>{{800, 600}} : options.screens;
  // These are declared before `software`, so they are destroyed after it.
  std::vector<std::unique_ptr<SnapshotPresenter>> presenters;
  std::vector<std::unique_ptr<FreeTypeText>> texts;
  MultiScreenDisplay software(host, files);
  for (const auto& [w, h] : sizes) {
    presenters.push_back(std::make_unique<SnapshotPresenter>());
    texts.push_back(std::make_unique<FreeTypeText>());
    software.AddScreen(*presenters.back(), texts.back().get(), w, h);
  }
  // Display calls pass through tracing, then the gate, then the screens, so every call is traced
  // even when the gate drops it.
  CreationLog gate(software);
  TracingDisplay display(gate, trace);
  Mixer mixer(files, 44100, 2);
  CountingSound counting(mixer);
  TracingSound sound(counting, trace);

  std::unique_ptr<SettingsStore> store;
  if (options.settings_path.empty()) store = std::make_unique<MemoryStore>();
  else store = std::make_unique<IniFileStore>(options.settings_path);

  Random random(options.seed);
  std::unique_ptr<WavFileWriter> wav;
  if (!options.wav_path.empty()) {
    // The writer records stereo at 44100 Hz, matching the mixer. A writer that fails is dropped,
    // so rendering does nothing and wav_ok reports the failure.
    wav = std::make_unique<WavFileWriter>(options.wav_path, 2, 44100);
    result.wav_ok = wav->ok();
    if (!wav->ok()) wav.reset();
  }
  std::uint64_t audio_frames_done = 0;
  // Renders only the frames between the last render and ms, with two samples per frame: 1500 ms is
  // frame 66150. A time not past the last one renders nothing.
  auto render_audio_to = [&](std::uint64_t ms) {
    if (!wav) return;
    const std::uint64_t target = ms * 44100 / 1000;
    if (target <= audio_frames_done) return;
    std::vector<std::int16_t> buf(std::size_t(target - audio_frames_done) * 2);
    mixer.Render(buf.data(), std::size_t(target - audio_frames_done));
    wav->Append(buf);
    audio_frames_done = target;
  };

  Show show(host, display, sound, *store, random, options.assets_dir);
  software.SetEventSink(&show);
  show.Load();

  // Snapshot times are sorted so that one index can walk them.
  std::vector<std::uint64_t> pending = options.png_at;
  std::sort(pending.begin(), pending.end());
  std::size_t next_snapshot = 0;
  auto keep_pictures = [&](bool keep) {
    for (auto& p : presenters) p->set_keep(keep);
  };
  keep_pictures(!pending.empty());
  if (!options.png_dir.empty()) std::filesystem::create_directories(options.png_dir);
  auto take_snapshots_before = [&](std::uint64_t ms) {
    // A snapshot at T shows the last picture presented at or before T.
    while (next_snapshot < pending.size() && pending[next_snapshot] < ms) {
      const std::uint64_t at = pending[next_snapshot++];
      for (std::size_t i = 0; i < presenters.size(); ++i) {
        // One screen keeps the plain name; several are told apart by their number, from 1.
        char name[64];
        if (presenters.size() == 1) {
          // Times are zero-padded to eight digits, so 1500 ms gives frame-00001500.png.
          std::snprintf(name, sizeof name, "frame-%08llu.png", static_cast<unsigned long long>(at));
        } else {
          std::snprintf(name, sizeof name, "frame-%08llu-screen%zu.png", static_cast<unsigned long long>(at), i + 1);
        }
        const std::string path = (std::filesystem::path(options.png_dir) / name).string();
        const Image& last = presenters[i]->last();
        // A screen that has presented nothing gives a blank picture of its configured size.
        const std::vector<std::uint8_t> png = EncodePng(last.empty() ? Image(sizes[i].first, sizes[i].second) : last);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        result.snapshot_files.push_back(path);
      }
    }
    // Once the last snapshot is written, the presenters stop copying.
    keep_pictures(next_snapshot < pending.size());
  };

  // A negative duration becomes 0 and 2.5 seconds become 2500 ms.
  const int fps = std::clamp(options.fps, 1, 1000);
  const std::uint64_t end_ms = std::uint64_t(std::llround(std::max(0.0, options.seconds) * 1000.0));
  std::uint64_t frame_no = 1;
  std::size_t next_input = 0;

  TracedShow traced(
      show, trace,
      [&] {
        // With compose_every 3, frames 3, 6 and 9 compose, and values below 1 count as 1. The gate
        // also stays open while snapshots are pending, so the snapshots are current.
        const bool compose = options.compose && (frame_no % std::uint64_t(std::max(1, options.compose_every)) == 0);
        gate.set_open(compose || (next_snapshot < pending.size()));
      },
      [&] {
        ++result.frames;
        ++frame_no;
        if (after_frame) after_frame(FrameView{host.now(), display, counting.plays(), gate.created()});
      });
  ShowDriver driver(traced, fps);
  // The scripted pointer starts at the origin and goes one step further with every movement,
  // so each one is a real movement.
  int pointer = 0;
  driver.Start(0, ScreenPoint{pointer, pointer});

  // Inputs must be in time order, as ParseInputList returns them, because only the head of the
  // list is checked.
  while (!host.ended()) {
    const std::uint64_t input_at = next_input < options.input.size() ? options.input[next_input].ms : UINT64_MAX;
    const std::uint64_t t = std::min(driver.next_due(), input_at);
    // The break only comes past end_ms, so an event exactly at end_ms still runs.
    if (t > end_ms) break;
    // Snapshots and audio catch up to t before the clock moves and events run, so they reflect
    // only earlier times.
    take_snapshots_before(t);
    render_audio_to(t);
    host.set_now(t);
    // All inputs at exactly t are delivered before the driver advances to t.
    for (; next_input < options.input.size() && options.input[next_input].ms == t; ++next_input) {
      switch (options.input[next_input].kind) {
        case InputEvent::Kind::kKey: driver.Key(t, 0, 0); break;
        case InputEvent::Kind::kClick: driver.Click(t, 1, 0, 0, 0); break;
        case InputEvent::Kind::kMove:
          ++pointer;
          driver.Pointer(t, ScreenPoint{pointer, pointer}, 0, 0, 0, 0);
          break;
      }
    }
    driver.Advance(t);
  }
  // The +1 includes any snapshot due exactly at the end time.
  take_snapshots_before(host.ended() ? host.now() + 1 : end_ms + 1);
  render_audio_to(host.ended() ? host.now() : end_ms);

  result.end_ms = host.ended() ? host.now() : end_ms;
  result.show_ended = host.ended();
  result.compose_seconds = traced.compose_seconds();
  result.frame_seconds = std::move(traced.frame_seconds());
  // Presented, unchanged, partial and composed figures are summed over the screens.
  for (std::size_t i = 0; i < software.screen_count(); ++i) {
    const SoftwareDisplay::Stats& stats = software.screen(i).stats();
    result.frames_presented += stats.frames_presented;
    result.frames_unchanged += stats.frames_unchanged;
    result.frames_partial += stats.frames_partial;
    result.pixels_composed += stats.pixels_composed;
    // the screens share one cache: its figures are the same seen from any of them
    result.decodes = stats.decodes;
    result.scales = stats.scales;
  }
  result.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  return result;
}

}  // namespace lumivane

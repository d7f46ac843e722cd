// lumivane-render: runs the show in virtual time and writes snapshots, a trace and the mix.
#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/headless/runner.h"

namespace {

// Printed after every usage error and on --help; keep it in step with the options main accepts.
const char kUsage[] =
    "usage: lumivane-render [--seconds S] [--fps N] [--seed N] [--settings FILE.ini] [--assets DIR]"
    " [--time-of-day HH:MM:SS] [--input MS:key|click|move,...] [--png DIR --at T1,T2,...]"
    " [--trace FILE] [--wav FILE] [--tick-base N] [--size WxH[,WxH...]] [--bench]";

// Exit code 2 marks a bad command line, apart from 1 for an output that could not be written; this
// never returns.
[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "lumivane-render: " << problem << "\n" << kUsage << "\n";
  std::exit(2);
}

bool ParseU64(const std::string& s, std::uint64_t& out) {
  // Digits only, so signs, spaces and the empty text fail; at most 19 digits keeps stoull below
  // 2^64, since 9999999999999999999 is under 18446744073709551615, so it cannot throw.
  if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoull(s);
  return true;
}

bool ParseSeconds(const std::string& s, double& out) {
  char* end = nullptr;
  // The whole text must be the number, so "abc" leaves end at its start and fails; NaN fails out
  // >= 0, and infinity or anything past ten 365-day years (315360000 s) fails the upper bound.
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end && *end == 0 && out >= 0 && out <= 10.0 * 24 * 3600 * 365;
}

}  // namespace

int main(int argc, char** argv) {
  lumivane::RunOptions o;
  // The build's asset folder is the default; --assets replaces it.
  o.assets_dir = LUMIVANE_DEFAULT_ASSETS;
  bool bench = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the next argument as this option's value, so the loop skips it; an option last on
    // the line exits with code 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(a + " needs a value");
      return argv[++i];
    };
    std::uint64_t n = 0;
    if (a == "--seconds") {
      if (!ParseSeconds(value(), o.seconds)) Usage("--seconds takes a number of seconds");
    } else if (a == "--fps") {
      if (!ParseU64(value(), n) || n < 1 || n > 1000) Usage("--fps takes a whole number from 1 to 1000");
      o.fps = int(n);
    } else if (a == "--seed") {
      if (!ParseU64(value(), o.seed)) Usage("--seed takes a whole number");
    } else if (a == "--settings") {
      o.settings_path = value();
    } else if (a == "--assets") {
      o.assets_dir = value();
    } else if (a == "--time-of-day") {
      auto t = lumivane::ParseTimeOfDay(value());
      if (!t) Usage("--time-of-day takes HH:MM:SS");
      o.time_of_day = *t;
    } else if (a == "--input") {
      auto list = lumivane::ParseInputList(value());
      if (!list) Usage("--input takes a list like 5000:key,6000:click,7000:move");
      o.input = *list;
    } else if (a == "--png") {
      o.png_dir = value();
    } else if (a == "--at") {
      std::stringstream list(value());
      std::string item;
      // Each comma-separated item must be plain digits, so "100,,200" fails on the empty item;
      // times are kept in the order given.
      while (std::getline(list, item, ',')) {
        if (!ParseU64(item, n)) Usage("--at takes a list of virtual milliseconds");
        o.png_at.push_back(n);
      }
    } else if (a == "--trace") {
      o.trace_path = value();
    } else if (a == "--wav") {
      o.wav_path = value();
    } else if (a == "--tick-base") {
      if (!ParseU64(value(), n) || n > 0xffffffffull) Usage("--tick-base takes a 32-bit whole number");
      o.tick_base = std::uint32_t(n);
    } else if (a == "--size") {
      // Several sizes: one show drawn on that many screens, a picture per screen.
      auto sizes = lumivane::ParseSizes(value());
      if (!sizes) Usage("--size takes WIDTHxHEIGHT, each from 1 to 8192, or several joined by commas");
      o.screens = *sizes;
    } else if (a == "--bench") {
      bench = true;
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage << "\n";
      return 0;
    } else {
      Usage("unknown option " + a);
    }
  }
  // --png and --at only work together; checked after the loop so they may come in either order.
  if (!o.png_at.empty() && o.png_dir.empty()) Usage("--at needs --png DIR");
  if (!o.png_dir.empty() && o.png_at.empty()) Usage("--png needs --at T1,T2,...");
  // Adds the trailing slash the runner expects: "assets" becomes "assets/", and an empty folder
  // stays empty.
  if (!o.assets_dir.empty() && o.assets_dir.back() != '/') o.assets_dir += '/';

  const lumivane::RunResult r = lumivane::RunShow(o);
  for (const auto& f : r.snapshot_files) std::cout << "wrote " << f << "\n";
  if (bench) {
    std::string sizes;
    for (const auto& [w, h] : o.screens) sizes += (sizes.empty() ? "" : ",") + std::to_string(w) + "x" + std::to_string(h);
    // The averages guard against dividing by zero when nothing was presented or no frame ran.
    std::printf("%s: frames %llu (%llu presented, %llu of them in changed rectangles only, %llu unchanged),"
                " %.1f output pixels composed per presented frame, virtual %.1f s, wall %.3f s, frame events %.3f s,"
                " %.1f us per frame; %llu pictures decoded, %llu scaled\n",
                sizes.c_str(), static_cast<unsigned long long>(r.frames),
                static_cast<unsigned long long>(r.frames_presented), static_cast<unsigned long long>(r.frames_partial),
                static_cast<unsigned long long>(r.frames_unchanged),
                r.frames_presented ? double(r.pixels_composed) / double(r.frames_presented) : 0.0,
                double(r.end_ms) / 1000.0, r.wall_seconds,
                r.compose_seconds, r.frames ? r.compose_seconds * 1e6 / double(r.frames) : 0.0,
                static_cast<unsigned long long>(r.decodes), static_cast<unsigned long long>(r.scales));
    // What a viewer would see as a stall: a frame event longer than a 60 Hz refresh.
    std::vector<double> slowest = r.frame_seconds;
    // Sorted longest first, so the first three entries are the three longest frame events.
    std::sort(slowest.begin(), slowest.end(), std::greater<>());
    const auto over = std::count_if(slowest.begin(), slowest.end(), [](double s) { return s > 1.0 / 60; });
    // Index size/1000 in descending order: with 7200 frames, slowest[7] is the eighth longest,
    // with 0.1 % of frames above it; min keeps the index in range.
    const double p999 = slowest.empty() ? 0.0 : slowest[std::min(slowest.size() - 1, slowest.size() / 1000)];
    std::printf("%s: longest frame events %.2f %.2f %.2f ms, 99.9th percentile %.2f ms, %lld over 16.7 ms\n",
                sizes.c_str(), slowest.size() > 0 ? slowest[0] * 1e3 : 0.0, slowest.size() > 1 ? slowest[1] * 1e3 : 0.0,
                slowest.size() > 2 ? slowest[2] * 1e3 : 0.0, p999 * 1e3, static_cast<long long>(over));
  }
  if (r.show_ended) std::cout << "the show ended itself at " << r.end_ms << " ms\n";
  // A trace failure is reported ahead of a sound failure; either gives exit code 1, after the run
  // has finished and its snapshots have been listed.
  if (!r.trace_ok || !r.wav_ok) {
    std::cerr << "lumivane-render: cannot write " << (!r.trace_ok ? o.trace_path : o.wav_path) << "\n";
    return 1;
  }
  return 0;
}

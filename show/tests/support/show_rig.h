// A show window wired to fakes, with settings a test can override before the load.
#pragma once

#include <initializer_list>
#include <map>
#include <string>

#include "show/form1.h"
#include "support/fakes.h"

namespace lumivane {

// Reaches the window's state so a test can set up a situation directly.
class Form1TestAccess {
 public:
  static ShowState& state(Form1& f) { return f.s_; }
  static ShowSettings& settings(Form1& f) { return f.settings_; }
  static void MoveTrailer(Form1& f, int rocket) { f.CallMoveTrailer(rocket); }
  static BufferId pop(const Form1& f) { return f.SoundPopBuffer_; }
  static BufferId pop2(const Form1& f) { return f.SoundPop2Buffer_; }
  static BufferId shoot(const Form1& f) { return f.SoundShootBuffer_; }
  static BufferId shoot2(const Form1& f) { return f.SoundShoot2Buffer_; }
};

namespace testing {

inline constexpr char kAssets[] = "/assets/";

// Settings every rig starts from: sounds on, overlays off, four movements end the show.
inline std::map<std::string, std::string> QuietSettings() {
  return {{"SoundShoot", "1"}, {"SoundExplode", "1"}, {"MessageOn", "0"},  {"Message", "Hello"},
          {"SoundDis", "0"},   {"FlagsWavy", "0"},    {"FlagsLogo", "0"},  {"MouseSens", "4"},
          {"Clock", "0"},      {"FontSize", "16"},    {"Volume", "0"},     {"LogoName", "Default"},
          {"DisableSoundIn", "600"}};
}

struct ShowRig {
  CallLog log;
  FakeHost host{log};
  FakeDisplay display{log};
  FakeSound sound{log};
  MemoryStore store{log};
  ScriptedRandom random;
  Form1 form{host, display, sound, store, random, kAssets};

  using Overrides = std::initializer_list<std::pair<std::string, std::string>>;
  explicit ShowRig(Overrides overrides = {}, bool seeded = true) {
    if (seeded) {
      store.Put("System", "SetReg", "2");
      for (const auto& [key, value] : QuietSettings()) store.Put("Startup", key, value);
    }
    for (const auto& [key, value] : overrides) store.Put("Startup", key, value);
  }

  // Loads the window and forgets the calls the load made.
  void LoadQuiet() {
    form.Load();
    log.clear();
  }

  ShowState& state() { return Form1TestAccess::state(form); }
  ShowSettings& settings() { return Form1TestAccess::settings(form); }
  FakeSprite& sprite(SpriteId id) { return display.sprite(id); }
  // Everything one frame asks of the engines.
  CallLog Frame() {
    log.clear();
    form.OnFrame();
    return log;
  }
};

}  // namespace testing
}  // namespace lumivane

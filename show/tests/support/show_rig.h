// A show wired to fakes, with settings a test can override before the load.
#pragma once

#include <initializer_list>
#include <map>
#include <string>

#include "show/show.h"
#include "support/fakes.h"

namespace lumivane {

// Reaches the show's state so a test can set up a situation directly.
class ShowTestAccess {
 public:
  static ShowState& state(Show& s) { return s.s_; }
  static ShowSettings& settings(Show& s) { return s.settings_; }
  static void TrailerStep(Show& s, int rocket) { s.TrailerStep(rocket); }
  static BufferId pop(const Show& s) { return s.pop_buffer_; }
  static BufferId pop2(const Show& s) { return s.pop2_buffer_; }
  static BufferId shoot(const Show& s) { return s.shoot_buffer_; }
  static BufferId shoot2(const Show& s) { return s.shoot2_buffer_; }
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
  Show show{host, display, sound, store, random, kAssets};

  using Overrides = std::initializer_list<std::pair<std::string, std::string>>;
  explicit ShowRig(Overrides overrides = {}, bool seeded = true) {
    if (seeded) {
      store.Put("System", "SetReg", "2");
      for (const auto& [key, value] : QuietSettings()) store.Put("Startup", key, value);
    }
    for (const auto& [key, value] : overrides) store.Put("Startup", key, value);
  }

  // Loads the show and forgets the calls the load made.
  void LoadQuiet() {
    show.Load();
    log.clear();
  }

  ShowState& state() { return ShowTestAccess::state(show); }
  ShowSettings& settings() { return ShowTestAccess::settings(show); }
  FakeSprite& sprite(SpriteId id) { return display.sprite(id); }
  // Everything one frame asks of the engines.
  CallLog Frame() {
    log.clear();
    show.OnFrame();
    return log;
  }
};

}  // namespace testing
}  // namespace lumivane

// The four sound buffers: what is loaded, at which volume, and when sounds stop.
#include <gtest/gtest.h>

#include "support/show_rig.h"

namespace lumivane::testing {
namespace {

// The load releases all four buffers and then loads only the groups that are switched on, with ids
// from 101 in load order. SetVolume still reaches all four, in the order shoot, shoot2, pop, pop2,
// with 0 for any that is not loaded; an explode switch of 2 counts as off.
TEST(SoundSession, LoadsByTheSoundSwitches) {
  const struct {
    const char* shoot;
    const char* explode;
    const char* volume;
    CallLog calls;
  } cases[] = {
      {"1", "1", "0",
       {"S Release 0", "S Release 0", "S Release 0", "S Release 0", "S Load /assets/shoot01.wav = 101",
        "S Load /assets/shoot02.wav = 102", "S Load /assets/pop1.wav = 103", "S Load /assets/pop2.wav = 104",
        "S SetVolume 101 0", "S SetVolume 102 0", "S SetVolume 103 0", "S SetVolume 104 0"}},
      {"0", "1", "-2500",
       {"S Release 0", "S Release 0", "S Release 0", "S Release 0", "S Load /assets/pop1.wav = 101",
        "S Load /assets/pop2.wav = 102", "S SetVolume 0 -2500", "S SetVolume 0 -2500", "S SetVolume 101 -2500",
        "S SetVolume 102 -2500"}},
      {"1", "2", "-1200",
       {"S Release 0", "S Release 0", "S Release 0", "S Release 0", "S Load /assets/shoot01.wav = 101",
        "S Load /assets/shoot02.wav = 102", "S SetVolume 101 -1200", "S SetVolume 102 -1200", "S SetVolume 0 -1200",
        "S SetVolume 0 -1200"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shoot " << c.shoot << " explode " << c.explode);
    ShowRig rig({{"SoundShoot", c.shoot}, {"SoundExplode", c.explode}, {"Volume", c.volume}});
    // The full Load, not LoadQuiet, so the load's own calls stay in the log.
    rig.show.Load();
    CallLog calls = Filter(rig.log, "S ");
    calls.erase(calls.begin());  // "S SetVisible 0"
    EXPECT_EQ(calls, c.calls);
  }
}

TEST(SoundSession, LaunchSoundsOffWhenNotLoaded) {
  ShowRig rig({{"SoundShoot", "0"}});
  rig.LoadQuiet();
  rig.state().rockets[9].rising = true;
  rig.state().rockets[1].burst.active = true;
  // With the shoot buffers not loaded the pops take the first ids, so 101 is pop1 and the rising
  // rocket 9 plays nothing.
  EXPECT_EQ(Filter(rig.Frame(), "S "), CallLog{"S Play 101 -1 -1"});  // pop1 only
}

TEST(SoundSession, CutOffSilencesLaunchesAndBursts) {
  ShowRig rig({{"SoundDis", "1"}, {"DisableSoundIn", "2"}});
  rig.LoadQuiet();
  // Two ticks match DisableSoundIn of 2; after them neither a launch nor a burst plays.
  rig.show.SecondTick();
  rig.show.SecondTick();
  rig.state().rockets[9].rising = true;
  rig.state().airbursts[4].burst.active = true;
  EXPECT_TRUE(Filter(rig.Frame(), "S ").empty());
  // The stored settings are not touched.
  EXPECT_TRUE(Filter(rig.log, "W ").empty());
  // The value checked is the 1 seeded from QuietSettings.
  EXPECT_EQ((rig.store.values[{"Startup", "SoundShoot"}]), "1");
}

}  // namespace
}  // namespace lumivane::testing

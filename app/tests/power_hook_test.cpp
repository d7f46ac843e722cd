/*
 * Checks the monitor-power hook's decision for each message and setting, and how the PwrSave value
 * read from a store becomes the choice.
 */
#include "app/power_hook.h"

#include <gtest/gtest.h>

#include "settings/memory_store.h"

namespace lumivane {
namespace {

TEST(PowerHook, DecisionPerMessageAndChoice) {
  // Rows show the wParam match is exact over all 64 bits: a set low bit or a bit above 32 both
  // fail, as does the neighbouring message number.
  const struct {
    std::uint32_t message;
    std::uint64_t wparam;
    bool keep_monitor_on;
    bool is_request;
    bool pass_on;
  } cases[] = {
      {0x0112, 0xF170, false, true, true},   // by default the system's power settings hold
      {0x0112, 0xF170, true, true, false},   // ticked: the show keeps the monitor on
      {0x0112, 0xF171, true, false, true},  // low bits set: not the request
      {0x0112, 0xF17F, false, false, true},
      {0x0112, 0xF140, true, false, true},  // screen-saver start, another command
      {0x0112, 0x1'0000'F170, false, false, true},
      {0x0111, 0xF170, false, false, true},
      {0x0000, 0x0000, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << c.wparam << " " << c.keep_monitor_on);
    EXPECT_EQ(IsMonitorPowerRequest(c.message, c.wparam), c.is_request);
    const PowerHookDecision d = DecidePowerHook(c.message, c.wparam, c.keep_monitor_on);
    EXPECT_EQ(d.pass_on, c.pass_on);
  }
}

TEST(PowerHook, ReadsThePowerSaveChoice) {
  const struct {
    const char* stored;  // nullptr: missing
    bool keep;
  } cases[] = {{nullptr, false}, {"0", false}, {"1", true}, {" 1 ", true}, {"2", false}, {"yes", false}};
  for (const auto& c : cases) {
    MemoryStore store;
    if (c.stored) store.Save("Startup", "PwrSave", c.stored);
    EXPECT_EQ(ReadKeepMonitorOn(store), c.keep) << (c.stored ? c.stored : "(missing)");
  }
}

}  // namespace
}  // namespace lumivane

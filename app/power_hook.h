// The show window's monitor-power hook, as rules the platform's window procedure applies.
#pragma once

#include <cstdint>

#include "settings/store.h"

namespace lumivane {

inline constexpr std::uint32_t kWmSysCommand = 0x0112;
inline constexpr std::uint64_t kScMonitorPower = 0xF170;

// The system's request to power the monitor: WM_SYSCOMMAND with wParam exactly SC_MONITORPOWER
// (the low four bits are not masked off, so a request with any of them set is not this one).
bool IsMonitorPowerRequest(std::uint32_t message, std::uint64_t wparam);

struct PowerHookDecision {
  bool pass_on = true;       // hand the message to the previous window procedure
  // When not passed on, the window procedure returns 0.
};

// By default the system's power settings hold: the request goes on and the monitor may sleep.
// Only with "Disable any Power Saving settings" ticked (`keep_monitor_on`) does the show swallow
// it, so the monitor stays lit while the show runs. Every other message is passed on untouched.
PowerHookDecision DecidePowerHook(std::uint32_t message, std::uint64_t wparam, bool keep_monitor_on);

// The "PwrSave" choice as the hook uses it: on only when it reads exactly 1 (missing: "0").
bool ReadKeepMonitorOn(SettingsStore& store);

}  // namespace lumivane

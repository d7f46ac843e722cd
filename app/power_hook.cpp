/*
 * Monitor-power hook rules and the setting that drives them.
 */
#include "app/power_hook.h"

#include "settings/schema.h"

namespace lumivane {

bool IsMonitorPowerRequest(std::uint32_t message, std::uint64_t wparam) {
  return message == kWmSysCommand && wparam == kScMonitorPower;
}

PowerHookDecision DecidePowerHook(std::uint32_t message, std::uint64_t wparam, bool keep_monitor_on) {
  if (!IsMonitorPowerRequest(message, wparam)) return {true};
  return {!keep_monitor_on};
}

bool ReadKeepMonitorOn(SettingsStore& store) {
  // Compared with an engaged optional 1, so a failed read or any other number means off.
  return StrictNumber(store.Read(kStartup, "PwrSave", "0")) == std::optional<std::int16_t>(1);
}

}  // namespace lumivane

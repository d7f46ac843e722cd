// The settings schema: section and key names, the readers' conversions, first-run seeding and
// the show's reading of its settings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "settings/store.h"

namespace lumivane {

inline constexpr char kApplication[] = "Lumivane";
inline constexpr char kStartup[] = "Startup";
inline constexpr char kSystem[] = "System";
// What the seeding writes to "Message".
extern const char kDefaultMessage[];

// The longest leading part of the text that reads as a number (leading blanks skipped; none gives
// 0), rounded to a whole number with halves to even and held to 16 bits (-32768..32767).
std::int16_t LenientNumber(const std::string& text);
// The whole text (blanks around it allowed) must be a number; rounded with halves to even and
// held to 16 bits. Empty when it is not a number.
std::optional<std::int16_t> StrictNumber(const std::string& text);

// One value written by the first-run seeding.
struct SeededSetting {
  const char* section;
  const char* key;
  const char* value;
};
// Every seeded value in the order the seeding writes them ("SetReg" of "System" last).
std::span<const SeededSetting> SeededSettings();
// The seeded value of a key, or empty for a key the seeding does not write.
std::optional<std::string> SeededValue(const std::string& section, const std::string& key);

// The first-run seeding: every seeded key in its fixed order, "SetReg" last. False when any
// value could not be saved.
bool SeedSettings(SettingsStore& store);
// True when "SetReg" of "System" (default "1") is not the number 2.
bool NeedsSeeding(SettingsStore& store);

// "Show on every monitor": the show covers every monitor; when off, the primary one shows the
// show and the others stay black. Read by the hosts, which own the monitors.
inline constexpr char kShowOnEveryMonitorKey[] = "AllMonitors";
bool ReadShowOnEveryMonitor(SettingsStore& store);

// The show window's copies of its settings, read once at load.
struct ShowSettings {
  std::int16_t SoundShoot = 0;
  std::int16_t SoundExplode = 0;
  std::int16_t MessageOn = 0;
  std::string Message;
  std::int16_t SoundDis = 0;
  std::int16_t FlagsWavy = 0;
  std::int16_t FlagsLogo = 0;
  std::int16_t MouseSens = 0;
  std::int16_t Clock = 0;
  std::int16_t FontSize = 0;
  std::int16_t Volume = 0;
  std::string LogoName;
  std::int16_t DisableSoundIn = 0;
};

// Reads the show's settings in the load order (each with default "1"). A value its conversion
// cannot read reads as that key's seeded value; one beyond 16 bits as the nearest 16-bit value.
ShowSettings ReadShowSettings(SettingsStore& store);

// What a stored text means as the number setting `key`: for the show's numbers, the show's own
// reading (as ReadShowSettings); for any other key the strict conversion, 0 when unreadable.
std::int16_t ReadSettingNumber(const std::string& key, const std::string& text);

}  // namespace lumivane

/*
 * Describes the stored settings as two tables: the values the first run writes, in write order,
 * and the show's keys with the conversion each uses. Reading walks the show table and reads every
 * key with the text "1" as its default. Each value is converted by its field's rule, and a strict
 * number that does not parse falls back to its seeded value. NeedsSeeding and SeedSettings work as
 * a pair: the seeding ends with "SetReg", whose value 2 is what NeedsSeeding looks for.
 */
#include "settings/schema.h"

#include <array>
#include <cstring>
#include <limits>

#include "settings/numbers.h"

namespace lumivane {

const char kDefaultMessage[] = "Happy New Year from Lumivane!";

namespace {

constexpr std::int64_t kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kInt16Max = std::numeric_limits<std::int16_t>::max();

// A number beyond 16 bits keeps its direction: a hand-entered 36000-second cut-off or 40000
// mouse movements both mean "never", which the nearest 16-bit value still says.
std::int16_t ToInt16(const NumberText& number) {
  // "40000" gives 32767 and "-1e9" gives -32768.
  return static_cast<std::int16_t>(RoundClamped(number, kInt16Min, kInt16Max));
}

// "SetReg" is written last, so an interrupted seeding repeats in full at the next load.
constexpr std::array<SeededSetting, 24> kSeeded{{
    {kStartup, "AllMonitors", "1"},
    {kStartup, "ChkSoundExplode", "0"},
    {kStartup, "Clock", "0"},
    {kStartup, "DisableSoundIn", "600"},
    {kStartup, "FlagsLogo", "1"},
    {kStartup, "FlagsWavy", "1"},
    {kStartup, "FontSize", "16"},
    {kStartup, "LogoName", "Default"},
    {kStartup, "Message", kDefaultMessage},
    {kStartup, "MessageOn", "0"},
    {kStartup, "MouseSens", "4"},
    {kStartup, "SoundDis", "0"},
    {kStartup, "SoundDisTime", "10"},
    {kStartup, "SoundExplode", "1"},
    {kStartup, "SoundShoot", "1"},
    {kStartup, "Time", "1"},
    {kStartup, "TimeDesig", "Min"},
    {kStartup, "Orrindel", "7"},
    {kStartup, "Volume", "0"},
    {kSystem, "Monitor", "Never"},
    {kSystem, "Power", "0"},
    {kSystem, "RunMonitor", "False"},
    {kSystem, "OrrindelScrSvr", "False"},
    {kSystem, "SetReg", "2"},
}};

enum class Conversion { kLenient, kStrict, kText };

// Exactly one member pointer is set: number for kLenient and kStrict, text for kText.
struct ShowField {
  const char* key;
  Conversion conversion;
  std::int16_t ShowSettings::*number;
  std::string ShowSettings::*text;
};

// The show's load order.
constexpr std::array<ShowField, 13> kShowFields{{
    {"SoundShoot", Conversion::kLenient, &ShowSettings::SoundShoot, nullptr},
    {"SoundExplode", Conversion::kLenient, &ShowSettings::SoundExplode, nullptr},
    {"MessageOn", Conversion::kLenient, &ShowSettings::MessageOn, nullptr},
    {"Message", Conversion::kText, nullptr, &ShowSettings::Message},
    {"SoundDis", Conversion::kLenient, &ShowSettings::SoundDis, nullptr},
    {"FlagsWavy", Conversion::kLenient, &ShowSettings::FlagsWavy, nullptr},
    {"FlagsLogo", Conversion::kLenient, &ShowSettings::FlagsLogo, nullptr},
    {"MouseSens", Conversion::kLenient, &ShowSettings::MouseSens, nullptr},
    {"Clock", Conversion::kLenient, &ShowSettings::Clock, nullptr},
    {"FontSize", Conversion::kLenient, &ShowSettings::FontSize, nullptr},
    {"Volume", Conversion::kStrict, &ShowSettings::Volume, nullptr},
    {"LogoName", Conversion::kText, nullptr, &ShowSettings::LogoName},
    {"DisableSoundIn", Conversion::kStrict, &ShowSettings::DisableSoundIn, nullptr},
}};

}  // namespace

std::int16_t LenientNumber(const std::string& text) {
  const auto number = LeadingNumber(text);
  // "12abc" gives 12 and "abc" gives 0.
  return number ? ToInt16(*number) : 0;
}

std::optional<std::int16_t> StrictNumber(const std::string& text) {
  const auto number = WholeNumber(text);
  if (!number) return std::nullopt;
  return ToInt16(*number);
}

// The span views the static table, so it stays valid for the whole program.
std::span<const SeededSetting> SeededSettings() { return kSeeded; }

std::optional<std::string> SeededValue(const std::string& section, const std::string& key) {
  for (const SeededSetting& s : kSeeded) {
    // Names match exactly here, unlike the case-blind lookups of the INI store.
    if (section == s.section && key == s.key) return std::string(s.value);
  }
  return std::nullopt;
}

bool SeedSettings(SettingsStore& store) {
  bool saved = true;
  for (const SeededSetting& s : kSeeded) {
    store.Save(s.section, s.key, s.value);
    // Every key is still saved after a failure, and any one failure makes the result false.
    saved = saved && !store.LastSaveFailed();
  }
  return saved;
}

bool NeedsSeeding(SettingsStore& store) {
  // A missing key reads as "1" and so needs seeding. " 2 " and "2.4" both count as seeded, since
  // the strict reading trims blanks and rounds.
  return StrictNumber(store.Read(kSystem, "SetReg", "1")) != std::optional<std::int16_t>(2);
}

namespace {

std::int16_t ReadFieldNumber(const ShowField& field, const std::string& text) {
  // LenientNumber's plain value converts into the optional, so only strict fields reach the seeded
  // fallback: "loud" for Volume reads as 0, its seeded value.
  const auto value = field.conversion == Conversion::kLenient ? LenientNumber(text) : StrictNumber(text);
  // A hand-edited value that cannot be read falls back to what the first run would have set.
  return value ? *value : *StrictNumber(*SeededValue(kStartup, field.key));
}

}  // namespace

std::int16_t ReadSettingNumber(const std::string& key, const std::string& text) {
  for (const ShowField& field : kShowFields) {
    // Text fields have a null number pointer and never match here, so "Message" falls through to
    // the strict conversion.
    if (field.number && key == field.key) return ReadFieldNumber(field, text);
  }
  return StrictNumber(text).value_or(0);
}

bool ReadShowOnEveryMonitor(SettingsStore& store) {
  // As the control box reads a switch: on only when exactly 1, the seeded value when unreadable.
  const auto value = StrictNumber(store.Read(kStartup, kShowOnEveryMonitorKey, "1"));
  // "2" reads as off, while unreadable text such as "x" reads as on.
  return value.value_or(1) == 1;
}

ShowSettings ReadShowSettings(SettingsStore& store) {
  ShowSettings settings;
  for (const ShowField& field : kShowFields) {
    // A missing text field such as Message also reads as "1", since one default serves every key.
    const std::string text = store.Read(kStartup, field.key, "1");
    if (field.conversion == Conversion::kText) {
      settings.*field.text = text;
    } else {
      settings.*field.number = ReadFieldNumber(field, text);
    }
  }
  return settings;
}

}  // namespace lumivane

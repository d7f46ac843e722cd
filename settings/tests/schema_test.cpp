/*
 * Tests the settings schema over an in-memory store: lenient and strict conversion of stored text
 * to 16-bit numbers, first-run seeding guarded by the SetReg marker, and the readers that turn
 * stored text into what the show uses. Seeding writes every default and ends with the marker, and
 * NeedsSeeding looks only at that marker, so tests seed first when they want defaults present. The
 * store logs both writes and lookups, which lets the tests check the values and also the order and
 * fallbacks of every read.
 */
#include "settings/schema.h"

#include <gtest/gtest.h>

#include "settings/memory_store.h"

namespace lumivane {
namespace {

using Int16 = std::optional<std::int16_t>;

// One input with each conversion's result: lenient always yields a number, while strict yields one
// only when the whole text, apart from surrounding spaces, is a single number.
struct ConversionCase {
  const char* text;
  std::int16_t lenient;
  Int16 strict;
};

// Fractions round half to even on the exact decimal, so 12.5 gives 12 and 13.5 gives 14, and
// values past 16 bits saturate at 32767 or -32768 rather than wrapping; lenient reads the longest
// leading number, so "3.7.1" takes 3.7 and rounds to 4.
TEST(Conversions, LenientAndStrict) {
  const ConversionCase cases[] = {
      {"7", 7, 7},
      {"7 words", 7, std::nullopt},
      {"  42  ", 42, 42},
      {"\t-3", -3, -3},
      {"+5", 5, 5},
      {"", 0, std::nullopt},
      {"   ", 0, std::nullopt},
      {"words", 0, std::nullopt},
      {"-", 0, std::nullopt},
      {".", 0, std::nullopt},
      {"12.5", 12, 12},
      {"13.5", 14, 14},
      {"-12.5", -12, -12},
      {"-13.5", -14, -14},
      {"12.51", 13, 13},
      {"12.4999999999999999999999", 12, 12},  // beyond a double's precision, still exact
      {"0.5", 0, 0},
      {"1.5", 2, 2},
      {"-0.5", 0, 0},
      {".5", 0, 0},
      {"5.", 5, 5},
      {"2.5e1", 25, 25},
      {"1E3", 1000, 1000},
      {"25e-1", 2, 2},
      {"1e", 1, std::nullopt},
      {"1e+", 1, std::nullopt},
      {"3.7.1", 4, std::nullopt},
      {"1 2", 1, std::nullopt},
      {"32767", 32767, 32767},
      {"32767.4", 32767, 32767},
      {"32766.5", 32766, 32766},
      {"-32768", -32768, -32768},
      {"-32768.5", -32768, -32768},  // the even neighbour is in range
      // Beyond 16 bits a number keeps its direction: the nearest end of the range.
      {"32767.5", 32767, 32767},  // rounds to 32768
      {"32768", 32767, 32767},
      {"36000", 32767, 32767},
      {"40000", 32767, 32767},
      {"40000 moves", 32767, std::nullopt},
      {"-32769", -32768, -32768},
      {"-40000", -32768, -32768},
      {"1e400", 32767, 32767},
      {"-1e400", -32768, -32768},
      {"1e-400", 0, 0},
      {"-1e-400", 0, 0},
      {"99999999999999999999999999", 32767, 32767},
      {"-99999999999999999999999999.5", -32768, -32768},
      {"1e99999999999999999999", 32767, 32767},
      {"0x10", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LenientNumber(c.text), c.lenient) << '"' << c.text << '"';
    EXPECT_EQ(StrictNumber(c.text), c.strict) << '"' << c.text << '"';
  }
}

// SetReg is written last, so a store whose seeding stopped part way still lacks the marker and
// NeedsSeeding asks for seeding again.
TEST(Seeding, WritesEveryKeyInOrderWithSetRegLast) {
  MemoryStore store;
  ASSERT_TRUE(NeedsSeeding(store));
  SeedSettings(store);
  const std::vector<MemoryStore::Write> expected = {
      {"Startup", "AllMonitors", "1"},
      {"Startup", "ChkSoundExplode", "0"}, {"Startup", "Clock", "0"},
      {"Startup", "DisableSoundIn", "600"}, {"Startup", "FlagsLogo", "1"},
      {"Startup", "FlagsWavy", "1"},       {"Startup", "FontSize", "16"},
      {"Startup", "LogoName", "Default"},  {"Startup", "Message", kDefaultMessage},
      {"Startup", "MessageOn", "0"},       {"Startup", "MouseSens", "4"},
      {"Startup", "SoundDis", "0"},        {"Startup", "SoundDisTime", "10"},
      {"Startup", "SoundExplode", "1"},    {"Startup", "SoundShoot", "1"},
      {"Startup", "Time", "1"},            {"Startup", "TimeDesig", "Min"},
      {"Startup", "Orrindel", "7"},        {"Startup", "Volume", "0"},
      {"System", "Monitor", "Never"},      {"System", "Power", "0"},
      {"System", "RunMonitor", "False"},   {"System", "OrrindelScrSvr", "False"},
      {"System", "SetReg", "2"},
  };
  EXPECT_EQ(store.Log(), expected);
  EXPECT_FALSE(NeedsSeeding(store));
  EXPECT_FALSE(std::string(kDefaultMessage).empty());
}

// Only a marker that reads strictly as the number 2 counts as seeded: surrounding spaces and "2.0"
// pass, while trailing words and out-of-range values do not.
TEST(Seeding, MarkerValues) {
  const struct {
    const char* set_reg;  // nullptr: missing
    bool needs;
  } cases[] = {
      {nullptr, true}, {"2", false}, {" 2 ", false}, {"2.0", false}, {"1", true},
      {"3", true},     {"two", true}, {"2 x", true},  {"", true},     {"70000", true},
  };
  for (const auto& c : cases) {
    MemoryStore store;
    if (c.set_reg) store.Save(kSystem, "SetReg", c.set_reg);
    EXPECT_EQ(NeedsSeeding(store), c.needs) << (c.set_reg ? c.set_reg : "(missing)");
  }
}

// A marker other than 2 triggers seeding again over existing values, so the user's Clock choice
// returns to its default 0.
TEST(Seeding, ResetsTheUsersChoicesWhenTheMarkerIsNotTwo) {
  MemoryStore store;
  SeedSettings(store);
  store.Save(kStartup, "Clock", "1");
  store.Save(kSystem, "SetReg", "3");
  ASSERT_TRUE(NeedsSeeding(store));
  SeedSettings(store);
  EXPECT_EQ(store.Get(kStartup, "Clock"), "0");
  EXPECT_EQ(store.Get(kSystem, "SetReg"), "2");
}

// Unknown keys, and known keys asked for in the wrong section, give no default.
TEST(SeededValue, KnownAndUnknownKeys) {
  EXPECT_EQ(SeededValue(kStartup, "FontSize"), "16");
  EXPECT_EQ(SeededValue(kSystem, "SetReg"), "2");
  EXPECT_EQ(SeededValue(kStartup, "PwrSave"), std::nullopt);
  EXPECT_EQ(SeededValue(kSystem, "FontSize"), std::nullopt);
}

TEST(ReadShowSettings, ReadsInLoadOrderFromASeededStore) {
  MemoryStore store;
  SeedSettings(store);
  ShowSettings s = ReadShowSettings(store);
  EXPECT_EQ(s.SoundShoot, 1);
  EXPECT_EQ(s.SoundExplode, 1);
  EXPECT_EQ(s.MessageOn, 0);
  EXPECT_EQ(s.Message, kDefaultMessage);
  EXPECT_EQ(s.SoundDis, 0);
  EXPECT_EQ(s.FlagsWavy, 1);
  EXPECT_EQ(s.FlagsLogo, 1);
  EXPECT_EQ(s.MouseSens, 4);
  EXPECT_EQ(s.Clock, 0);
  EXPECT_EQ(s.FontSize, 16);
  EXPECT_EQ(s.Volume, 0);
  EXPECT_EQ(s.LogoName, "Default");
  EXPECT_EQ(s.DisableSoundIn, 600);

  // Every read the show makes goes to the Startup section with "1" as the fallback for a missing
  // key, in the fixed order listed below.
  std::vector<std::string> keys;
  for (const auto& lookup : store.Lookups()) {
    EXPECT_EQ(lookup.section, kStartup);
    EXPECT_EQ(lookup.fallback, "1");
    keys.push_back(lookup.key);
  }
  const std::vector<std::string> load_order = {
      "SoundShoot", "SoundExplode", "MessageOn", "Message", "SoundDis", "FlagsWavy", "FlagsLogo",
      "MouseSens",  "Clock",        "FontSize",  "Volume",  "LogoName", "DisableSoundIn"};
  EXPECT_EQ(keys, load_order);
}

// With nothing stored, every field is parsed from the fallback "1", text fields included.
TEST(ReadShowSettings, MissingKeysReadAsOne) {
  MemoryStore store;
  ShowSettings s = ReadShowSettings(store);
  EXPECT_EQ(s.Message, "1");
  EXPECT_EQ(s.LogoName, "1");
  EXPECT_EQ(s.MouseSens, 1);
  EXPECT_EQ(s.Volume, 1);
  EXPECT_EQ(s.DisableSoundIn, 1);
}

// MouseSens, FontSize, Clock and SoundShoot read leniently, so "7 words" gives 7 and "big" gives
// 0. Volume and DisableSoundIn read strictly and fall back to the seeded value, so "7 words" gives
// Volume 0 and "" gives DisableSoundIn 600.
TEST(ReadShowSettings, ConversionsAndUnreadableValues) {
  const struct {
    const char* key;
    const char* stored;
    std::int16_t ShowSettings::*field;
    std::int16_t expected;
  } cases[] = {
      {"MouseSens", "7 words", &ShowSettings::MouseSens, 7},
      {"MouseSens", "40000", &ShowSettings::MouseSens, 32767},  // beyond 16 bits: movement never ends it
      {"MouseSens", "many", &ShowSettings::MouseSens, 0},
      {"FontSize", "12.5", &ShowSettings::FontSize, 12},
      {"FontSize", "13.5", &ShowSettings::FontSize, 14},
      {"FontSize", "big", &ShowSettings::FontSize, 0},  // lenient: no number is 0
      {"Volume", "7 words", &ShowSettings::Volume, 0},
      {"Volume", "-2500", &ShowSettings::Volume, -2500},
      {"Volume", "-40000", &ShowSettings::Volume, -32768},
      {"Volume", "loud", &ShowSettings::Volume, 0},  // unreadable: seeded value
      {"DisableSoundIn", "", &ShowSettings::DisableSoundIn, 600},
      {"DisableSoundIn", "0.6", &ShowSettings::DisableSoundIn, 1},
      {"DisableSoundIn", "20001", &ShowSettings::DisableSoundIn, 20001},
      {"DisableSoundIn", "36000", &ShowSettings::DisableSoundIn, 32767},  // ten hours: never cut off
      {"DisableSoundIn", "1e30", &ShowSettings::DisableSoundIn, 32767},
      {"DisableSoundIn", "-120", &ShowSettings::DisableSoundIn, -120},  // negative: never cut off
      {"DisableSoundIn", "soon", &ShowSettings::DisableSoundIn, 600},
      {"Clock", "1e9", &ShowSettings::Clock, 32767},
      {"SoundShoot", "2", &ShowSettings::SoundShoot, 2},
  };
  for (const auto& c : cases) {
    MemoryStore store;
    SeedSettings(store);
    store.Save(kStartup, c.key, c.stored);
    // Each case starts from a freshly seeded store, so only the one overwritten key differs from
    // the defaults.
    EXPECT_EQ(ReadShowSettings(store).*c.field, c.expected) << c.key << "=\"" << c.stored << '"';
  }
}

// Missing, empty and unreadable values give the seeded on; any readable number other than 1 is
// off.
TEST(ReadShowOnEveryMonitor, OnUnlessTheSwitchSaysOff) {
  const struct {
    const char* stored;  // nullptr: never written, as for a user from before the choice
    bool expected;
  } cases[] = {
      {nullptr, true}, {"1", true}, {" 1 ", true}, {"0", false},
      {"2", false},     // read as the control box shows it: on only when exactly 1
      {"junk", true},   // unreadable: the seeded value
      {"", true},
  };
  for (const auto& c : cases) {
    MemoryStore store;
    if (c.stored != nullptr) store.Save(kStartup, kShowOnEveryMonitorKey, c.stored);
    EXPECT_EQ(ReadShowOnEveryMonitor(store), c.expected) << (c.stored ? c.stored : "(missing)");
  }
}

// The show's keys follow the show's own rules; a key the show does not read, here PwrSave, is read
// strictly and falls back to 0.
TEST(ReadSettingNumber, ReadsAsTheShowDoes) {
  const struct {
    const char* key;
    const char* stored;
    std::int16_t expected;
  } cases[] = {
      {"MouseSens", "7 words", 7},       // the show reads it leniently
      {"MouseSens", "40000", 32767},
      {"Volume", "7 words", 0},          // strictly: unreadable, the seeded value
      {"Volume", "-9999", -9999},
      {"DisableSoundIn", "x", 600},
      {"PwrSave", "1", 1},               // not the show's: strict, 0 when unreadable
      {"PwrSave", "1 x", 0},
      {"PwrSave", "70000", 32767},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadSettingNumber(c.key, c.stored), c.expected) << c.key << "=\"" << c.stored << '"';
  }
}

}  // namespace
}  // namespace lumivane

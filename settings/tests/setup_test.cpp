/*
 * Tests the control box behind Setup, which reads and writes the settings store and reaches the
 * user only through a SetupHost. A fake host records messages, opened addresses, picker requests
 * and closings, and the store logs every write and lookup, so the tests can check what was saved,
 * in what order and with what fallback. Tests open the box before editing: opening seeds an
 * unseeded store, loads each control and writes back values the controls cannot show. Each edit
 * then writes at once, and the cut-off in seconds is recomputed from the duration and its unit.
 */
#include "settings/setup.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "settings/memory_store.h"
#include "settings/schema.h"

namespace lumivane {
namespace {

// One message as the host was asked to show it; the defaulted equality lets whole lists be
// compared.
struct ShownMessage {
  std::string text;
  std::string title;
  MessageIcon icon;
  bool operator==(const ShownMessage&) const = default;
};

// Records every request instead of showing anything; on_picker runs inside ShowLogoPicker, so a
// test can change the store the way a picked logo would.
class FakeSetupHost : public SetupHost {
 public:
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override {
    messages.push_back({text, title, icon});
  }
  void OpenAddress(const std::string& address) override { addresses.push_back(address); }
  void ShowLogoPicker() override {
    ++pickers_shown;
    if (on_picker) on_picker();
  }
  void CloseSetup() override { ++closed; }

  std::vector<ShownMessage> messages;
  std::vector<std::string> addresses;
  std::function<void()> on_picker;
  int pickers_shown = 0;
  int closed = 0;
};

// store and host are declared before setup, and members are built in declaration order, so both
// exist when setup is constructed from them.
class SetupTest : public ::testing::Test {
 protected:
  // An opened control box over a seeded store, with the opening's writes forgotten.
  void OpenSeeded() {
    SeedSettings(store);
    setup.Open();
    store.ClearLog();
  }
  // Missing keys read as "(missing)" so a test can tell them apart from an empty stored value.
  std::string Stored(const char* key) const { return store.Get(kStartup, key).value_or("(missing)"); }

  MemoryStore store;
  FakeSetupHost host;
  lumivane::Setup setup{store, host};
};

TEST_F(SetupTest, CaptionAndAddress) {
  EXPECT_EQ(SetupCaption(), "Lumivane Control Box    https://lumivane.example/");
}

// Each box is flipped and flipped back, and each change is written under its key at once.
TEST_F(SetupTest, CheckBoxesWriteAtOnce) {
  OpenSeeded();
  const struct {
    SetupCheck check;
    const char* key;
  } cases[] = {
      {SetupCheck::kClock, "Clock"},         {SetupCheck::kSoundShoot, "SoundShoot"},
      {SetupCheck::kSoundExplode, "SoundExplode"}, {SetupCheck::kFlagsWavy, "FlagsWavy"},
      {SetupCheck::kFlagsLogo, "FlagsLogo"}, {SetupCheck::kMessage, "MessageOn"},
      {SetupCheck::kPowerSave, "PwrSave"},   {SetupCheck::kEveryMonitor, "AllMonitors"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Check reports 0 or 1, so 1 minus it is the opposite state.
    const int flipped = 1 - setup.Check(c.check);
    setup.SetCheck(c.check, flipped);
    EXPECT_EQ(Stored(c.key), std::to_string(flipped));
    setup.SetCheck(c.check, 1 - flipped);
    EXPECT_EQ(Stored(c.key), std::to_string(1 - flipped));
  }
  store.ClearLog();
  setup.SetCheck(SetupCheck::kClock, setup.Check(SetupCheck::kClock));
  EXPECT_TRUE(store.Log().empty()) << "setting the same value is no click";
}

// Ticking the sound cut-off box also rewrites DisableSoundIn from the duration and unit, 10
// minutes giving 600, which replaces the stale text.
TEST_F(SetupTest, SoundCutOffCheckRecomputesTheCutOff) {
  OpenSeeded();
  store.Save(kStartup, "DisableSoundIn", "stale");
  setup.SetCheck(SetupCheck::kSoundDis, 1);
  EXPECT_EQ(Stored("SoundDis"), "1");
  EXPECT_EQ(Stored("DisableSoundIn"), "600");
}

// A rejected size shows one message and resets both the field and the store to the seeded 16; an
// empty field writes nothing. Per the cases, 12 and 38 pass, 40 and 38.5 are too large, 0, 0.4 and
// -5 are too small, and text that is not a number counts as too large.
TEST_F(SetupTest, FontSizeCheck) {
  OpenSeeded();
  const struct {
    const char* typed;
    const char* message;  // nullptr: accepted
    const char* text_after;
    const char* stored_after;
  } cases[] = {
      {"38", nullptr, "38", "38"},
      {"12", nullptr, "12", "12"},
      {"40", kFontSizeTooLarge, "16", "16"},
      {"38.5", kFontSizeTooLarge, "16", "16"},
      {"big", kFontSizeTooLarge, "16", "16"},
      {"12pt", kFontSizeTooLarge, "16", "16"},
      {"0", kFontSizeTooSmall, "16", "16"},
      {"0.4", kFontSizeTooSmall, "16", "16"},
      {"-5", kFontSizeTooSmall, "16", "16"},
      {"", nullptr, "", "20"},  // emptied while typing: the stored size stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Writing 20 first makes the stored value differ from the seeded 16, so a reset to 16 can be
    // told apart from a field that was left alone.
    setup.SetFontSizeText("20");
    host.messages.clear();
    setup.SetFontSizeText(c.typed);
    if (c.message) {
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0], (ShownMessage{c.message, "Lumivane", MessageIcon::kNone}));
    } else {
      EXPECT_TRUE(host.messages.empty());
    }
    EXPECT_EQ(setup.FontSizeText(), c.text_after);
    EXPECT_EQ(Stored("FontSize"), c.stored_after);
  }
}

// The cut-off is the duration times the unit's seconds, 60 for Min and 3600 for Hour, so 1.5 Hour
// gives 5400. Index 0, the unit Sec or an empty unit writes the duration text unchanged, and an
// unknown unit name leaves the last cut-off. Past the double range, the Hour product is written as
// the largest finite double.
TEST_F(SetupTest, CutOffFollowsDurationAndUnit) {
  OpenSeeded();
  // Start in seconds with a duration of 10, so choosing minutes below moves the cut-off to 600 and
  // the log holds only that choice's writes, in this order: Time, then TimeDesig, then
  // DisableSoundIn.
  setup.ChooseTime(0);
  setup.SetSoundDisText("10");
  store.ClearLog();
  setup.ChooseTime(1);
  EXPECT_EQ(store.Log(), (std::vector<MemoryStore::Write>{{kStartup, "Time", "1"},
                                                          {kStartup, "TimeDesig", "Min"},
                                                          {kStartup, "DisableSoundIn", "600"}}));
  const struct {
    std::function<void(lumivane::Setup&)> edit;
    const char* duration_stored;
    const char* cutoff;
  } steps[] = {
      {[](lumivane::Setup& s) { s.SetSoundDisText("2"); }, "2", "120"},
      {[](lumivane::Setup& s) { s.ChooseTime(2); }, "2", "7200"},
      {[](lumivane::Setup& s) { s.ChooseTime(0); }, "2", "2"},
      {[](lumivane::Setup& s) { s.SetTimeText("Min"); }, "2", "120"},
      {[](lumivane::Setup& s) { s.SetSoundDisText("0.01"); }, "0.01", "0.6"},
      {[](lumivane::Setup& s) { s.SetSoundDisText("1.5"); }, "1.5", "90"},
      {[](lumivane::Setup& s) { s.SetTimeText("min"); }, "1.5", "90"},  // unknown unit keeps the last value
      {[](lumivane::Setup& s) { s.SetTimeText(""); }, "1.5", "1.5"},    // no unit: seconds as typed
      {[](lumivane::Setup& s) { s.SetTimeText("Hour"); }, "1.5", "5400"},
      {[](lumivane::Setup& s) { s.SetSoundDisText("10"); }, "10", "36000"},  // the show reads 32767: never
      {[](lumivane::Setup& s) { s.SetSoundDisText("1e400"); }, "1e400", "1.79769313486232e+308"},
      {[](lumivane::Setup& s) { s.SetTimeText("Sec"); }, "1e400", "1e400"},
      {[](lumivane::Setup& s) { s.SetSoundDisText("40000"); }, "40000", "40000"},
  };
  for (const auto& step : steps) {
    step.edit(setup);
    EXPECT_EQ(Stored("SoundDisTime"), step.duration_stored);
    EXPECT_EQ(Stored("DisableSoundIn"), step.cutoff);
    EXPECT_EQ(setup.CutoffSeconds(), step.cutoff);
  }
}

// A cut-off is worked out only when the whole text is a number, so "1e" and "2 min" keep the last
// one, while "-1" gives -60.
TEST_F(SetupTest, DurationIsStoredAsTypedWithoutAMessage) {
  OpenSeeded();
  setup.SetSoundDisText("2");
  ASSERT_EQ(Stored("DisableSoundIn"), "120");
  host.messages.clear();
  // Typing character by character: half-typed numbers are no mistake to scold.
  const struct {
    const char* typed;
    const char* cutoff;  // "DisableSoundIn" afterwards: the last good value for text that is no number
  } steps[] = {
      {"-", "120"},  {"-1", "-60"}, {"", "-60"},     {".", "-60"}, {".5", "30"},   {"1e", "30"},
      {"1e2", "6000"}, {"soon", "6000"}, {"2 min", "6000"}, {"-0.5", "-30"}, {"3", "180"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.typed);
    setup.SetSoundDisText(step.typed);
    EXPECT_EQ(setup.SoundDisText(), step.typed);
    EXPECT_EQ(Stored("SoundDisTime"), step.typed);
    EXPECT_EQ(Stored("DisableSoundIn"), step.cutoff);
  }
  EXPECT_TRUE(host.messages.empty());

  // A negative duration is a cut-off second the show never reaches (it counts from 1 up).
  setup.SetSoundDisText("-1");
  EXPECT_LT(ReadShowSettings(store).DisableSoundIn, 0);
  // Switching to seconds writes the negative duration unchanged, and the show still reads it as
  // below zero.
  setup.ChooseTime(0);
  EXPECT_EQ(Stored("DisableSoundIn"), "-1");
  EXPECT_LT(ReadShowSettings(store).DisableSoundIn, 0);
  EXPECT_TRUE(host.messages.empty());
}

// An unreadable duration is shown as stored and leaves the stored cut-off of 900 alone, since
// there is nothing to compute a new one from.
TEST_F(SetupTest, OpeningShowsAnUnreadableDurationAsStoredAndKeepsTheCutOff) {
  SeedSettings(store);
  store.Save(kStartup, "SoundDisTime", "soon");
  store.Save(kStartup, "DisableSoundIn", "900");
  store.ClearLog();
  setup.Open();
  EXPECT_EQ(setup.SoundDisText(), "soon");
  EXPECT_EQ(Stored("SoundDisTime"), "soon");
  EXPECT_EQ(Stored("DisableSoundIn"), "900");
  EXPECT_TRUE(host.messages.empty());
}

// The bars clamp MouseSens to 2 through 20 and Volume to -2500 through 0, and every step is
// written, so three steps give three writes.
TEST_F(SetupTest, BarsClampAndWriteEveryStep) {
  OpenSeeded();
  for (int v : {5, 6, 7}) setup.SetMouseSens(v);
  EXPECT_EQ(store.Log(), (std::vector<MemoryStore::Write>{{kStartup, "MouseSens", "5"},
                                                          {kStartup, "MouseSens", "6"},
                                                          {kStartup, "MouseSens", "7"}}));
  EXPECT_EQ(setup.MouseSensText(), "7");
  const struct {
    int requested;
    int mouse_sens;
    int volume;
  } cases[] = {{100, 20, 0}, {-100, 2, -100}, {-9999, 2, -2500}, {1, 2, 0}};
  for (const auto& c : cases) {
    setup.SetMouseSens(c.requested);
    setup.SetVolume(c.requested);
    EXPECT_EQ(setup.MouseSens(), c.mouse_sens);
    EXPECT_EQ(Stored("MouseSens"), std::to_string(c.mouse_sens));
    EXPECT_EQ(setup.Volume(), c.volume);
    EXPECT_EQ(Stored("Volume"), std::to_string(c.volume));
  }
  // Text set on the mouse label does not reach the store, which keeps the bar's 2.
  setup.SetMouseSensText("99");
  EXPECT_EQ(Stored("MouseSens"), "2");
}

// Default restores the seeded logo name, Select Logo reloads the name from the store once the
// picker returns, and Help shows its notice before opening the support page.
TEST_F(SetupTest, Buttons) {
  OpenSeeded();
  store.Save(kStartup, "LogoName", "C:\\PICS\\A.BMP");
  setup.DefaultClicked();
  EXPECT_EQ(Stored("LogoName"), "Default");
  EXPECT_EQ(setup.LogoNameText(), "Default");

  host.on_picker = [this] { store.Save(kStartup, "LogoName", "C:\\LOGO.BMP"); };
  setup.SelectLogoClicked();
  EXPECT_EQ(host.pickers_shown, 1);
  EXPECT_EQ(setup.LogoNameText(), "C:\\LOGO.BMP");

  host.messages.clear();
  setup.HelpClicked();
  EXPECT_EQ(host.messages, (std::vector<ShownMessage>{
                               {"You must have an Internet connection to get online support",
                                "Connect to Internet", MessageIcon::kInformation}}));
  EXPECT_EQ(host.addresses, std::vector<std::string>{"https://lumivane.example/support.htm"});

  host.messages.clear();
  setup.AboutClicked();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].title, kAboutTitle);

  // A stale cut-off shows that OK writes it again from the duration and unit before closing the
  // box once.
  store.Save(kStartup, "DisableSoundIn", "stale");
  setup.OkClicked();
  EXPECT_EQ(Stored("DisableSoundIn"), "600");
  EXPECT_EQ(host.closed, 1);
}

// Each write the opening makes must store the value it found, so a seeded store comes out
// unchanged; Volume -1200 lies inside the bar and is kept.
TEST_F(SetupTest, OpeningASeededStoreShowsItAndChangesNothing) {
  SeedSettings(store);
  store.Save(kStartup, "Clock", "1");
  store.Save(kStartup, "Volume", "-1200");
  store.Save(kStartup, "Message", "Line one\nLine two");
  store.ClearLog();
  const MemoryStore before = store;
  setup.Open();
  EXPECT_EQ(setup.MouseSens(), 4);
  EXPECT_EQ(setup.MouseSensText(), "4");
  EXPECT_EQ(setup.Check(SetupCheck::kClock), 1);
  EXPECT_EQ(setup.Check(SetupCheck::kSoundShoot), 1);
  EXPECT_EQ(setup.Check(SetupCheck::kMessage), 0);
  EXPECT_EQ(setup.Check(SetupCheck::kPowerSave), 0);
  EXPECT_EQ(setup.Check(SetupCheck::kEveryMonitor), 1);
  EXPECT_EQ(setup.FontSizeText(), "16");
  EXPECT_EQ(setup.MessageText(), "Line one\nLine two");
  EXPECT_EQ(setup.SoundDisText(), "10");
  EXPECT_EQ(setup.Volume(), -1200);
  EXPECT_EQ(setup.LogoNameText(), "Default");
  EXPECT_EQ(setup.TimeIndex(), 1);
  EXPECT_EQ(setup.TimeText(), "Min");
  EXPECT_EQ(setup.CutoffSeconds(), "600");
  EXPECT_TRUE(host.messages.empty());
  for (const auto& w : store.Log()) {
    EXPECT_EQ(before.Get(w.section, w.key), w.value) << w.key << " was changed by the opening";
  }
}

// The opening checks the SetReg marker first, then reads each control's key with fallback "1", and
// reads PwrSave last with fallback "0"; PwrSave is the one key that seeding does not write.
TEST_F(SetupTest, OpeningReadsInOrderWithItsFallbacks) {
  SeedSettings(store);
  setup.Open();
  std::vector<std::string> reads;
  for (const auto& lookup : store.Lookups()) {
    reads.push_back(lookup.section + "/" + lookup.key + "=" + lookup.fallback);
  }
  const std::vector<std::string> expected = {
      "System/SetReg=1",       "Startup/MouseSens=1", "Startup/SoundShoot=1",   "Startup/SoundExplode=1",
      "Startup/MessageOn=1",   "Startup/SoundDis=1",  "Startup/FlagsWavy=1",    "Startup/FlagsLogo=1",
      "Startup/Clock=1",       "Startup/AllMonitors=1", "Startup/FontSize=1",  "Startup/Message=1",      "Startup/SoundDisTime=1",
      "Startup/Volume=1",      "Startup/LogoName=1",  "Startup/Time=1",         "Startup/TimeDesig=1",
      "Startup/PwrSave=0",
  };
  EXPECT_EQ(reads, expected);
}

// An empty store is seeded before the controls load, so they show the defaults, while PwrSave
// stays unwritten and its box reads 0.
TEST_F(SetupTest, OpeningAnEmptyStoreSeedsItFirst) {
  setup.Open();
  EXPECT_FALSE(NeedsSeeding(store));
  EXPECT_EQ(setup.FontSizeText(), "16");
  EXPECT_EQ(setup.MouseSens(), 4);
  EXPECT_EQ(setup.Check(SetupCheck::kPowerSave), 0);
  EXPECT_EQ(Stored("PwrSave"), "(missing)");
  EXPECT_EQ(Stored("DisableSoundIn"), "600");
  EXPECT_EQ(Stored("Message"), kDefaultMessage);
}

TEST_F(SetupTest, OpeningRepairsValuesTheShowCannotUse) {
  // Every key reading "1", as before a first show, plus hand-edited values out of range.
  store.Save(kSystem, "SetReg", "2");
  const char* keys[] = {"MouseSens", "SoundShoot", "SoundExplode", "MessageOn", "SoundDis", "FlagsWavy",
                        "FlagsLogo", "Clock", "FontSize", "Message", "SoundDisTime", "Volume",
                        "LogoName", "Time", "TimeDesig"};
  for (const char* key : keys) store.Save(kStartup, key, "1");
  store.Save(kStartup, "Clock", "2");
  store.Save(kStartup, "FlagsLogo", "on");
  store.Save(kStartup, "FontSize", "99");
  store.Save(kStartup, "SoundDisTime", "soon");
  store.Save(kStartup, "Time", "7");
  store.Save(kStartup, "PwrSave", "x");
  store.Save(kStartup, "DisableSoundIn", "600");
  store.ClearLog();
  setup.Open();

  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(setup.MouseSens(), 2);  // below the bar: clamped, and written back as shown
  EXPECT_EQ(Stored("MouseSens"), "2");
  EXPECT_EQ(setup.MouseSensText(), "2");
  EXPECT_EQ(setup.Volume(), 0);
  EXPECT_EQ(Stored("Volume"), "0");
  EXPECT_EQ(setup.Check(SetupCheck::kClock), 0);  // only 1 is on, as for the show
  EXPECT_EQ(Stored("Clock"), "0");
  EXPECT_EQ(setup.Check(SetupCheck::kFlagsLogo), 1);  // unreadable: seeded value
  EXPECT_EQ(Stored("FlagsLogo"), "1");
  EXPECT_EQ(setup.Check(SetupCheck::kPowerSave), 0);
  EXPECT_EQ(setup.FontSizeText(), "16");
  EXPECT_EQ(Stored("FontSize"), "16");
  EXPECT_EQ(setup.SoundDisText(), "soon");  // any text is shown as stored
  EXPECT_EQ(Stored("SoundDisTime"), "soon");
  EXPECT_EQ(setup.TimeIndex(), 1);
  EXPECT_EQ(setup.TimeText(), "Min");  // the chosen entry writes its name before it is read
  EXPECT_EQ(Stored("TimeDesig"), "Min");
  EXPECT_EQ(Stored("DisableSoundIn"), "600") << "no number to work a new cut-off from";
  // Every cut-off the opening writes must read strictly as a number, and PwrSave must not be
  // written even though its stored "x" is unreadable.
  for (const auto& w : store.Log()) {
    if (w.key == "DisableSoundIn") {
      EXPECT_TRUE(StrictNumber(w.value)) << w.value;
    }
    EXPECT_NE(w.key, "PwrSave");
  }
}

// The bars cannot show every stored number; what they show is what the show must then use.
// (A control whose value differs from its starting one also writes it back through its own
// handler, as the opening always has: "7" is written as "7".)
TEST_F(SetupTest, OpeningWritesBackWhatTheControlsShow) {
  const struct {
    const char* key;
    const char* stored;
    const char* after;  // the stored text once the box is open
  } cases[] = {
      {"MouseSens", "0", "2"},         {"MouseSens", "1", "2"},        {"MouseSens", "40000", "20"},
      {"MouseSens", "21", "20"},       {"MouseSens", "7 words", "4"},  {"MouseSens", "7.0", "7"},
      {"MouseSens", " 2 ", " 2 "},     {"Volume", "-3000", "-2500"},   {"Volume", "-40000", "-2500"},
      {"Volume", "-2500", "-2500"},    {"Volume", "50", "0"},          {"Volume", "loud", "0"},
      {"Clock", "2", "0"},             {"Clock", "1 x", "0"},          {"Clock", "1", "1"},
      {"FlagsLogo", "on", "1"},        {"SoundShoot", "-1", "0"},      {"PwrSave", "2", "0"},
      {"PwrSave", "x", "x"},           {"PwrSave", "1", "1"},          {"AllMonitors", "2", "0"},
      {"AllMonitors", "junk", "1"},    {"AllMonitors", "0", "0"},
  };
  // Each case opens a new box on its own seeded store with one key overwritten; afterwards the
  // show's reading of each control must match what the box displays.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
    MemoryStore fresh;
    lumivane::Setup box(fresh, host);
    SeedSettings(fresh);
    fresh.Save(kStartup, c.key, c.stored);
    fresh.ClearLog();
    box.Open();
    EXPECT_EQ(fresh.Get(kStartup, c.key), c.after);
    int writes = 0;
    for (const auto& w : fresh.Log()) writes += w.key == c.key;
    EXPECT_LE(writes, 1) << "written once, as a user's edit would";
    const ShowSettings show = ReadShowSettings(fresh);
    EXPECT_EQ(show.MouseSens, box.MouseSens());
    EXPECT_EQ(show.Volume, box.Volume());
    EXPECT_EQ(show.Clock == 1, box.Check(SetupCheck::kClock) == 1);
    EXPECT_EQ(show.FlagsLogo == 1, box.Check(SetupCheck::kFlagsLogo) == 1);
    EXPECT_EQ(show.SoundShoot == 1, box.Check(SetupCheck::kSoundShoot) == 1);
    EXPECT_EQ(ReadShowOnEveryMonitor(fresh), box.Check(SetupCheck::kEveryMonitor) == 1);
  }
  EXPECT_TRUE(host.messages.empty());
}

// Failed saves bring up one exclamation message per run of failures. An empty store that refuses
// its seeding stays empty and is told only once, however many edits follow.
TEST_F(SetupTest, SettingsThatCannotBeSavedAreReportedOnce) {
  const ShownMessage not_saved{"Your settings could not be saved.", "Lumivane", MessageIcon::kExclamation};
  {  // an empty store that refuses the first run's seeding
    MemoryStore refusing;
    FakeSetupHost told;
    lumivane::Setup box(refusing, told);
    // Saves fail before Open, so the seeding itself is refused.
    refusing.SetSavesFail(true);
    box.Open();
    EXPECT_EQ(told.messages, std::vector<ShownMessage>{not_saved});
    box.SetCheck(SetupCheck::kClock, 1 - box.Check(SetupCheck::kClock));
    box.SetSoundDisText("5");
    EXPECT_EQ(told.messages.size(), 1u) << "told once, not at every edit";
    EXPECT_EQ(refusing.Size(), 0u);
  }
  // a seeded store that stops taking writes while the box is open
  OpenSeeded();
  host.messages.clear();
  // A copy taken before the failures begin lets the test confirm that the refused writes left
  // Clock and MouseSens untouched.
  const MemoryStore before = store;
  store.SetSavesFail(true);
  setup.SetCheck(SetupCheck::kClock, 1);
  setup.SetMouseSens(9);
  EXPECT_EQ(host.messages, std::vector<ShownMessage>{not_saved});
  EXPECT_EQ(store.Get(kStartup, "Clock"), before.Get(kStartup, "Clock"));
  EXPECT_EQ(store.Get(kStartup, "MouseSens"), before.Get(kStartup, "MouseSens"));
  EXPECT_EQ(setup.Check(SetupCheck::kClock), 1) << "the box still shows the user's choice";
  // With saves working again, the next edit succeeds and the host is told nothing.
  store.SetSavesFail(false);
  host.messages.clear();
  setup.SetCheck(SetupCheck::kClock, 0);
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace lumivane

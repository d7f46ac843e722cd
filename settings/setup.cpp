#include "settings/setup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "settings/numbers.h"
#include "settings/schema.h"

namespace lumivane {
namespace {

constexpr char kFontSizeFallback[] = "16";

struct CheckInfo {
  SetupCheck check;
  const char* key;
  const char* fallback;  // what a reader passes for a missing key
  bool converts_time;    // the click also recomputes the cut-off
};

constexpr std::array<CheckInfo, 9> kChecks{{
    {SetupCheck::kPowerSave, "PwrSave", "0", false},
    {SetupCheck::kSoundShoot, "SoundShoot", "1", false},
    {SetupCheck::kSoundExplode, "SoundExplode", "1", false},
    {SetupCheck::kSoundDis, "SoundDis", "1", true},
    {SetupCheck::kClock, "Clock", "1", false},
    {SetupCheck::kFlagsWavy, "FlagsWavy", "1", false},
    {SetupCheck::kFlagsLogo, "FlagsLogo", "1", false},
    {SetupCheck::kMessage, "MessageOn", "1", false},
    {SetupCheck::kEveryMonitor, kShowOnEveryMonitorKey, "1", false},
}};

// The order in which the opening fills the check boxes (the power-saving box comes last).
constexpr std::array<SetupCheck, 8> kOpeningChecks{{
    SetupCheck::kSoundShoot, SetupCheck::kSoundExplode, SetupCheck::kMessage, SetupCheck::kSoundDis,
    SetupCheck::kFlagsWavy, SetupCheck::kFlagsLogo, SetupCheck::kClock, SetupCheck::kEveryMonitor,
}};

const CheckInfo& InfoOf(SetupCheck check) { return kChecks[static_cast<std::size_t>(check)]; }

bool IsBlankText(const std::string& text) { return TrimBlanks(text).empty(); }

// Why a font size cannot be used by the clock, or empty when it can.
std::optional<std::string> FontSizeRefusal(const std::string& text) {
  const auto number = WholeNumber(text);
  if (!number || ToDouble(*number) > 38) return std::string(kFontSizeTooLarge);
  const auto rounded = RoundHalfEven(*number);
  if (!rounded || *rounded < 1) return std::string(kFontSizeTooSmall);
  return std::nullopt;
}

}  // namespace

std::string SetupCaption() { return std::string(kSetupTitle) + "    " + kWebAddress; }

std::string AboutText() {
  return std::string("Lumivane 1.0\n\nA fireworks screen saver: rockets, airbursts, flags, a logo, "
                     "a clock and a message of your own over the night sky.\n\n") +
         kWebAddress;
}

Setup::Setup(SettingsStore& store, SetupHost& host) : store_(store), host_(host) {}

void Setup::Save(const char* key, const std::string& value) {
  store_.Save(kStartup, key, value);
  if (store_.LastSaveFailed()) ReportUnsaved();
  if (opening_) opening_writes_[key] = value;
}

void Setup::ReportUnsaved() {
  if (told_unsaved_) return;
  told_unsaved_ = true;
  host_.ShowMessage(kSettingsNotSaved, kApplication, MessageIcon::kExclamation);
}

int Setup::ReadNumber(const std::string& stored, const char* key, int lo, int hi) const {
  auto value = StrictNumber(stored);
  if (!value) value = StrictNumber(SeededValue(kStartup, key).value_or("0"));
  return std::clamp<int>(value.value_or(0), lo, hi);
}

int Setup::ReadCheck(const std::string& stored, SetupCheck check) const {
  // The show takes a switch as on only when it is exactly 1; the box shows the same.
  return ReadNumber(stored, InfoOf(check).key, -1, 2) == 1 ? 1 : 0;
}

void Setup::WriteBackIfDiffers(const char* key, const std::string& stored, int shown) {
  // The control's own handler may already have written what it shows.
  const auto written = opening_writes_.find(key);
  const std::string& now = written != opening_writes_.end() ? written->second : stored;
  if (ReadSettingNumber(key, now) != shown) Save(key, std::to_string(shown));
}

void Setup::Open() {
  if (NeedsSeeding(store_) && !SeedSettings(store_)) ReportUnsaved();
  // The cut-off is worked out once the duration and its unit are both loaded; before that it
  // would be written from a duration without its unit.
  opening_ = true;
  opening_writes_.clear();
  // A stored value a control cannot show (out of the bar's range, unreadable) is written back
  // as the control shows it, so the show does what the box says.
  const std::string mouse_sens = store_.Read(kStartup, "MouseSens", "1");
  SetMouseSens(ReadNumber(mouse_sens, "MouseSens", kMouseSensMin, kMouseSensMax));
  WriteBackIfDiffers("MouseSens", mouse_sens, mouse_sens_);
  for (SetupCheck check : kOpeningChecks) {
    const CheckInfo& info = InfoOf(check);
    const std::string stored = store_.Read(kStartup, info.key, info.fallback);
    SetCheck(check, ReadCheck(stored, check));
    WriteBackIfDiffers(info.key, stored, Check(check));
  }

  const std::string font_size = store_.Read(kStartup, "FontSize", "1");
  SetFontSizeText(IsBlankText(font_size) || FontSizeRefusal(font_size) ? kFontSizeFallback : font_size);
  SetMessageText(store_.Read(kStartup, "Message", "1"));
  // Shown as stored, a negative or unreadable duration included: the box takes any text.
  SetSoundDisText(store_.Read(kStartup, "SoundDisTime", "1"));

  const std::string volume = store_.Read(kStartup, "Volume", "1");
  SetVolume(ReadNumber(volume, "Volume", kVolumeBottom, kVolumeTop));
  WriteBackIfDiffers("Volume", volume, volume_);
  logo_name_text_ = store_.Read(kStartup, "LogoName", "1");

  auto position = StrictNumber(store_.Read(kStartup, "Time", "1"));
  if (!position || *position < 0 || *position >= static_cast<int>(kTimeUnits.size())) {
    position = StrictNumber(*SeededValue(kStartup, "Time"));
  }
  ChooseTime(*position);
  SetTimeText(store_.Read(kStartup, "TimeDesig", "1"));

  const std::string power_save = store_.Read(kStartup, "PwrSave", InfoOf(SetupCheck::kPowerSave).fallback);
  SetCheck(SetupCheck::kPowerSave, ReadCheck(power_save, SetupCheck::kPowerSave));
  WriteBackIfDiffers("PwrSave", power_save, Check(SetupCheck::kPowerSave));
  opening_ = false;
  opening_writes_.clear();
  ConvertTime();
}

int Setup::Check(SetupCheck check) const { return checks_[static_cast<std::size_t>(check)]; }

void Setup::SetCheck(SetupCheck check, int value) {
  const int normalised = value == 1 ? 1 : 0;
  int& current = checks_[static_cast<std::size_t>(check)];
  if (current == normalised) return;
  current = normalised;
  OnCheckClick(check);
}

void Setup::OnCheckClick(SetupCheck check) {
  const CheckInfo& info = InfoOf(check);
  Save(info.key, std::to_string(Check(check)));
  if (info.converts_time) ConvertTime();
}

void Setup::SetMouseSens(int value) {
  value = std::clamp(value, kMouseSensMin, kMouseSensMax);
  if (value == mouse_sens_) return;
  mouse_sens_ = value;
  mouse_sens_text_ = std::to_string(value);
  Save("MouseSens", mouse_sens_text_);
}

void Setup::SetVolume(int value) {
  value = std::clamp(value, kVolumeBottom, kVolumeTop);
  if (value == volume_) return;
  volume_ = value;
  Save("Volume", std::to_string(value));
}

void Setup::SetFontSizeText(const std::string& text) {
  if (text == font_size_text_) return;
  font_size_text_ = text;
  OnFontSizeChange();
}

void Setup::OnFontSizeChange() {
  // An emptied box is a size being typed; the stored size stays until there is a new one.
  if (IsBlankText(font_size_text_)) return;
  if (const auto refusal = FontSizeRefusal(font_size_text_)) {
    host_.ShowMessage(*refusal, kApplication, MessageIcon::kNone);
    SetFontSizeText(kFontSizeFallback);  // its own change writes the size
    return;
  }
  Save("FontSize", font_size_text_);
}

void Setup::SetMessageText(const std::string& text) {
  if (text == message_text_) return;
  message_text_ = text;
  Save("Message", message_text_);
}

void Setup::SetSoundDisText(const std::string& text) {
  if (text == sound_dis_text_) return;
  sound_dis_text_ = text;
  OnSoundDisChange();
}

void Setup::OnSoundDisChange() {
  // Stored as typed, half-typed text ("-", ".", "1e") included: no message interrupts the
  // typing. Text that is no number leaves the cut-off as it was (ConvertTime); a negative
  // duration gives a negative cut-off, a second the show never reaches, so sound is never cut.
  Save("SoundDisTime", sound_dis_text_);
  ConvertTime();
}

void Setup::ChooseTime(int index) {
  if (index < 0 || index >= static_cast<int>(kTimeUnits.size())) return;
  if (index == time_index_ && time_text_ == kTimeUnits[index]) return;
  time_index_ = index;
  time_text_ = kTimeUnits[index];
  OnTimeClick();
}

void Setup::OnTimeClick() {
  Save("Time", std::to_string(time_index_));
  Save("TimeDesig", time_text_);
  ConvertTime();
}

void Setup::SetTimeText(const std::string& text) {
  if (text == time_text_) return;
  time_text_ = text;
  OnTimeChange();
}

void Setup::OnTimeChange() {
  Save("TimeDesig", time_text_);
  ConvertTime();
}

void Setup::ConvertTime() {
  struct Unit {
    const char* name;
    double seconds;  // 0: the duration is already in seconds and kept as typed
  };
  static constexpr std::array<Unit, 4> kUnits{{{"", 0}, {"Sec", 0}, {"Min", 60}, {"Hour", 3600}}};

  if (opening_) return;
  const auto duration = WholeNumber(sound_dis_text_);
  for (const Unit& unit : kUnits) {
    if (time_text_ != unit.name) continue;
    if (!duration) return;  // nothing the show could read: the stored cut-off stays
    // Beyond 16 bits the show reads the nearest 16-bit value, which keeps the meaning: ten
    // hours (36000) is past any second the show counts to, so sound is never cut off.
    if (unit.seconds > 0) {
      double seconds = ToDouble(*duration) * unit.seconds;
      // An overflowing product must still be written as a number, not as "inf".
      if (!std::isfinite(seconds)) seconds = std::copysign(std::numeric_limits<double>::max(), seconds);
      cutoff_seconds_ = FormatNumber(seconds);
    } else {
      cutoff_seconds_ = sound_dis_text_;
    }
    break;
  }
  // Another unit keeps the last cut-off; before the first one there is nothing to write.
  if (!cutoff_seconds_.empty()) Save("DisableSoundIn", cutoff_seconds_);
}

void Setup::SelectLogo() { logo_name_text_ = store_.Read(kStartup, "LogoName", "1"); }

void Setup::SelectLogoClicked() {
  host_.ShowLogoPicker();
  SelectLogo();
}

void Setup::DefaultClicked() {
  Save("LogoName", "Default");
  SelectLogo();
}

void Setup::Navigate(const std::string& address) { host_.OpenAddress(address); }

void Setup::HelpClicked() {
  host_.ShowMessage(kHelpMessage, kHelpTitle, MessageIcon::kInformation);
  Navigate(std::string(kWebAddress) + kSupportPage);
}

void Setup::AboutClicked() { host_.ShowMessage(AboutText(), kAboutTitle, MessageIcon::kInformation); }

void Setup::OkClicked() {
  ConvertTime();
  host_.CloseSetup();
}

}  // namespace lumivane

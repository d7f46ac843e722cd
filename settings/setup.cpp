#include "settings/setup.h"

#include <algorithm>
#include <optional>

#include "settings/numbers.h"
#include "settings/schema.h"

namespace lumivane {
namespace {

constexpr char kFontSizeFallback[] = "16";
constexpr char kDurationFallback[] = "10";

struct CheckInfo {
  SetupCheck check;
  const char* key;
  const char* fallback;  // what a reader passes for a missing key
  bool converts_time;    // the click also recomputes the cut-off
};

constexpr std::array<CheckInfo, 8> kChecks{{
    {SetupCheck::kPowerSave, "PwrSave", "0", false},
    {SetupCheck::kSoundShoot, "SoundShoot", "1", false},
    {SetupCheck::kSoundExplode, "SoundExplode", "1", false},
    {SetupCheck::kSoundDis, "SoundDis", "1", true},
    {SetupCheck::kClock, "Clock", "1", false},
    {SetupCheck::kFlagsWavy, "FlagsWavy", "1", false},
    {SetupCheck::kFlagsLogo, "FlagsLogo", "1", false},
    {SetupCheck::kMessage, "MessageOn", "1", false},
}};

// The order in which the opening fills the check boxes (the power-saving box comes last).
constexpr std::array<SetupCheck, 7> kOpeningChecks{{
    SetupCheck::kSoundShoot, SetupCheck::kSoundExplode, SetupCheck::kMessage, SetupCheck::kSoundDis,
    SetupCheck::kFlagsWavy, SetupCheck::kFlagsLogo, SetupCheck::kClock,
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

bool DurationUsable(const std::string& text) {
  const auto number = WholeNumber(text);
  return number && ToDouble(*number) >= 0;
}

// A cut-off beyond 16 bits would make the show fall back to its seeded 600 seconds; the
// nearest value it can hold keeps the meaning (anything past 20000 seconds never cuts off).
std::string FitCutoff(const std::string& text, double seconds) {
  if (StrictNumber(text)) return text;
  return seconds > 0 ? "32767" : "-32768";
}

}  // namespace

std::string SetupCaption() { return std::string(kSetupTitle) + "    " + kWebAddress; }

std::string AboutText() {
  return std::string("Lumivane 1.0\n\nA fireworks screen saver: rockets, airbursts, flags, a logo, "
                     "a clock and a message of your own over the night sky.\n\n") +
         kWebAddress;
}

Setup::Setup(SettingsStore& store, SetupHost& host) : store_(store), host_(host) {}

void Setup::Save(const char* key, const std::string& value) { store_.Save(kStartup, key, value); }

int Setup::ReadNumber(const char* key, const char* fallback, int lo, int hi) const {
  auto value = StrictNumber(store_.Read(kStartup, key, fallback));
  if (!value) value = StrictNumber(SeededValue(kStartup, key).value_or("0"));
  return std::clamp<int>(value.value_or(0), lo, hi);
}

int Setup::ReadCheck(SetupCheck check) const {
  const CheckInfo& info = InfoOf(check);
  auto value = StrictNumber(store_.Read(kStartup, info.key, info.fallback));
  if (!value) value = StrictNumber(SeededValue(kStartup, info.key).value_or("0"));
  // The show takes a switch as on only when it is exactly 1; the box shows the same.
  return value == std::optional<std::int16_t>(1) ? 1 : 0;
}

void Setup::Open() {
  if (NeedsSeeding(store_)) SeedSettings(store_);
  // The cut-off is worked out once the duration and its unit are both loaded; before that it
  // would be written from a duration without its unit.
  opening_ = true;

  SetMouseSens(ReadNumber("MouseSens", "1", kMouseSensMin, kMouseSensMax));
  for (SetupCheck check : kOpeningChecks) SetCheck(check, ReadCheck(check));

  const std::string font_size = store_.Read(kStartup, "FontSize", "1");
  SetFontSizeText(IsBlankText(font_size) || FontSizeRefusal(font_size) ? kFontSizeFallback : font_size);
  SetMessageText(store_.Read(kStartup, "Message", "1"));
  const std::string duration = store_.Read(kStartup, "SoundDisTime", "1");
  SetSoundDisText(DurationUsable(duration) ? duration : kDurationFallback);

  SetVolume(ReadNumber("Volume", "1", kVolumeBottom, kVolumeTop));
  logo_name_text_ = store_.Read(kStartup, "LogoName", "1");

  auto position = StrictNumber(store_.Read(kStartup, "Time", "1"));
  if (!position || *position < 0 || *position >= static_cast<int>(kTimeUnits.size())) {
    position = StrictNumber(*SeededValue(kStartup, "Time"));
  }
  ChooseTime(*position);
  SetTimeText(store_.Read(kStartup, "TimeDesig", "1"));

  SetCheck(SetupCheck::kPowerSave, ReadCheck(SetupCheck::kPowerSave));
  opening_ = false;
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
  if (IsBlankText(sound_dis_text_)) return;
  if (!DurationUsable(sound_dis_text_)) {
    host_.ShowMessage(kDurationNotANumber, kApplication, MessageIcon::kNone);
    SetSoundDisText(kDurationFallback);
    return;
  }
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
    const double seconds = ToDouble(*duration) * (unit.seconds > 0 ? unit.seconds : 1);
    const std::string text = unit.seconds > 0 ? FormatNumber(seconds) : sound_dis_text_;
    cutoff_seconds_ = FitCutoff(text, seconds);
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

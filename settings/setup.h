// The control box: every user setting in a control, each change written to the store at once.
//
// A view binds its controls to this model: a user edit calls the matching setter (which runs the
// control's handler only when the value really changes, as a control's change event would), and
// after every call the view shows the model's values again, since a handler may change other
// controls (the font size put back to "16", the sensitivity text, the logo name).
#pragma once

#include <array>
#include <map>
#include <string>

#include "settings/dialog_host.h"
#include "settings/store.h"

namespace lumivane {

// The maker's web address; the support page lies beside it.
inline constexpr char kWebAddress[] = "https://lumivane.example/";
inline constexpr char kSupportPage[] = "support.htm";

inline constexpr char kSetupTitle[] = "Lumivane Control Box";
inline constexpr char kFontSizeTooLarge[] = "You must enter a number below 39";
inline constexpr char kFontSizeTooSmall[] = "You must enter a number above 0";
inline constexpr char kSettingsNotSaved[] = "Your settings could not be saved.";
inline constexpr char kHelpMessage[] = "You must have an Internet connection to get online support";
inline constexpr char kHelpTitle[] = "Connect to Internet";
inline constexpr char kAboutTitle[] = "About Lumivane";
// The tool tip of "Disable any Power Saving settings" ("PwrSave").
inline constexpr char kEveryMonitorCaption[] = "Show on every monitor";
inline constexpr char kPowerSaveToolTip[] =
    "When ticked, the monitor stays on while the screen saver runs. Otherwise your system's power "
    "settings apply and may switch the monitor off.";

// "Lumivane Control Box", four blanks, the web address.
std::string SetupCaption();
std::string AboutText();

class SetupHost : public DialogHost {
 public:
  // Opens the address with the shell's "open" verb; the outcome is not reported.
  virtual void OpenAddress(const std::string& address) = 0;
  // Shows the logo picker modally; returns once it is closed or hidden.
  virtual void ShowLogoPicker() = 0;
  // Unloads the control box (and a picker left loaded by Cancel).
  virtual void CloseSetup() = 0;
};

enum class SetupCheck { kPowerSave, kSoundShoot, kSoundExplode, kSoundDis, kClock, kFlagsWavy, kFlagsLogo, kMessage, kEveryMonitor };

class Setup {
 public:
  // hsbMouseS: "Light Touch" at the left to "HeavyTouch" at the right.
  static constexpr int kMouseSensMin = 2;
  static constexpr int kMouseSensMax = 20;
  static constexpr int kMouseSensSmallStep = 1;
  static constexpr int kMouseSensLargeStep = 1;
  static constexpr int kMouseSensStart = 2;
  // vsbVolume: "Loud" at the top to "Quiet" at the bottom.
  static constexpr int kVolumeTop = 0;
  static constexpr int kVolumeBottom = -2500;
  static constexpr int kVolumeSmallStep = 50;
  static constexpr int kVolumeLargeStep = 250;
  static constexpr int kVolumeStart = -2500;
  static constexpr std::array<const char*, 3> kTimeUnits = {"Sec", "Min", "Hour"};

  Setup(SettingsStore& store, SetupHost& host);

  // The load handler: fills every control from the store, running each control's handler when
  // its value differs from the control's starting value. A store the show has never seeded is
  // seeded first, so that edits made before the first show are not reset by it.
  void Open();

  int Check(SetupCheck check) const;
  // 1 checks the box; any other value clears it.
  void SetCheck(SetupCheck check, int value);

  int MouseSens() const { return mouse_sens_; }
  // The bar's change and every scroll step while its thumb is dragged; clamped to the bar.
  void SetMouseSens(int value);
  const std::string& MouseSensText() const { return mouse_sens_text_; }
  // Typing into txtMouseS changes nothing else.
  void SetMouseSensText(const std::string& text) { mouse_sens_text_ = text; }

  int Volume() const { return volume_; }
  void SetVolume(int value);

  const std::string& FontSizeText() const { return font_size_text_; }
  void SetFontSizeText(const std::string& text);
  const std::string& MessageText() const { return message_text_; }
  void SetMessageText(const std::string& text);
  const std::string& SoundDisText() const { return sound_dis_text_; }
  void SetSoundDisText(const std::string& text);
  const std::string& LogoNameText() const { return logo_name_text_; }

  // cboTime: position -1 until an entry is chosen; its text can also be typed.
  int TimeIndex() const { return time_index_; }
  const std::string& TimeText() const { return time_text_; }
  void ChooseTime(int index);
  void SetTimeText(const std::string& text);
  // The last cut-off worked out by ConvertTime (seconds as text); empty until then.
  const std::string& CutoffSeconds() const { return cutoff_seconds_; }

  void SelectLogoClicked();
  void DefaultClicked();
  void HelpClicked();
  void AboutClicked();
  void OkClicked();

  void Navigate(const std::string& address);
  // Shows "LogoName" in txtLogoName.
  void SelectLogo();
  // Recomputes "DisableSoundIn" from the duration and its unit.
  void ConvertTime();

 private:
  void Save(const char* key, const std::string& value);
  void OnCheckClick(SetupCheck check);
  void OnFontSizeChange();
  void OnSoundDisChange();
  void OnTimeClick();
  void OnTimeChange();
  // A stored number as a control shows it: strict, the seeded value when unreadable, held to
  // the control's range.
  int ReadNumber(const std::string& stored, const char* key, int lo, int hi) const;
  int ReadCheck(const std::string& stored, SetupCheck check) const;
  void WriteBackIfDiffers(const char* key, const std::string& stored, int shown);
  // Tells the user, once per control box, that a change could not be stored.
  void ReportUnsaved();

  SettingsStore& store_;
  SetupHost& host_;
  std::array<int, 9> checks_{};
  int mouse_sens_ = kMouseSensStart;
  std::string mouse_sens_text_ = std::to_string(kMouseSensStart);
  int volume_ = kVolumeStart;
  std::string font_size_text_;
  std::string message_text_;
  std::string sound_dis_text_;
  std::string logo_name_text_;
  int time_index_ = -1;
  std::string time_text_;
  std::string cutoff_seconds_;
  bool opening_ = false;
  bool told_unsaved_ = false;
  std::map<std::string, std::string> opening_writes_;  // what the opening has written so far
};

}  // namespace lumivane

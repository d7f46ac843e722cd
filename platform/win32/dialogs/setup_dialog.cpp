/*
 * Runs the control box: a modeless, ownerless dialog whose values live in the Setup model. Tables
 * bind each control ID to members of the model (check boxes, text boxes, buttons, scroll bars).
 * OnCommand and OnScroll look up the binding and call the model, then Refresh writes every model
 * value back under refreshing_, so the notifications this causes are ignored. The model calls back
 * through SetupHost to show messages, open an address, show the logo picker (a nested modal loop)
 * and close. RunControlBox loads the common controls, creates the dialog and pumps its loop until
 * the window is gone.
 */
#include "platform/win32/dialogs/setup_dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/win32/dialogs/dialog_common.h"
#include "platform/win32/dialogs/dialogs_ids.h"
#include "platform/win32/dialogs/logo_dialog.h"
#include "platform/win32/dialogs/win_logo_file_system.h"
#include "platform/win32/utf.h"
#include "settings/setup.h"

namespace lumivane::win32 {
namespace {

// The common controls and the shell are loaded when the control box needs them: imported, they
// would be loaded at every start of the show too, and the common controls start their theming
// (and with it the display driver) before the program's first line runs. Once loaded they stay.
// They are loaded from the system folder by full path: by name alone, a DLL of that name beside
// the program (a saver run from a downloads folder) would be loaded instead.
template <typename Function>
Function SystemFunction(const wchar_t* library, const char* name) {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // A failed call (0) or a path that does not fit (length >= MAX_PATH) gives nullptr. Callers then
  // skip the call.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + library;
  HMODULE module = LoadLibraryW(path.c_str());
  // GetProcAddress's result is cast through void* into the requested function type; a missing
  // library or function gives nullptr.
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// Maps a check box to its model flag; the model holds 1 for ticked and any other value for clear.
struct CheckBinding {
  int id;
  SetupCheck check;
};
constexpr std::array<CheckBinding, 9> kCheckBindings{{
    {IDC_PWRSAVE, SetupCheck::kPowerSave},
    {IDC_EVERYMONITOR, SetupCheck::kEveryMonitor},
    {IDC_SOUNDSHOOT, SetupCheck::kSoundShoot},
    {IDC_SOUNDEXPLODE, SetupCheck::kSoundExplode},
    {IDC_SOUNDDIS, SetupCheck::kSoundDis},
    {IDC_CLOCK, SetupCheck::kClock},
    {IDC_FLAGSWAVY, SetupCheck::kFlagsWavy},
    {IDC_FLAGSLOGO, SetupCheck::kFlagsLogo},
    {IDC_MESSAGEON, SetupCheck::kMessage},
}};

struct EditBinding {
  int id;
  const std::string& (Setup::*text)() const;
  void (Setup::*edit)(const std::string&);  // null: the box only shows the model's text
};
// The first four boxes send their text to the model on each EN_CHANGE. The logo name box has no
// setter, so OnCommand ignores its changes.
constexpr std::array<EditBinding, 5> kEditBindings{{
    {IDC_FONTSIZE, &Setup::FontSizeText, &Setup::SetFontSizeText},
    {IDC_MESSAGE, &Setup::MessageText, &Setup::SetMessageText},
    {IDC_SOUNDDISTIME, &Setup::SoundDisText, &Setup::SetSoundDisText},
    {IDC_MOUSES_TEXT, &Setup::MouseSensText, &Setup::SetMouseSensText},
    {IDC_LOGONAME, &Setup::LogoNameText, nullptr},
}};

struct ButtonBinding {
  int id;
  void (Setup::*click)();
};
// OK is an ordinary binding. The model's OkClicked decides whether the box closes, through
// CloseSetup.
constexpr std::array<ButtonBinding, 5> kButtonBindings{{
    {IDC_SELECTLOGO, &Setup::SelectLogoClicked},
    {IDC_DEFAULT, &Setup::DefaultClicked},
    {IDC_ONLINEHELP, &Setup::HelpClicked},
    {IDC_ABOUT, &Setup::AboutClicked},
    {IDOK, &Setup::OkClicked},
}};

// A scroll bar's positions run from `first` to `last` (left to right, top to bottom); the model
// value is the position times `sign`: the volume bar is 0 at the top down to -2500.
struct BarBinding {
  int id;
  int first;
  int last;
  int sign;
  int small_step;
  int large_step;
  int (Setup::*value)() const;
  void (Setup::*change)(int);
};
// The volume range is the negated model range with sign -1. So bar position 0 is volume 0 at the
// top, and position 1000 is volume -1000.
constexpr std::array<BarBinding, 2> kBarBindings{{
    {IDC_MOUSES, Setup::kMouseSensMin, Setup::kMouseSensMax, 1, Setup::kMouseSensSmallStep,
     Setup::kMouseSensLargeStep, &Setup::MouseSens, &Setup::SetMouseSens},
    {IDC_VOLUME, -Setup::kVolumeTop, -Setup::kVolumeBottom, -1, Setup::kVolumeSmallStep, Setup::kVolumeLargeStep,
     &Setup::Volume, &Setup::SetVolume},
}};

// Linear search over a small fixed table; nullptr when the ID has no binding.
template <typename Binding, std::size_t N>
const Binding* FindBinding(const std::array<Binding, N>& bindings, int id) {
  for (const Binding& binding : bindings) {
    if (binding.id == id) return &binding;
  }
  return nullptr;
}

// Where a scroll request moves the bar's position.
int ScrolledPosition(const BarBinding& bar, int position, int request, int thumb) {
  switch (request) {
    case SB_LINEUP:
      position -= bar.small_step;
      break;
    case SB_LINEDOWN:
      position += bar.small_step;
      break;
    case SB_PAGEUP:
      position -= bar.large_step;
      break;
    case SB_PAGEDOWN:
      position += bar.large_step;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      position = thumb;
      break;
    case SB_TOP:
      position = bar.first;
      break;
    case SB_BOTTOM:
      position = bar.last;
      break;
    default:
      break;
  }
  // The clamp also bounds thumb positions: a thumb of 25 on a bar ending at 20 gives 20. A page
  // down at the bottom stays at the bottom.
  return std::clamp(position, bar.first, bar.last);
}

// The program's first icon, when its resources have one.
BOOL CALLBACK TakeFirstIcon(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
  *reinterpret_cast<LPCWSTR*>(found) = name;
  // Stores the first group icon's name and returns FALSE so the enumeration stops there.
  return FALSE;
}

class SetupDialog final : public DialogWindow, public SetupHost {
 public:
  // Members are built in declaration order, so files_ already exists when picker_ receives a
  // reference to it.
  SetupDialog(HINSTANCE instance, SettingsStore& store)
      : instance_(instance), model_(store, *this), picker_(instance, store, files_) {}

  // The dialog's WM_INITDIALOG, and with it OnInit, runs during this call.
  bool Create() { return CreateFromTemplate(instance_, IDD_SETUP, nullptr); }

  // Ends with 0 when the window is destroyed (for example after OK). A WM_QUIT returns its exit
  // code, and a GetMessageW error returns 1.
  int Run() {
    ShowWindow(window(), SW_SHOW);
    SetForegroundWindow(window());
    MSG msg;
    while (window()) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got == 0 || got == -1) {
        // The box and its picker are torn down before the loop returns.
        CloseSetup();
        return got == 0 ? static_cast<int>(msg.wParam) : 1;
      }
      if (!IsDialogMessageW(window(), &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    return 0;
  }

  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override {
    ShowMessageBox(window(), text, title, icon);
  }
  void OpenAddress(const std::string& address) override {
    using Open = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    // The shell is loaded only when an address is opened. If ShellExecuteW cannot be found nothing
    // opens, and its result is not checked, so the box carries on either way.
    if (const auto open = SystemFunction<Open>(L"shell32.dll", "ShellExecuteW")) {
      open(window(), L"open", Utf8ToWide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
  }
  // Blocks inside the picker's own loop until the picker hides or is destroyed.
  void ShowLogoPicker() override { picker_.ShowModal(window()); }
  void CloseSetup() override {
    // The picker is unloaded first, so its modal state ends and its window is gone before its
    // owner is destroyed.
    picker_.Unload();
    DestroyDialog();
  }

 protected:
  INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case WM_INITDIALOG:
        OnInit();
        return TRUE;
      case WM_COMMAND:
        if (!refreshing_) OnCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
        return TRUE;
      case WM_HSCROLL:
      case WM_VSCROLL:
        // A zero lparam is a window's own scroll bar, not a scroll bar control, and no binding
        // covers it.
        if (!refreshing_ && lparam) OnScroll(reinterpret_cast<HWND>(lparam), LOWORD(wparam), HIWORD(wparam));
        return TRUE;
      case WM_CLOSE:
        CloseSetup();  // closing other than through "OK" leaves the cut-off as it stands
        return TRUE;
      case WM_DESTROY:
        // Also unloads the picker when the box is destroyed by some other route; returning FALSE
        // leaves the rest to default processing.
        picker_.Unload();
        return FALSE;
      default:
        return FALSE;
    }
  }

 private:
  // Order matters here. The bar ranges must be set before Refresh calls SetScrollPos, or positions
  // would be clamped to the control's default range. The unit list must be filled before Refresh
  // selects an entry in it.
  void OnInit() {
    FlagScope guard(refreshing_);
    SetWindowTextW(window(), Utf8ToWide(SetupCaption()).c_str());
    SetDlgItemTextW(window(), IDC_EVERYMONITOR, Utf8ToWide(kEveryMonitorCaption).c_str());
    SetIcons();
    // The order of the units fixes the index that ChooseTime receives: the driver expects 0 Sec, 1
    // Min, 2 Hour.
    for (const char* unit : Setup::kTimeUnits) {
      SendDlgItemMessageW(window(), IDC_TIME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(unit).c_str()));
    }
    for (const BarBinding& bar : kBarBindings) {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_RANGE | SIF_POS;
      info.nMin = bar.first;
      info.nMax = bar.last;
      // Placeholder position; the real positions come from the Refresh at the end of OnInit.
      info.nPos = bar.first;
      SetScrollInfo(GetDlgItem(window(), bar.id), SB_CTL, &info, FALSE);
    }
    AddPowerSaveTip();
    model_.Open();
    Refresh();
  }

  void SetIcons() {
    LPCWSTR name = nullptr;
    EnumResourceNamesW(instance_, reinterpret_cast<LPCWSTR>(RT_GROUP_ICON), TakeFirstIcon,
                       reinterpret_cast<LONG_PTR>(&name));
    // Without a group icon the window keeps its class's icons.
    if (!name) return;
    const auto load = [&](int size_metric) {
      const int size = WindowMetric(window(), size_metric);
      // Icon sizes come from the window's big and small icon metrics. LR_SHARED leaves the icons
      // to the system, so nothing here destroys them.
      return reinterpret_cast<LPARAM>(LoadImageW(instance_, name, IMAGE_ICON, size, size, LR_SHARED));
    };
    SendMessageW(window(), WM_SETICON, ICON_BIG, load(SM_CXICON));
    SendMessageW(window(), WM_SETICON, ICON_SMALL, load(SM_CXSMICON));
  }

  void AddPowerSaveTip() {
    // The tool tip window is owned by the dialog, which is how the driver finds and counts it.
    const HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window(), nullptr,
                                     instance_, nullptr);
    if (!tip) return;
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;  // accepted by every version of the common controls
    // TTF_IDISHWND makes uId the check box's window handle. TTF_SUBCLASS lets the tool tip watch
    // that control's mouse messages itself, so no messages need to be relayed.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window();
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(window(), IDC_PWRSAVE));
    // Converted once per process.
    static const std::wstring text = Utf8ToWide(kPowerSaveToolTip);
    tool.lpszText = const_cast<LPWSTR>(text.c_str());
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Wide enough to wrap onto a few lines, at any DPI.
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, ScaledForWindow(window(), 320));
    // A tip stays up for 15 seconds (15000 ms) before it hides.
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 15000);
  }

  // Bindings are tried in order: check box, button, text box, then the unit box. A check box or
  // button counts only on BN_CLICKED, and a text box only on EN_CHANGE with a setter.
  void OnCommand(int id, int code, HWND control) {
    if (const CheckBinding* check = FindBinding(kCheckBindings, id); check && code == BN_CLICKED) {
      // Read after the click, so the box's new state is what goes to the model.
      model_.SetCheck(check->check, IsDlgButtonChecked(window(), id) == BST_CHECKED ? 1 : 0);
    } else if (const ButtonBinding* button = FindBinding(kButtonBindings, id); button && code == BN_CLICKED) {
      (model_.*button->click)();
    } else if (const EditBinding* edit = FindBinding(kEditBindings, id); edit && edit->edit && code == EN_CHANGE) {
      (model_.*edit->edit)(ControlText(control));
    } else if (id == IDC_TIME && code == CBN_SELCHANGE) {
      // A choice from the list gives its index; typing in the unit box's edit part gives its text.
      model_.ChooseTime(static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)));
    } else if (id == IDC_TIME && code == CBN_EDITCHANGE) {
      model_.SetTimeText(ControlText(control));
    } else if (id == IDCANCEL) {
      // Escape arrives here as IDCANCEL, whatever the code.
      CloseSetup();  // Escape, like the close box
    } else {
      return;
    }
    // The model may have changed other values too, such as putting a refused font size back, so
    // every control is shown again.
    Refresh();
  }

  // The SB_ENDSCROLL that closes every drag or click is ignored, so the end of a drag writes
  // nothing.
  void OnScroll(HWND control, int request, int thumb) {
    const BarBinding* bar = FindBinding(kBarBindings, GetDlgCtrlID(control));
    if (!bar || request == SB_ENDSCROLL) return;
    // The new position starts from the model's value, not from the bar, so the bar and the model
    // cannot drift apart.
    const int position = ScrolledPosition(*bar, (model_.*bar->value)() * bar->sign, request, thumb);
    (model_.*bar->change)(position * bar->sign);
    Refresh();
  }

  // Shows the model's values again; a handler may have changed other controls than its own.
  void Refresh() {
    if (!window()) return;
    FlagScope guard(refreshing_);
    for (const CheckBinding& check : kCheckBindings) {
      // Only a model value of 1 shows as ticked.
      const UINT state = model_.Check(check.check) == 1 ? BST_CHECKED : BST_UNCHECKED;
      // Only boxes whose state differs are set again.
      if (IsDlgButtonChecked(window(), check.id) != state) CheckDlgButton(window(), check.id, state);
    }
    for (const EditBinding& edit : kEditBindings) ShowDialogItemText(window(), edit.id, (model_.*edit.text)());
    for (const BarBinding& bar : kBarBindings) {
      const HWND control = GetDlgItem(window(), bar.id);
      const int position = (model_.*bar.value)() * bar.sign;
      // A bar is moved only when its position differs from the model's value times its sign.
      if (GetScrollPos(control, SB_CTL) != position) SetScrollPos(control, SB_CTL, position, TRUE);
    }
    const HWND time = GetDlgItem(window(), IDC_TIME);
    // The unit selection is sent only when the model's index changes. shown_time_index_ starts at
    // -1, so the first refresh selects the model's index unless that index is -1.
    if (model_.TimeIndex() != shown_time_index_) {
      shown_time_index_ = model_.TimeIndex();
      SendMessageW(time, CB_SETCURSEL, shown_time_index_, 0);
    }
    // Written after the selection, since selecting an entry replaces the edit part's text; typed
    // text such as "Min" is put back here.
    ShowControlText(time, model_.TimeText());
  }

  HINSTANCE instance_;
  WinLogoFileSystem files_;
  Setup model_;
  LogoDialog picker_;
  bool refreshing_ = false;
  int shown_time_index_ = -1;
};

}  // namespace

int RunControlBox(HINSTANCE instance, SettingsStore& store) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  // If the common controls cannot be loaded the box is still created. AddPowerSaveTip then skips a
  // tool tip window it cannot create.
  if (const auto init = SystemFunction<Init>(L"comctl32.dll", "InitCommonControlsEx")) init(&controls);
  SetupDialog dialog(instance, store);
  // Returns 1 when the dialog template cannot be loaded from the instance.
  if (!dialog.Create()) return 1;
  return dialog.Run();
}

}  // namespace lumivane::win32

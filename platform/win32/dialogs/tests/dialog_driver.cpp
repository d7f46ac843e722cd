// Drives the control box and the logo picker of another program from outside, as a user would,
// and checks what reaches the registry after each step.
//
// Usage: lumivane_dialog_driver.exe [--handshake <path>] [--unreadable-drive <X:>] <program> [arguments...]
// The program is started in a scratch folder C:\lvdlg holding a few pictures. With --handshake,
// the driver writes <path>-<name>.ready at each moment worth a screenshot and goes on once that
// file has been deleted. With --unreadable-drive, choosing that drive in the picker must be
// refused. Prints one line per check and "N passed, M failed"; exits 1 on failure.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/dialogs/dialogs_ids.h"
#include "settings/get_logo.h"
#include "settings/setup.h"

namespace {

namespace fs = std::filesystem;

// Both keys are read under HKEY_CURRENT_USER; most settings are in the first, and SetReg is in the
// second.
constexpr wchar_t kStartupKey[] = L"Software\\Lumivane\\Startup";
constexpr wchar_t kSystemKey[] = L"Software\\Lumivane\\System";
// The system's class for dialog boxes, shared by the control box, the picker and message boxes.
constexpr wchar_t kDialogClass[] = L"#32770";
// The program's working folder during the run, deleted and built again at each start and removed
// at the end.
const fs::path kScratch = L"C:\\lvdlg";

int passed = 0;
int failed = 0;

// Two passes: the first call measures the UTF-8 length, the second fills the buffer. Empty input
// returns early, because a zero length would make the call fail.
std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Same two-pass UTF-8 conversion as Narrow, in the other direction.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// Line breaks in a message become spaces so each check prints on one line. Output is flushed so
// progress shows even if the driver is stopped.
void Report(bool ok, std::string what) {
  (ok ? passed : failed)++;
  for (std::size_t at = 0; (at = what.find_first_of("\r\n", at)) != std::string::npos;) what.replace(at, 1, " ");
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
}

// Polls until `condition` holds or the time is up; true when it held.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
  // The condition is tested before the clock, so there is one last test at the deadline, and a
  // wait of 0 tests once. With 5000 ms and 50 ms steps there are up to 101 tests.
  for (int waited = 0;; waited += 50) {
    if (condition()) return true;
    if (waited >= milliseconds) return false;
    Sleep(50);
  }
}

std::wstring RegistryValue(const wchar_t* key, const std::wstring& name) {
  DWORD bytes = 0;
  // The first call only measures, in bytes including the terminator. A missing or non-string value
  // gives "<missing>", which never matches an expected value.
  if (RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
    return L"<missing>";
  }
  // One spare character beyond the measured size. The resize drops the terminator and anything
  // after it.
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(), &bytes) != ERROR_SUCCESS) {
    return L"<unreadable>";
  }
  value.resize(wcslen(value.c_str()));
  return value;
}

// The value is written synchronously by the handler, but a short grace period costs nothing.
void ExpectSetting(const std::wstring& name, const std::wstring& expected, const std::string& step,
                   const wchar_t* key = kStartupKey) {
  std::wstring actual;
  const bool ok = WaitFor([&] { return (actual = RegistryValue(key, name)) == expected; }, 2000);
  Report(ok, step + ": " + Narrow(name) + " = \"" + Narrow(expected) + "\"" + (ok ? "" : " (is \"" + Narrow(actual) + "\")"));
}

std::wstring WindowText(HWND window) {
  wchar_t buffer[1024] = {};
  // At most 1023 characters and the terminator; a longer text comes back cut short.
  SendMessageW(window, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

void ExpectText(HWND window, const std::wstring& expected, const std::string& what) {
  std::wstring actual;
  const bool ok = WaitFor([&] { return (actual = WindowText(window)) == expected; }, 2000);
  Report(ok, what + " shows \"" + Narrow(expected) + "\"" + (ok ? "" : " (shows \"" + Narrow(actual) + "\")"));
}

std::wstring ListItem(HWND list, int index) {
  // An index past the end gives LB_ERR and an empty string.
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(wcslen(text.c_str()));
  return text;
}

std::vector<std::wstring> ListItems(HWND list) {
  std::vector<std::wstring> items;
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) items.push_back(ListItem(list, i));
  return items;
}

// Only leading spaces are removed, which undoes the folder list's indentation.
std::wstring Trimmed(std::wstring text) {
  text.erase(0, text.find_first_not_of(L' '));
  return text;
}

// Example: {"C:\", "   PICS"} gives "[C:\, PICS]".
std::string Joined(const std::vector<std::wstring>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + Narrow(Trimmed(item));
  return "[" + out + "]";
}

// Sends a message whose handler may open a modal box, from a thread of its own, so the driver
// can answer the box meanwhile. The text stays alive with the thread.
class AsyncSend {
 public:
  // text_ is declared before thread_, so the string exists before the thread reads it. The
  // destructor joins, so the scope that holds an AsyncSend ends only after the send has returned.
  AsyncSend(HWND window, UINT message, WPARAM wparam, std::wstring text)
      : text_(std::move(text)), thread_([=, this] {
          SendMessageW(window, message, wparam, reinterpret_cast<LPARAM>(text_.c_str()));
        }) {}
  ~AsyncSend() { thread_.join(); }

 private:
  std::wstring text_;
  std::thread thread_;
};

struct Process {
  PROCESS_INFORMATION info{};
  DWORD id() const { return info.dwProcessId; }
};

// A visible top-level dialog of the process that is neither of the two named ones.
struct BoxSearch {
  DWORD process;
  const std::vector<HWND>* known;
  HWND found;
};

BOOL CALLBACK TakeMessageBox(HWND window, LPARAM data) {
  // Skips windows of other processes, hidden windows, windows that are not dialogs, and the known
  // ones. Returning FALSE stops the enumeration at the first match.
  auto& s = *reinterpret_cast<BoxSearch*>(data);
  DWORD owner_process = 0;
  GetWindowThreadProcessId(window, &owner_process);
  wchar_t class_name[64] = {};
  GetClassNameW(window, class_name, 64);
  if (owner_process != s.process || !IsWindowVisible(window) || wcscmp(class_name, kDialogClass) != 0) return TRUE;
  for (HWND k : *s.known) {
    if (k == window) return TRUE;
  }
  s.found = window;
  return FALSE;
}

// A visible top-level dialog of the process that is none of the `known` ones.
HWND FindMessageBox(DWORD process, const std::vector<HWND>& known) {
  BoxSearch search{process, &known, nullptr};
  EnumWindows(TakeMessageBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Joins the non-empty texts of all Static children with "|". A standard message box shows its text
// in such a child.
std::wstring StaticTexts(HWND dialog) {
  std::wstring texts;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t class_name[64] = {};
    GetClassNameW(child, class_name, 64);
    if (_wcsicmp(class_name, L"Static") != 0) continue;
    const std::wstring text = WindowText(child);
    if (!text.empty()) texts += (texts.empty() ? L"" : L"|") + text;
  }
  return texts;
}

// Waits for a message box, checks its title and text, and presses its OK button.
void AnswerMessageBox(const Process& process, const std::vector<HWND>& known, const std::wstring& title,
                      const std::wstring& text, const std::string& step) {
  HWND box = nullptr;
  // Up to 10 seconds, since the box appears only after a posted command has been handled.
  const bool shown = WaitFor([&] { return (box = FindMessageBox(process.id(), known)) != nullptr; }, 10000);
  Report(shown, step + ": a message box opens");
  if (!shown) return;
  const std::wstring caption = WindowText(box);
  Report(caption == title, step + ": its title is \"" + Narrow(title) + "\" (is \"" + Narrow(caption) + "\")");
  std::wstring texts;
  // The wait's result is not used; the report below tests the text once more.
  WaitFor([&] { return (texts = StaticTexts(box)).find(text) != std::wstring::npos; }, 2000);
  Report(texts.find(text) != std::wstring::npos,
         step + ": it says \"" + Narrow(text) + "\" (says \"" + Narrow(texts) + "\")");
  // Posted rather than sent, so the driver does not block while the program carries on after the
  // box closes.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  Report(WaitFor([&] { return !IsWindow(box); }), step + ": OK closes the message box");
}

// Sent, so the handler has run (and any setting has been written) by the time this returns.
void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// For buttons whose handler runs a modal loop: the driver must not wait for it.
void PostClick(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
// Sends the notification a control would raise; CB_SETCURSEL and LB_SETCURSEL do not raise one
// themselves.
void Notify(HWND dialog, int id, int code) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
void Type(HWND dialog, int id, const std::wstring& text) {
  // WM_SETTEXT on an edit box raises EN_CHANGE, which reaches the program's handler as if typed.
  SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
void ChooseEntry(HWND dialog, int id, int index) {
  SendMessageW(GetDlgItem(dialog, id), CB_SETCURSEL, index, 0);
  Notify(dialog, id, CBN_SELCHANGE);
}
void Scroll(HWND dialog, int id, UINT message, int request, int thumb) {
  const HWND bar = GetDlgItem(dialog, id);
  // A message alone does not move a bar, so a drag's position is set first, as a real drag would
  // set it. The thumb travels in the message's 16-bit high word.
  if (request == SB_THUMBTRACK) SetScrollPos(bar, SB_CTL, thumb, TRUE);
  SendMessageW(dialog, message, MAKEWPARAM(request, thumb), reinterpret_cast<LPARAM>(bar));
}
bool Checked(HWND dialog, int id) { return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

std::wstring handshake;
std::wstring unreadable_drive;  // a drive letter the system lists but cannot open

// The ready file names the window to photograph by its caption.
void Handshake(const std::wstring& name, const std::wstring& caption) {
  // Without --handshake the run never pauses.
  if (handshake.empty()) return;
  const fs::path ready = handshake + L"-" + name + L".ready";
  { std::ofstream(ready) << Narrow(caption) << "\n"; }
  // Waits up to 60 seconds for the file to be deleted, then carries on either way.
  WaitFor([&] { return !fs::exists(ready); }, 60000);
}

// The scratch folder the program starts in: pictures in PICS (one with a lower-case name) beside
// a file the picker must not list, and two subfolders, one named longer than the list is wide.
void MakeScratchFolder() {
  std::error_code ignored;
  // Leftovers from an earlier run are removed and errors are ignored, so a missing folder is fine.
  fs::remove_all(kScratch, ignored);
  fs::create_directories(kScratch / L"PICS" / L"Sub");
  fs::create_directories(kScratch / L"PICS" / L"Fireworks pictures from the harbour festival");
  // A 1 x 1 24-bit bitmap: enough for a file the picker lists; nobody decodes it here.
  const unsigned char bitmap[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0,
                                  0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 255, 0};
  // The same bytes are written under an upper-case and a lower-case name, to check that the
  // picker's filter ignores letter case.
  for (const wchar_t* name : {L"LOGO.BMP", L"small.bmp"}) {
    std::ofstream(kScratch / L"PICS" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bitmap), sizeof bitmap);
  }
  // A text file in the same folder, which the picker must leave out.
  std::ofstream(kScratch / L"PICS" / L"NOTES.TXT") << "not a picture\n";
}

bool Launch(const std::vector<std::wstring>& arguments, Process& process) {
  // The program path is quoted; the switches go as given, since a screen saver reads its
  // argument text as it stands ("/c", not "\"/c\"").
  std::wstring command = L"\"" + arguments.front() + L"\"";
  // Arguments after the program are joined with single spaces, unquoted.
  for (std::size_t i = 1; i < arguments.size(); ++i) command += L" " + arguments[i];
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The program starts in the scratch folder, which is where the picker opens. No handles are
  // inherited.
  return CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, kScratch.c_str(), &startup,
                        &process.info) != FALSE;
}

// Needs a visible dialog with exactly this caption; returns nullptr if none appears in time.
HWND WaitForDialog(const std::wstring& caption, int milliseconds) {
  HWND window = nullptr;
  WaitFor([&] { return (window = FindWindowW(kDialogClass, caption.c_str())) && IsWindowVisible(window); },
          milliseconds);
  return window && IsWindowVisible(window) ? window : nullptr;
}

// The settings tree is deleted before the launch, so every value read here was written by the
// program. DisableSoundIn 600 is SoundDisTime 10 in the Min unit: 10 × 60 seconds.
void CheckOpening(HWND setup) {
  Report(GetWindow(setup, GW_OWNER) == nullptr, "the control box has no owner");
  struct Stored {
    const wchar_t* name;
    const wchar_t* value;
  };
  // A box opened before any show seeds the store first, then writes the loaded values back.
  for (const Stored& s : {Stored{L"Clock", L"0"}, {L"FontSize", L"16"}, {L"MouseSens", L"4"}, {L"Volume", L"0"},
                          {L"DisableSoundIn", L"600"}, {L"LogoName", L"Default"}, {L"AllMonitors", L"1"}}) {
    ExpectSetting(s.name, s.value, "opening");
  }
  ExpectSetting(L"SetReg", L"2", "opening", kSystemKey);
  for (const auto& [id, value] : std::vector<std::pair<int, std::wstring>>{
           {IDC_FONTSIZE, L"16"}, {IDC_MOUSES_TEXT, L"4"}, {IDC_SOUNDDISTIME, L"10"}, {IDC_TIME, L"Min"},
           {IDC_LOGONAME, L"Default"}}) {
    ExpectText(GetDlgItem(setup, id), value, "opening: control " + std::to_string(id));
  }
  Report(GetScrollPos(GetDlgItem(setup, IDC_MOUSES), SB_CTL) == 4, "opening: the sensitivity bar stands at 4");
  Report(GetScrollPos(GetDlgItem(setup, IDC_VOLUME), SB_CTL) == 0, "opening: the volume bar stands at the top");
  Report(!Checked(setup, IDC_CLOCK) && Checked(setup, IDC_SOUNDSHOOT), "opening: check boxes show the seeded values");
  Report(Checked(setup, IDC_EVERYMONITOR), "opening: the every-monitor box is ticked");
  ExpectText(GetDlgItem(setup, IDC_EVERYMONITOR), Wide(lumivane::kEveryMonitorCaption), "the every-monitor box");
  // "PwrSave" is never seeded; a missing one reads as "0", left unwritten until clicked.
  Report(!Checked(setup, IDC_PWRSAVE), "opening: the power-saving box is clear");
  // The low two style bits select the combo kind, and CBS_DROPDOWN is the one with an editable
  // text.
  const LONG combo_style = GetWindowLongW(GetDlgItem(setup, IDC_TIME), GWL_STYLE);
  Report((combo_style & 3) == CBS_DROPDOWN, "the unit box is a drop-down whose text can be typed");
  // Exactly three units.
  Report(SendDlgItemMessageW(setup, IDC_TIME, CB_GETCOUNT, 0, 0) == 3, "the unit box lists Sec, Min, Hour");
}

struct TipSearch {
  HWND owner;
  LRESULT tools;
};

// Sums the tools of every top-level tool tip window owned by the control box. Exactly one tool is
// expected in all.
BOOL CALLBACK CountTools(HWND window, LPARAM data) {
  auto& s = *reinterpret_cast<TipSearch*>(data);
  wchar_t class_name[64] = {};
  GetClassNameW(window, class_name, 64);
  if (_wcsicmp(class_name, TOOLTIPS_CLASSW) == 0 && GetWindow(window, GW_OWNER) == s.owner) {
    s.tools += SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0);
  }
  return TRUE;
}

void CheckToolTip(HWND setup) {
  TipSearch search{setup, 0};
  EnumWindows(CountTools, reinterpret_cast<LPARAM>(&search));
  Report(search.tools == 1, "the power-saving box has its tool tip");
}

void CheckCheckBoxes(HWND setup) {
  struct Box {
    int id;
    const wchar_t* key;
  };
  for (const Box& box : {Box{IDC_PWRSAVE, L"PwrSave"}, {IDC_SOUNDSHOOT, L"SoundShoot"}, {IDC_SOUNDEXPLODE, L"SoundExplode"},
                         {IDC_SOUNDDIS, L"SoundDis"}, {IDC_CLOCK, L"Clock"}, {IDC_FLAGSWAVY, L"FlagsWavy"},
                         {IDC_FLAGSLOGO, L"FlagsLogo"}, {IDC_MESSAGEON, L"MessageOn"}, {IDC_EVERYMONITOR, L"AllMonitors"}}) {
    // Two rounds per box: both the on and the off write are seen, and the box ends as it started.
    for (int round = 0; round < 2; ++round) {
      const bool was = Checked(setup, box.id);
      Click(setup, box.id);
      const std::string step = "clicking " + Narrow(box.key) + (was ? " off" : " on");
      Report(Checked(setup, box.id) != was, step + ": the box changes");
      ExpectSetting(box.key, was ? L"0" : L"1", step);
    }
  }
}

void CheckCutOff(HWND setup) {
  struct Step {
    std::function<void()> act;
    std::string what;
    std::vector<std::pair<std::wstring, std::wstring>> settings;
  };
  // DisableSoundIn is the duration times the unit's seconds: 2 Min gives 120, 2 Hour gives 7200, 2
  // Sec gives 2. In the last step the typed unit counts while Time keeps index 0, so 2 Min gives
  // 120 again.
  const std::vector<Step> steps = {
      {[&] { Type(setup, IDC_SOUNDDISTIME, L"10"); }, "duration 10", {{L"SoundDisTime", L"10"}}},
      {[&] { ChooseEntry(setup, IDC_TIME, 1); },
       "choosing Min",
       {{L"Time", L"1"}, {L"TimeDesig", L"Min"}, {L"DisableSoundIn", L"600"}}},
      {[&] { Type(setup, IDC_SOUNDDISTIME, L"2"); },
       "duration 2",
       {{L"SoundDisTime", L"2"}, {L"DisableSoundIn", L"120"}}},
      {[&] { ChooseEntry(setup, IDC_TIME, 2); },
       "choosing Hour",
       {{L"Time", L"2"}, {L"TimeDesig", L"Hour"}, {L"DisableSoundIn", L"7200"}}},
      {[&] { ChooseEntry(setup, IDC_TIME, 0); },
       "choosing Sec",
       {{L"Time", L"0"}, {L"TimeDesig", L"Sec"}, {L"DisableSoundIn", L"2"}}},
      {[&] {
         Type(setup, IDC_TIME, L"Min");
         // WM_SETTEXT on a combo box raises no CBN_EDITCHANGE, so the notification is sent by
         // hand.
         Notify(setup, IDC_TIME, CBN_EDITCHANGE);
       },
       "typing Min",
       {{L"Time", L"0"}, {L"TimeDesig", L"Min"}, {L"DisableSoundIn", L"120"}}},
  };
  for (const Step& step : steps) {
    step.act();
    for (const auto& [key, value] : step.settings) ExpectSetting(key, value, step.what);
  }
  // The typed text stays in the unit box after the refresh.
  ExpectText(GetDlgItem(setup, IDC_TIME), L"Min", "typing Min: the unit box");
}

void CheckFontSize(HWND setup, const Process& process) {
  Type(setup, IDC_FONTSIZE, L"38");
  ExpectSetting(L"FontSize", L"38", "font size 38");
  // 38 is accepted; 40 and 38.5 are both refused.
  for (const wchar_t* refused : {L"40", L"38.5"}) {
    const std::string step = "font size " + Narrow(refused);
    {
      // A refused size opens a message box while the program handles EN_CHANGE, so a plain
      // SendMessageW would block. The inner scope ends, and the thread is joined, only after
      // AnswerMessageBox has closed the box.
      AsyncSend typing(GetDlgItem(setup, IDC_FONTSIZE), WM_SETTEXT, 0, refused);
      AnswerMessageBox(process, {setup}, L"Lumivane", Wide(lumivane::kFontSizeTooLarge), step);
    }
    // A refused size puts the box and the setting back to 16, the value seen at opening.
    ExpectText(GetDlgItem(setup, IDC_FONTSIZE), L"16", step + ": the size box");
    ExpectSetting(L"FontSize", L"16", step);
  }
}

// Real keystrokes: the box's text selected, then characters typed one by one.
void CheckFontSizeKeys(HWND setup, const Process& process) {
  const HWND box = GetDlgItem(setup, IDC_FONTSIZE);
  // Posted, so these arrive in order through the program's queue like keystrokes. The selection
  // covers all the text, so '4' replaces it and '0' then gives "40".
  PostMessageW(box, EM_SETSEL, 0, -1);
  PostMessageW(box, WM_CHAR, L'4', 1);
  ExpectSetting(L"FontSize", L"4", "keying 4 over the size");
  PostMessageW(box, WM_CHAR, L'0', 1);
  AnswerMessageBox(process, {setup}, L"Lumivane", Wide(lumivane::kFontSizeTooLarge), "keying 40");
  ExpectText(box, L"16", "keying 40: the size box");
  ExpectSetting(L"FontSize", L"16", "keying 40");
}

void CheckMessageText(HWND setup) {
  // The text has non-ASCII characters, so the check covers the UTF-16 to UTF-8 round trip into the
  // registry.
  const std::wstring message = L"Happy New Year \u2013 \u00dcber-Feuerwerk \u2728";
  Type(setup, IDC_MESSAGE, message);
  ExpectSetting(L"Message", message, "typing a message with non-ASCII letters");
}

void CheckVolume(HWND setup) {
  struct Step {
    int request;
    int thumb;
    const wchar_t* volume;
  };
  // Traced: thumb 1000 gives -1000; line down +50 gives -1050; page up -250 gives -800; top gives
  // 0; line up stays at 0 (clamped); bottom gives -2500; page down stays at -2500; thumb position
  // 50 gives -50.
  for (const Step& step : {Step{SB_THUMBTRACK, 1000, L"-1000"}, {SB_LINEDOWN, 0, L"-1050"}, {SB_PAGEUP, 0, L"-800"},
                           {SB_TOP, 0, L"0"}, {SB_LINEUP, 0, L"0"}, {SB_BOTTOM, 0, L"-2500"}, {SB_PAGEDOWN, 0, L"-2500"},
                           {SB_THUMBPOSITION, 50, L"-50"}}) {
    Scroll(setup, IDC_VOLUME, WM_VSCROLL, step.request, step.thumb);
    const std::string what = "volume bar request " + std::to_string(step.request);
    ExpectSetting(L"Volume", step.volume, what);
    // The bar's position is the negated volume.
    Report(GetScrollPos(GetDlgItem(setup, IDC_VOLUME), SB_CTL) == -_wtoi(step.volume), what + ": the bar follows");
  }
}

void CheckSensitivity(HWND setup) {
  // The thumb dragged right: every step is written at once, not only on release.
  for (int position = 5; position <= 12; ++position) {
    Scroll(setup, IDC_MOUSES, WM_HSCROLL, SB_THUMBTRACK, position);
    const std::wstring value = std::to_wstring(position);
    ExpectSetting(L"MouseSens", value, "dragging the sensitivity thumb");
    ExpectText(GetDlgItem(setup, IDC_MOUSES_TEXT), value, "dragging the sensitivity thumb: txtMouseS");
  }
  struct Step {
    int request;
    int thumb;
    const wchar_t* value;
  };
  // Line right goes 12 to 13; end-scroll changes nothing; thumb 25 is clamped to 20; left goes to
  // 2; line left stays at 2.
  for (const Step& step : {Step{SB_LINERIGHT, 0, L"13"}, {SB_ENDSCROLL, 0, L"13"}, {SB_THUMBTRACK, 25, L"20"},
                           {SB_LEFT, 0, L"2"}, {SB_LINELEFT, 0, L"2"}}) {
    Scroll(setup, IDC_MOUSES, WM_HSCROLL, step.request, step.thumb);
    ExpectSetting(L"MouseSens", step.value, "sensitivity request " + std::to_string(step.request));
  }
  Type(setup, IDC_MOUSES_TEXT, L"9");
  // Gives a write time to land, so that "nothing changed" is meaningful.
  Sleep(200);
  ExpectSetting(L"MouseSens", L"2", "typing into txtMouseS changes nothing");
}

void CheckAbout(HWND setup, const Process& process) {
  // Posted, because About opens a modal box that AnswerMessageBox has to close.
  PostClick(setup, IDC_ABOUT);
  AnswerMessageBox(process, {setup}, Wide(lumivane::kAboutTitle), L"Lumivane", "About");
}

// The support page opens after the notice; whether a browser exists here does not matter, the
// control box must carry on either way.
void CheckOnlineHelp(HWND setup, const Process& process) {
  PostClick(setup, IDC_ONLINEHELP);
  AnswerMessageBox(process, {setup}, Wide(lumivane::kHelpTitle), Wide(lumivane::kHelpMessage), "Online Help");
  // The box is disabled while the notice is up; enabled again means its handler has returned.
  Report(WaitFor([&] { return IsWindowEnabled(setup) != FALSE; }, 10000), "Online Help: the control box carries on");
}

// Declared ahead because CheckDriveChange, defined first, uses it.
bool OpenFolder(HWND picker, const std::wstring& name);

std::vector<std::wstring> ComboItems(HWND combo) {
  std::vector<std::wstring> items;
  const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    // Items of 255 characters or more are kept as empty strings rather than being read into the
    // 256-character buffer.
    if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 255) SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

// A drive that cannot be opened is refused and the drive list goes back to the folder's drive.
void CheckDriveError(HWND setup, HWND picker, const Process& process) {
  if (unreadable_drive.empty()) return;
  const HWND drives = GetDlgItem(picker, IDC_DRIVE);
  const auto items = ComboItems(drives);
  const auto found = std::find(items.begin(), items.end(), unreadable_drive);
  Report(found != items.end(), "the drive list has " + Narrow(unreadable_drive) + ": " + Joined(items));
  if (found == items.end()) return;
  const std::wstring folder = WindowText(GetDlgItem(picker, IDC_DIRNAME));
  SendMessageW(drives, CB_SETCURSEL, found - items.begin(), 0);
  // Posted, because the refused drive opens a message box inside the handler.
  PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDC_DRIVE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(drives));
  AnswerMessageBox(process, {setup, picker}, Wide(lumivane::kDriveErrorTitle), Wide(lumivane::kDriveError),
                   "choosing " + Narrow(unreadable_drive));
  // After the refusal the drive box shows C: again, and the folder line is unchanged.
  ExpectText(drives, L"C:", "after the drive error: the drive list");
  ExpectText(GetDlgItem(picker, IDC_DIRNAME), folder, "after the drive error: lblDirName");
}

// Another drive opens at its root; back on C: the way to the scratch folder is by the folder list.
void CheckDriveChange(HWND picker) {
  const HWND drives = GetDlgItem(picker, IDC_DRIVE);
  // Z: has to exist on the test machine. Choosing a drive opens its root, so the folder line reads
  // "Z:\" and then "C:\".
  for (const std::wstring drive : {L"Z:", L"C:"}) {
    const auto items = ComboItems(drives);
    const auto found = std::find(items.begin(), items.end(), drive);
    Report(found != items.end(), "the drive list has " + Narrow(drive));
    if (found == items.end()) return;
    SendMessageW(drives, CB_SETCURSEL, found - items.begin(), 0);
    Notify(picker, IDC_DRIVE, CBN_SELCHANGE);
    ExpectText(GetDlgItem(picker, IDC_DIRNAME), drive + L"\\", "choosing " + Narrow(drive) + ": lblDirName");
  }
  // The scratch folder is reached again by its name in the root's folder list.
  Report(OpenFolder(picker, kScratch.filename().wstring()), "the root of C: lists the scratch folder");
  ExpectText(GetDlgItem(picker, IDC_DIRNAME), kScratch.wstring(), "back in the scratch folder: lblDirName");
}

HWND OpenPicker(HWND setup, const std::string& step) {
  // Posted, because ShowModal's loop returns only when the picker hides or closes.
  PostClick(setup, IDC_SELECTLOGO);
  const HWND picker = WaitForDialog(Wide(lumivane::kGetLogoTitle), 10000);
  Report(picker != nullptr, step + ": the picker opens");
  if (picker) {
    Report(GetWindow(picker, GW_OWNER) == setup, step + ": the control box owns it");
    // The disabled control box is the sign that the picker's modal loop is running.
    Report(WaitFor([&] { return !IsWindowEnabled(setup); }, 2000), step + ": the control box waits disabled");
  }
  return picker;
}

// Matches on the trimmed label, selects the line, then sends the double-click notification that
// selecting alone does not raise.
bool OpenFolder(HWND picker, const std::wstring& name) {
  const HWND list = GetDlgItem(picker, IDC_DIRECTORY);
  const auto items = ListItems(list);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (Trimmed(items[i]) != name) continue;
    SendMessageW(list, LB_SETCURSEL, i, 0);
    Notify(picker, IDC_DIRECTORY, LBN_DBLCLK);
    return true;
  }
  return false;
}

void ExpectPickerClosed(HWND picker, HWND setup, const std::string& step) {
  Report(WaitFor([&] { return !IsWindow(picker); }), step + ": the picker closes");
  Report(WaitFor([&] { return IsWindowEnabled(setup) != FALSE; }), step + ": the control box is enabled again");
}

void CheckPicker(HWND setup, const Process& process) {
  const std::wstring pics = kScratch.wstring() + L"\\PICS";
  HWND picker = OpenPicker(setup, "first pick");
  if (!picker) return;
  ExpectText(GetDlgItem(picker, IDC_DIRNAME), kScratch.wstring(), "the picker opens in the working folder: lblDirName");
  // One file type, shown as the combo's text.
  Report(SendDlgItemMessageW(picker, IDC_FILETYPE, CB_GETCOUNT, 0, 0) == 1, "the file type list has one entry");
  ExpectText(GetDlgItem(picker, IDC_FILETYPE), Wide(lumivane::kBmpFileType), "the file type list");
  ExpectText(GetDlgItem(picker, IDC_DRIVE), L"C:", "the drive list");
  CheckDriveError(setup, picker, process);
  CheckDriveChange(picker);

  Report(OpenFolder(picker, L"PICS"), "the folder list shows PICS");
  ExpectText(GetDlgItem(picker, IDC_DIRNAME), pics, "after opening PICS: lblDirName");
  const auto files = ListItems(GetDlgItem(picker, IDC_FILES));
  // The expected list is exact and in order, so NOTES.TXT must be absent and both bitmaps present
  // whatever their case.
  Report(files == std::vector<std::wstring>{L"LOGO.BMP", L"small.bmp"},
         "only bitmaps are listed, whatever their letter case: " + Joined(files));
  const auto folders = ListItems(GetDlgItem(picker, IDC_DIRECTORY));
  Report(!folders.empty() && Trimmed(folders.back()) == L"Sub", "the folder list ends in PICS's subfolder: " + Joined(folders));

  PostClick(picker, IDOK);
  // OK with no file name opens a message box, the picker stays open and nothing is written.
  AnswerMessageBox(process, {setup, picker}, L"Lumivane", Wide(lumivane::kNoFileSelected), "OK with no file");
  Report(IsWindowVisible(picker) != FALSE, "OK with no file: the picker stays open");
  ExpectSetting(L"LogoName", L"Default", "OK with no file");

  SendDlgItemMessageW(picker, IDC_FILES, LB_SETCURSEL, 0, 0);
  Notify(picker, IDC_FILES, LBN_SELCHANGE);
  ExpectText(GetDlgItem(picker, IDC_FILENAME), L"LOGO.BMP", "clicking LOGO.BMP: the file name box");
  Handshake(L"picker", Wide(lumivane::kGetLogoTitle));
  // With a file chosen, OK destroys the picker; IsWindow then fails on its handle.
  PostClick(picker, IDOK);
  ExpectPickerClosed(picker, setup, "OK on LOGO.BMP");
  ExpectSetting(L"LogoName", pics + L"\\LOGO.BMP", "OK on LOGO.BMP");
  ExpectText(GetDlgItem(setup, IDC_LOGONAME), pics + L"\\LOGO.BMP", "OK on LOGO.BMP: txtLogoName");

  // After OK the picker loads afresh: back in the working folder, with no name.
  picker = OpenPicker(setup, "second pick");
  if (!picker) return;
  ExpectText(GetDlgItem(picker, IDC_DIRNAME), kScratch.wstring(), "second pick: lblDirName");
  ExpectText(GetDlgItem(picker, IDC_FILENAME), L"", "second pick: the file name box");
  // A typed full path is stored as typed, even on another drive.
  Type(picker, IDC_FILENAME, L"D:\\typed.bmp");
  PostClick(picker, IDOK);
  ExpectPickerClosed(picker, setup, "OK on a typed name");
  ExpectSetting(L"LogoName", L"D:\\typed.bmp", "OK on a typed name");

  Click(setup, IDC_DEFAULT);
  ExpectSetting(L"LogoName", L"Default", "Reset to default");
  ExpectText(GetDlgItem(setup, IDC_LOGONAME), L"Default", "Reset to default: txtLogoName");

  picker = OpenPicker(setup, "third pick");
  if (!picker) return;
  OpenFolder(picker, L"PICS");
  SendDlgItemMessageW(picker, IDC_FILES, LB_SETCURSEL, 1, 0);
  // Posted, because the double-click closes the picker and ends its modal loop inside the program.
  PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDC_FILES, LBN_DBLCLK),
               reinterpret_cast<LPARAM>(GetDlgItem(picker, IDC_FILES)));
  ExpectPickerClosed(picker, setup, "double-clicking small.bmp");
  ExpectSetting(L"LogoName", pics + L"\\small.bmp", "double-clicking small.bmp");

  picker = OpenPicker(setup, "fourth pick");
  if (!picker) return;
  OpenFolder(picker, L"PICS");
  Type(picker, IDC_FILENAME, L"half typed");
  // Cancel hides the picker without destroying it, so its handle stays valid.
  PostClick(picker, IDCANCEL);
  Report(WaitFor([&] { return IsWindow(picker) && !IsWindowVisible(picker); }), "Cancel hides the picker");
  Report(WaitFor([&] { return IsWindowEnabled(setup) != FALSE; }), "Cancel: the control box is enabled again");
  ExpectSetting(L"LogoName", pics + L"\\small.bmp", "Cancel writes nothing");

  // Shown again after Cancel, the picker is as the user left it.
  const HWND again = OpenPicker(setup, "fifth pick");
  if (!again) return;
  // The same handle proves the hidden window was reused rather than rebuilt.
  Report(again == picker, "fifth pick: the same picker comes back");
  ExpectText(GetDlgItem(again, IDC_DIRNAME), pics, "fifth pick: lblDirName");
  ExpectText(GetDlgItem(again, IDC_FILENAME), L"half typed", "fifth pick: the file name box");
  PostClick(again, IDCANCEL);
  Report(WaitFor([&] { return IsWindowEnabled(setup) != FALSE; }), "Cancel again: the control box is enabled again");
}

void CheckClosing(HWND setup, const Process& process) {
  // The picker is left hidden by Cancel: it must not keep the program alive.
  PostClick(setup, IDOK);
  const bool ended = WaitForSingleObject(process.info.hProcess, 10000) == WAIT_OBJECT_0;
  Report(ended, "OK closes the control box and the program ends");
  DWORD code = 0;
  GetExitCodeProcess(process.info.hProcess, &code);
  Report(ended && code == 0, "the program's exit code is 0 (is " + std::to_string(code) + ")");
  // 120 seconds comes from the last cut-off state: duration 2 with the typed unit Min.
  ExpectSetting(L"DisableSoundIn", L"120", "OK works the cut-off out once more");
}

// Closing by the close box leaves the stored cut-off alone; only "OK" works it out again.
void CheckCloseBox(const std::vector<std::wstring>& program) {
  Process process;
  if (!Launch(program, process)) {
    Report(false, "starting the program a second time");
    return;
  }
  // The title and the web address separated by four spaces, exactly as the caption must read.
  const std::wstring caption = Wide(std::string(lumivane::kSetupTitle) + "    " + lumivane::kWebAddress);
  const HWND setup = WaitForDialog(caption, 30000);
  Report(setup != nullptr, "second opening: the control box opens");
  if (setup) {
    const wchar_t marker[] = L"999";
    // The marker is written directly while the box is open. sizeof covers the four wide
    // characters, terminator included.
    RegSetKeyValueW(HKEY_CURRENT_USER, kStartupKey, L"DisableSoundIn", REG_SZ, marker, sizeof marker);
    PostMessageW(setup, WM_CLOSE, 0, 0);
    Report(WaitForSingleObject(process.info.hProcess, 10000) == WAIT_OBJECT_0, "the close box ends the program");
    ExpectSetting(L"DisableSoundIn", marker, "the close box works nothing out");
  }
  // A program still running is ended with code 3 so it is never left behind.
  if (WaitForSingleObject(process.info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.info.hProcess, 3);
  CloseHandle(process.info.hThread);
  CloseHandle(process.info.hProcess);
}

}  // namespace

// The two options may appear anywhere and take the next argument. Everything else, in order, is
// the program and its arguments, including an option given last without a value.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> program;
  for (int i = 1; i < argc; ++i) {
    if (std::wstring(argv[i]) == L"--handshake" && i + 1 < argc) {
      handshake = argv[++i];
    } else if (std::wstring(argv[i]) == L"--unreadable-drive" && i + 1 < argc) {
      unreadable_drive = argv[++i];
    } else {
      program.emplace_back(argv[i]);
    }
  }
  if (program.empty()) {
    std::fprintf(stderr, "usage: lumivane_dialog_driver [--handshake <path>] [--unreadable-drive <X:>] <program> [arguments...]\n");
    return 2;
  }
  // A fresh scratch folder and no stored settings, so the program starts as on a first run.
  MakeScratchFolder();
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Lumivane");

  Process process;
  if (!Launch(program, process)) {
    Report(false, "starting " + Narrow(program.front()));
  } else {
    const std::wstring caption = Wide(std::string(lumivane::kSetupTitle) + "    " + lumivane::kWebAddress);
    const HWND setup = WaitForDialog(caption, 30000);
    Report(setup != nullptr, "the control box opens with its caption");
    if (setup) {
      Handshake(L"setup", caption);
      CheckOpening(setup);
      CheckToolTip(setup);
      CheckCheckBoxes(setup);
      CheckCutOff(setup);
      CheckFontSize(setup, process);
      CheckFontSizeKeys(setup, process);
      CheckMessageText(setup);
      CheckVolume(setup);
      CheckSensitivity(setup);
      CheckAbout(setup, process);
      CheckOnlineHelp(setup, process);
      CheckPicker(setup, process);
      CheckClosing(setup, process);
    }
    // The first process has to be gone before CheckCloseBox starts a second one.
    if (WaitForSingleObject(process.info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.info.hProcess, 3);
    CloseHandle(process.info.hThread);
    CloseHandle(process.info.hProcess);
    CheckCloseBox(program);
  }
  std::error_code ignored;
  fs::remove_all(kScratch, ignored);
  std::printf("%d passed, %d failed\n", passed, failed);
  // 0 when every check passed and 1 otherwise; a usage error returned 2 earlier.
  return failed == 0 ? 0 : 1;
}

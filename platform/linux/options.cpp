/*
 * Turns the Linux command line into one LinuxOptions value. Dash options are read first; each one
 * names a mode, sets a flag or takes a value. All other words are gathered into a Windows-style
 * switch text, which goes through ParseCommandLine afterwards. Any conflict or malformed value
 * returns a kError options value at once. Finally, a root or plain show that has a valid
 * XSCREENSAVER_WINDOW id becomes an embedded one.
 */
#include "platform/linux/options.h"

#include <cctype>

#include "app/command_line.h"

namespace lumivane {
namespace {

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Both "-root" (what XScreenSaver writes) and "--root" are accepted.
std::string LongName(const std::string& arg) {
  // rfind at position 0 is a prefix test; callers pass only words that start with '-' and have at
  // least two characters, so substr(1) stays in range.
  if (arg.rfind("--", 0) == 0) return arg.substr(2);
  return arg.substr(1);
}

LinuxOptions Error(std::string what) {
  LinuxOptions o;
  o.mode = LinuxMode::kError;
  o.error = std::move(what);
  return o;
}

}  // namespace

std::optional<std::uint64_t> ParseWindowId(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  int base = 10;
  std::size_t i = 0;
  // The prefix counts only when a digit follows it: "0x" alone stays decimal and fails on the 'x'.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    i = 2;
  }
  std::uint64_t value = 0;
  for (; i < t.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(t[i])));
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return std::nullopt;
    value = value * base + digit;
    // The value is checked after each digit, so before a multiply it is at most 32 bits and cannot
    // overflow 64 bits; "0x100000000" is refused.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  // Zero is refused, so "0" and "0x0" both give nothing.
  if (value == 0) return std::nullopt;
  return value;
}

LinuxOptions ParseLinuxOptions(const std::vector<std::string>& args, const char* xscreensaver_window) {
  LinuxOptions o;
  std::string switch_text;  // the Windows-style part, e.g. "/p 1234"
  bool mode_chosen = false;
  // choose accepts the same mode twice but refuses a different second one: "--root --root" passes,
  // while "--root --window" fails.
  auto choose = [&](LinuxMode m) {
    if (mode_chosen && o.mode != m) return false;
    o.mode = m;
    mode_chosen = true;
    return true;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Words without a leading dash, and a lone "-", are joined with single blanks; for example,
    // "/p" and "1234" give "/p 1234".
    if (arg.size() < 2 || arg[0] != '-') {
      switch_text += (switch_text.empty() ? "" : " ") + arg;
      continue;
    }
    std::string name = LongName(arg);
    std::optional<std::string> value;
    // An "=value" in the same word wins over the next argument, so "--assets=DIR" leaves args[i+1]
    // to be read as its own word.
    if (const auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    auto take_value = [&]() -> std::optional<std::string> {
      if (value) return value;
      // Advancing i here means the consumed word is not read again as an option or a switch.
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    // Help returns at once and ignores any later arguments, even bad ones.
    if (name == "help" || name == "h") {
      o.mode = LinuxMode::kHelp;
      return o;
    } else if (name == "root") {
      if (!choose(LinuxMode::kRoot)) return Error("--root cannot be combined with another mode");
    } else if (name == "window") {
      if (!choose(LinuxMode::kWindowed)) return Error("--window cannot be combined with another mode");
    } else if (name == "window-id") {
      const auto text = take_value();
      // The id is checked before the mode, so a missing or bad id is reported even when the mode
      // would also conflict.
      const auto id = text ? ParseWindowId(*text) : std::nullopt;
      if (!id) return Error("--window-id needs an X window id (decimal or 0x hex)");
      if (!choose(LinuxMode::kEmbedded)) return Error("--window-id cannot be combined with another mode");
      o.window_id = *id;
    } else if (name == "stats") {
      o.stats = true;
    } else if (name == "assets") {
      const auto dir = take_value();
      if (!dir || dir->empty()) return Error("--assets needs a folder");
      o.assets = *dir;
    } else {
      return Error("unknown option " + arg);
    }
  }

  if (!switch_text.empty()) {
    // Only --root, --window and --window-id set mode_chosen, so --stats and --assets may still go
    // with a switch.
    if (mode_chosen) return Error("a /s, /p, /c or /a switch cannot be combined with another mode");
    const CommandLine cl = ParseCommandLine(NormaliseCommandLine(switch_text));
    switch (cl.mode) {
      case RunMode::kShow: o.mode = LinuxMode::kShow; break;
      case RunMode::kSettings: o.mode = LinuxMode::kSettings; break;
      case RunMode::kPassword: o.mode = LinuxMode::kPassword; break;
      case RunMode::kPreview: {
        // X tools print window ids in hex, which the numeric-tail rule would misread
        // ("0x1e00003" ends in "1e00003", a number in exponent form).
        std::string rest = NormaliseCommandLine(switch_text).substr(2);
        // The first two characters of the normalised text are dropped and one leading ':' removed,
        // so the id is read by ParseWindowId, which accepts hex; cl.preview_parent is used only
        // when that fails.
        if (!rest.empty() && rest[0] == ':') rest.erase(0, 1);
        const auto id = ParseWindowId(rest);
        if (!id && cl.preview_parent <= 0) return Error("/p needs the id of the window to draw into");
        o.mode = LinuxMode::kPreview;
        o.window_id = id ? *id : static_cast<std::uint64_t>(cl.preview_parent);
        break;
      }
      // Any other run mode becomes kNothing, which ends the program quietly.
      default: o.mode = LinuxMode::kNothing; break;
    }
    mode_chosen = true;
  }

  // Under XScreenSaver the window to draw into comes in the environment, with "--root" or with no
  // switch at all.
  if ((o.mode == LinuxMode::kRoot || o.mode == LinuxMode::kShow) && xscreensaver_window) {
    if (const auto id = ParseWindowId(xscreensaver_window)) {
      o.mode = LinuxMode::kEmbedded;
      o.window_id = *id;
    }
  }
  return o;
}

std::string UsageText() {
  return "usage: lumivane [option]\n"
         "  (nothing), /s          the show, full screen on every display; a key or a click ends it\n"
         "  --window               the show in an ordinary 800 x 600 window\n"
         "  --root                 the show in the root window (or XSCREENSAVER_WINDOW)\n"
         "  --window-id ID         the show in the X window ID; input is left to its owner\n"
         "  /p ID                  a silent preview in the X window ID\n"
         "  /c                     settings\n"
         "  --assets DIR           pictures and sounds from DIR\n"
         "  --stats                frame figures on stderr when the show ends\n";
}

}  // namespace lumivane

// libFuzzer target for the command-line rules: every byte string is a command line as the
// screen-saver machinery could pass it.
//   lumivane_command_line_fuzz -runs=1000000 <corpus-dir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "app/command_line.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "command_line_fuzz: %s\n", what);
    std::abort();
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivane;
  // Real command lines are short; the tail search is quadratic in the length.
  if (size > 1024) return 0;
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::string normalised = NormaliseCommandLine(raw);
  Check(NormaliseCommandLine(normalised) == normalised, "normalising twice changes the text");
  Check(normalised.size() <= raw.size(), "normalising made the text longer");
  if (!normalised.empty()) Check(!IsBlank(normalised.front()) && !IsBlank(normalised.back()), "blanks left");
  for (char c : normalised) Check(!(c >= 'A' && c <= 'Z'), "upper case left");

  const CommandLine line = ParseCommandLine(normalised);
  Check(line.switch_text == normalised.substr(0, 2), "switch is not the first two characters");
  const RunMode expected = line.switch_text.empty() || line.switch_text == "/s" ? RunMode::kShow
                           : line.switch_text == "/p"                          ? RunMode::kPreview
                           : line.switch_text == "/c"                          ? RunMode::kSettings
                           : line.switch_text == "/a"                          ? RunMode::kPassword
                                                                               : RunMode::kNone;
  Check(line.mode == expected, "mode does not follow the switch");
  Check(line.preview_parent >= std::numeric_limits<std::int32_t>::min() &&
            line.preview_parent <= std::numeric_limits<std::int32_t>::max(),
        "window number beyond 32 bits");
  // Whatever comes first, a blank and a window number at the end name that window.
  Check(PreviewParentFromTail(normalised + " 1234") == 1234, "a trailing window number is missed");
  Check(PreviewParentFromTail(raw + "\t-77 ") == -77, "a trailing negative number is missed");

  const bool end = ShouldEndAtOnce(line.switch_text, size % 2 == 0, size % 3 == 0);
  if (end) Check(line.mode == RunMode::kShow, "a mode other than the show ended at once");
  return 0;
}

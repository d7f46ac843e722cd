/*
 * Turns the raw command line into a run mode and a preview window number: the text is trimmed and
 * lower-cased, its first two characters are looked up as the switch, and the whole text is scanned
 * for a numeric tail.
 */
#include "app/command_line.h"

#include <array>
#include <limits>

#include "settings/numbers.h"

namespace lumivane {
namespace {

struct SwitchMode {
  const char* switch_text;
  RunMode mode;
};

// The empty entry makes a blank command line run the show; a switch matching no entry leaves the
// mode at kNone.
constexpr std::array<SwitchMode, 5> kSwitches{{
    {"", RunMode::kShow},
    {"/s", RunMode::kShow},
    {"/p", RunMode::kPreview},
    {"/c", RunMode::kSettings},
    {"/a", RunMode::kPassword},
}};

bool IsCommandLineBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string NormaliseCommandLine(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsCommandLineBlank(text[first])) ++first;
  while (last > first && IsCommandLineBlank(text[last - 1])) --last;
  std::string out = text.substr(first, last - first);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::int64_t PreviewParentFromTail(const std::string& text) {
  // Starts are tried left to right and the first tail that parses wins, so it is the longest: in
  // "/p 12 34" earlier tails such as "12 34" do not parse and " 34" gives 34.
  for (std::size_t start = 0; start < text.size(); ++start) {
    const auto number = WholeNumber(std::string_view(text).substr(start));
    if (!number) continue;
    // A window number too large for a handle cannot name a real window: no parent rather than a
    // neighbouring shorter tail that would name a wrong one.
    const auto value = InRange(RoundHalfEven(*number), std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
    return value.value_or(0);
  }
  return 0;
}

CommandLine ParseCommandLine(const std::string& normalised) {
  CommandLine line;
  line.switch_text = normalised.substr(0, 2);
  for (const SwitchMode& s : kSwitches) {
    if (line.switch_text == s.switch_text) line.mode = s.mode;
  }
  line.preview_parent = PreviewParentFromTail(normalised);
  return line;
}

bool ShouldEndAtOnce(const std::string& switch_text, bool display_properties_open, bool previous_instance) {
  const bool guarded = switch_text == "/s" || switch_text.empty();
  return guarded && !display_properties_open && previous_instance;
}

}  // namespace lumivane

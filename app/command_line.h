// Reading the screen-saver command line: the run mode, its switch and the preview pane's window.
#pragma once

#include <cstdint>
#include <string>

namespace lumivane {

enum class RunMode { kShow, kPreview, kSettings, kPassword, kNone };

struct CommandLine {
  RunMode mode = RunMode::kNone;
  std::string switch_text;  // the first two characters of the normalised command line
  // The preview pane's window number (the longest numeric tail), 0 when there is none or when
  // it does not fit a signed 32-bit number. Filled for every mode; only preview uses it.
  std::int64_t preview_parent = 0;
};

// Leading and trailing spaces and tabs removed, ASCII letters lower-cased.
std::string NormaliseCommandLine(const std::string& text);

// Expects a normalised command line.
CommandLine ParseCommandLine(const std::string& normalised);

// The longest tail of the text that is a number (blanks around it allowed), rounded to a whole
// number with halves to even; 0 when no tail is a number or the number does not fit 32 bits.
std::int64_t PreviewParentFromTail(const std::string& text);

// The single-instance rule: a show started while another instance runs ends at once, unless the
// "Display Properties" dialog is open. Only the show switches are guarded: "/s" and the empty
// command line, which runs the same show.
bool ShouldEndAtOnce(const std::string& switch_text, bool display_properties_open, bool previous_instance);

}  // namespace lumivane

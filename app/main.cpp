/*
 * Reads the host's command line once, may end early, then makes at most one Run* call chosen by
 * the mode.
 */
#include "app/main.h"

#include "app/command_line.h"

namespace lumivane {

void Main(AppHost& host) {
  const CommandLine line = ParseCommandLine(NormaliseCommandLine(host.CommandLine()));
  // Checking the mode first means the host's window and instance queries are made only for a show.
  if (line.mode == RunMode::kShow &&
      ShouldEndAtOnce(line.switch_text, host.DisplayPropertiesOpen(), host.PreviousInstance())) {
    return;
  }
  switch (line.mode) {
    case RunMode::kShow: host.RunShow(); break;
    case RunMode::kPreview: host.RunPreview(line.preview_parent); break;
    case RunMode::kSettings: host.RunSettings(); break;
    case RunMode::kPassword: host.RunPassword(); break;
    case RunMode::kNone: break;
  }
}

}  // namespace lumivane

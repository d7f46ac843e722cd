// The program's entry point, written against the platform it runs on.
#pragma once

#include <cstdint>
#include <string>

namespace lumivane {

// What the entry point needs from the platform. Each Run* starts its mode and returns; the
// program then lives on the events of the windows the mode opened.
class AppHost {
 public:
  virtual ~AppHost() = default;
  // The command line without the program's path.
  virtual std::string CommandLine() = 0;
  // A top-level window titled exactly "Display Properties" exists.
  virtual bool DisplayPropertiesOpen() = 0;
  // Another instance of this program is already running.
  virtual bool PreviousInstance() = 0;
  virtual void RunShow() = 0;
  // `parent` is the preview pane's window handle as a number, 0 for none.
  virtual void RunPreview(std::int64_t parent) = 0;
  virtual void RunSettings() = 0;
  virtual void RunPassword() = 0;
};

// Reads the command line once, applies the single-instance rule and starts the chosen mode.
// An unknown switch, or a show stopped by the rule, starts nothing.
void Main(AppHost& host);

}  // namespace lumivane

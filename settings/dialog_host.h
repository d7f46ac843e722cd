// What the settings dialogs' view-models ask of the window that shows them.
#pragma once

#include <string>

namespace lumivane {

enum class MessageIcon { kNone, kInformation, kExclamation };

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // A modal message box with an OK button.
  virtual void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) = 0;
};

}  // namespace lumivane

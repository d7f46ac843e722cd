// The control box as a GTK 3 window over the Setup view-model, with the logo picker it opens.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings/get_logo.h"
#include "settings/setup.h"
#include "settings/store.h"

namespace lumivane {

class GtkLogoPicker;

// Opens the control box on `store` and returns once it is closed: 0, or 1 when GTK cannot open a
// display. Initialises GTK itself when the caller has not.
int RunControlBox(SettingsStore& store);

// The message boxes both dialogs show: modal over `parent`, an OK button, "Lumivane" as the title
// when none is given.
void ShowGtkMessage(GtkWindow* parent, const std::string& text, const std::string& title, MessageIcon icon);

// Signal handlers connected to widgets, blocked together while a view copies its model's values
// into the widgets (so the copy is not taken for a user's edit).
class SignalSet {
 public:
  void Connect(gpointer instance, const char* signal, GCallback callback, gpointer data);
  void Block();
  void Unblock();

 private:
  std::vector<std::pair<GObject*, gulong>> handlers_;
};

class GtkControlBox : public SetupHost {
 public:
  // `files` serves the logo picker; both must outlive the box.
  GtkControlBox(SettingsStore& store, LogoFileSystem& files);
  ~GtkControlBox() override;
  GtkControlBox(const GtkControlBox&) = delete;
  GtkControlBox& operator=(const GtkControlBox&) = delete;

  // Fills the controls from the store and shows the window.
  void Open();
  // Runs the main loop until the box is closed.
  void RunUntilClosed();
  bool Closed() const { return closed_; }

  GtkWindow* Window() const { return GTK_WINDOW(window_); }
  // A control by its name ("chkClock", "txtFontSize", "hsbMouseS", "cmdOK", …); null if unknown.
  GtkWidget* Control(const std::string& name) const;
  // The picker once "Select Logo" has been pressed (null before); hidden when the box closes.
  GtkLogoPicker* Picker() const { return picker_.get(); }
  Setup& Model() { return model_; }

  // SetupHost
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
  void OpenAddress(const std::string& address) override;
  void ShowLogoPicker() override;
  void CloseSetup() override;

  // Copies every model value into its control with the handlers blocked.
  void Refresh();

 private:
  void Build();
  GtkWidget* BuildVolume();
  GtkWidget* BuildClock();
  GtkWidget* BuildMouse();
  GtkWidget* BuildFlags();
  GtkWidget* BuildMessage();
  GtkWidget* BuildSound();
  GtkWidget* BuildButtons();
  GtkWidget* Add(const std::string& name, GtkWidget* widget);
  void Close();

  static void OnCheckToggled(GtkToggleButton* button, gpointer self);
  static void OnEntryChanged(GtkEditable* editable, gpointer self);
  static void OnScaleChanged(GtkRange* range, gpointer self);
  static void OnTimeChanged(GtkComboBox* combo, gpointer self);
  static void OnButtonClicked(GtkButton* button, gpointer self);
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);

  SettingsStore& store_;
  LogoFileSystem& files_;
  Setup model_;
  GtkWidget* window_ = nullptr;
  std::map<std::string, GtkWidget*> controls_;
  SignalSet signals_;
  std::unique_ptr<GtkLogoPicker> picker_;
  GMainLoop* loop_ = nullptr;
  bool closed_ = false;
};

}  // namespace lumivane

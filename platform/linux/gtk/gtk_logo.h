// The logo picker as a GTK 3 window over the GetLogo view-model.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "platform/linux/gtk/gtk_setup.h"
#include "settings/get_logo.h"
#include "settings/store.h"

namespace lumivane {

// The rows of the folder list for `path` (a POSIX folder): each folder from "/" down to `path`
// (`open`), then `subfolders` one level deeper. The root's name is "/".
struct FolderRow {
  std::string name;
  std::string path;  // the folder the row opens
  int depth;         // 0 for "/"
  bool open;
  bool operator==(const FolderRow&) const = default;
};
std::vector<FolderRow> FolderRows(const std::string& path, const std::vector<std::string>& subfolders);

class GtkLogoPicker : public GetLogoHost {
 public:
  GtkLogoPicker(SettingsStore& store, LogoFileSystem& files, GtkWindow* owner);
  ~GtkLogoPicker() override;
  GtkLogoPicker(const GtkLogoPicker&) = delete;
  GtkLogoPicker& operator=(const GtkLogoPicker&) = delete;

  // Loads the picker if it is not loaded, shows it modally and returns once it is hidden or closed.
  void ShowModal();
  bool Visible() const { return window_ && gtk_widget_get_visible(window_); }
  // Ends a running ShowModal as Cancel would (the owner is closing).
  void Dismiss();

  GtkWindow* Window() const { return GTK_WINDOW(window_); }
  // "drvDrive", "dirDirectory", "lblDirName", "filFiles", "txtFileName", "cboFileType", "cmdOK",
  // "cmdCancel"; null if unknown.
  GtkWidget* Control(const std::string& name) const;
  GetLogo& Model() { return model_; }

  // GetLogoHost
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
  void HideLogoPicker() override;
  void CloseLogoPicker() override;

  void Refresh();

 private:
  void Build();
  GtkWidget* Add(const std::string& name, GtkWidget* widget);
  GtkWidget* MakeList(const std::string& name, int columns);
  void FillFolders();
  void FillFiles();
  void FillCombo(const char* name, const std::vector<std::string>& items, const std::string& active);
  void EndModal();

  static void OnDriveChanged(GtkComboBox* combo, gpointer self);
  static void OnFolderActivated(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn* column, gpointer self);
  static void OnFileSelected(GtkTreeSelection* selection, gpointer self);
  static void OnFileActivated(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn* column, gpointer self);
  static void OnFileNameChanged(GtkEditable* editable, gpointer self);
  static void OnFileTypeChanged(GtkComboBox* combo, gpointer self);
  static void OnOk(GtkButton* button, gpointer self);
  static void OnCancel(GtkButton* button, gpointer self);
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer self);

  GetLogo model_;
  GtkWindow* owner_;
  GtkWidget* window_ = nullptr;
  std::map<std::string, GtkWidget*> controls_;
  SignalSet signals_;
  std::vector<FolderRow> folder_rows_;
  std::vector<std::string> shown_drives_;
  std::vector<std::string> shown_files_;
  GMainLoop* loop_ = nullptr;
};

}  // namespace lumivane

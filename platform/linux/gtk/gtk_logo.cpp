/*
 * Builds a modal GTK dialog for picking a logo file and keeps it in step with model_, which holds
 * the picker's state and gets this object back as its view. Build creates the widgets once and
 * records each under a name in controls_. Each widget signal handler passes the user's action to
 * model_ and then calls Refresh, which rewrites the widgets from the model with the signals_
 * handlers blocked. ShowModal loads the model and runs a nested main loop until EndModal quits it.
 */
#include "platform/linux/gtk/gtk_logo.h"

#include <algorithm>
#include <string_view>

#include "settings/get_logo.h"

namespace lumivane {
namespace {

// Columns of the folder tree store, with kFolderColumns as their count. The name sits in column 0,
// so MakeList's text renderer, bound to column 0, serves both lists.
enum FolderColumn { kFolderName, kFolderPath, kFolderIcon, kFolderColumns };

GtkWidget* Label(const char* text) {
  GtkWidget* label = gtk_label_new_with_mnemonic(text);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  return label;
}

GtkWidget* Scrolled(GtkWidget* child, int width, int height) {
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  gtk_widget_set_size_request(scrolled, width, height);
  gtk_widget_set_vexpand(scrolled, TRUE);
  gtk_container_add(GTK_CONTAINER(scrolled), child);
  return scrolled;
}

// Gives the row's index within its own level, or -1 for an empty path; for the flat file list this
// is the row number.
int RowIndex(GtkTreePath* path) {
  const int depth = gtk_tree_path_get_depth(path);
  return depth > 0 ? gtk_tree_path_get_indices(path)[depth - 1] : -1;
}

}  // namespace

// Makes one open row per path component, each one level deeper, then closed rows for the
// subfolders one level below the last. For "/usr/share" with subfolder "icons" the rows are: / at
// 0, usr (/usr) at 1, share (/usr/share) at 2, icons (/usr/share/icons) at 3. Empty components are
// skipped, so "//usr/" gives the same rows as "/usr".
std::vector<FolderRow> FolderRows(const std::string& path, const std::vector<std::string>& subfolders) {
  // The root row is always present and open, so FillFolders always has a row to put the cursor on.
  std::vector<FolderRow> rows{{"/", "/", 0, true}};
  std::string current;
  int depth = 0;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      const std::string name = path.substr(start, end - start);
      current += "/" + name;
      rows.push_back({name, current, ++depth, true});
    }
    start = end + 1;
  }
  for (const std::string& name : subfolders) rows.push_back({name, current + "/" + name, depth + 1, false});
  return rows;
}

// model_ gets this object as its view; the window is built here but is shown only by ShowModal.
GtkLogoPicker::GtkLogoPicker(SettingsStore& store, LogoFileSystem& files, GtkWindow* owner)
    : model_(store, files, *this), owner_(owner) {
  Build();
}

// Quits a running loop before the window is destroyed, then drops the loop.
GtkLogoPicker::~GtkLogoPicker() {
  EndModal();
  if (window_) gtk_widget_destroy(window_);
  if (loop_) g_main_loop_unref(loop_);
}

// Names the widget and records it for Control; a repeated name replaces the earlier entry.
GtkWidget* GtkLogoPicker::Add(const std::string& name, GtkWidget* widget) {
  gtk_widget_set_name(widget, name.c_str());
  controls_[name] = widget;
  return widget;
}

GtkWidget* GtkLogoPicker::Control(const std::string& name) const {
  const auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

// Creates a headerless view with one column; with kFolderColumns, an icon renderer reading
// kFolderIcon comes before the text. The caller sets the model.
GtkWidget* GtkLogoPicker::MakeList(const std::string& name, int columns) {
  GtkWidget* view = Add(name, gtk_tree_view_new());
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
  gtk_tree_view_set_enable_search(GTK_TREE_VIEW(view), TRUE);
  GtkTreeViewColumn* column = gtk_tree_view_column_new();
  if (columns == kFolderColumns) {
    GtkCellRenderer* icon = gtk_cell_renderer_pixbuf_new();
    gtk_tree_view_column_pack_start(column, icon, FALSE);
    gtk_tree_view_column_add_attribute(column, icon, "icon-name", kFolderIcon);
  }
  GtkCellRenderer* text = gtk_cell_renderer_text_new();
  gtk_tree_view_column_pack_start(column, text, TRUE);
  gtk_tree_view_column_add_attribute(column, text, "text", 0);
  gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
  return view;
}

void GtkLogoPicker::Build() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), kGetLogoTitle);
  gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
  gtk_window_set_transient_for(GTK_WINDOW(window_), owner_);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(window_), TRUE);
  gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  // These two use g_signal_connect rather than signals_, so Refresh's blocking does not affect
  // them.
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);

  GtkWidget* name = Add("txtFileName", gtk_entry_new());
  // With OK made the default below, pressing Enter in the name box clicks OK.
  gtk_entry_set_activates_default(GTK_ENTRY(name), TRUE);
  signals_.Connect(name, "changed", G_CALLBACK(OnFileNameChanged), this);

  GtkWidget* files = MakeList("filFiles", 1);
  gtk_tree_view_set_model(GTK_TREE_VIEW(files), GTK_TREE_MODEL(gtk_list_store_new(1, G_TYPE_STRING)));
  // The view holds its own reference to the store, so dropping the creation reference leaves the
  // view owning it.
  g_object_unref(gtk_tree_view_get_model(GTK_TREE_VIEW(files)));
  // Single clicks arrive through the selection's changed signal; double clicks and Enter arrive
  // through the view's row-activated signal.
  signals_.Connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(files)), "changed", G_CALLBACK(OnFileSelected), this);
  signals_.Connect(files, "row-activated", G_CALLBACK(OnFileActivated), this);

  GtkWidget* folders = MakeList("dirDirectory", kFolderColumns);
  GtkTreeStore* tree = gtk_tree_store_new(kFolderColumns, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
  gtk_tree_view_set_model(GTK_TREE_VIEW(folders), GTK_TREE_MODEL(tree));
  g_object_unref(tree);
  // No expanders are shown because FillFolders expands every row, so the whole chain is always
  // visible.
  gtk_tree_view_set_show_expanders(GTK_TREE_VIEW(folders), FALSE);
  gtk_tree_view_set_level_indentation(GTK_TREE_VIEW(folders), 10);
  signals_.Connect(folders, "row-activated", G_CALLBACK(OnFolderActivated), this);

  GtkWidget* dir_name = Add("lblDirName", gtk_label_new(""));
  gtk_label_set_xalign(GTK_LABEL(dir_name), 0.0f);
  // A long path loses its beginning, keeping the innermost folders visible within 24 characters.
  gtk_label_set_ellipsize(GTK_LABEL(dir_name), PANGO_ELLIPSIZE_START);
  gtk_label_set_width_chars(GTK_LABEL(dir_name), 24);
  gtk_label_set_max_width_chars(GTK_LABEL(dir_name), 24);

  GtkWidget* type = Add("cboFileType", gtk_combo_box_text_new());
  signals_.Connect(type, "changed", G_CALLBACK(OnFileTypeChanged), this);
  GtkWidget* drive = Add("drvDrive", gtk_combo_box_text_new());
  signals_.Connect(drive, "changed", G_CALLBACK(OnDriveChanged), this);

  GtkWidget* ok = Add("cmdOK", gtk_button_new_with_mnemonic("_OK"));
  gtk_widget_set_can_default(ok, TRUE);
  signals_.Connect(ok, "clicked", G_CALLBACK(OnOk), this);
  GtkWidget* cancel = Add("cmdCancel", gtk_button_new_with_mnemonic("_Cancel"));
  signals_.Connect(cancel, "clicked", G_CALLBACK(OnCancel), this);

  GtkWidget* file_label = Label("File _Name:");
  gtk_label_set_mnemonic_widget(GTK_LABEL(file_label), name);
  GtkWidget* dir_label = Label("_Directories:");
  gtk_label_set_mnemonic_widget(GTK_LABEL(dir_label), folders);
  GtkWidget* type_label = Label("File _Type:");
  gtk_label_set_mnemonic_widget(GTK_LABEL(type_label), type);
  GtkWidget* drive_label = Label("Dri_ve:");
  gtk_label_set_mnemonic_widget(GTK_LABEL(drive_label), drive);

  GtkWidget* grid = gtk_grid_new();
  gtk_container_set_border_width(GTK_CONTAINER(grid), 10);
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_grid_attach(GTK_GRID(grid), file_label, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), name, 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), Scrolled(files, 200, 180), 0, 2, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), type_label, 0, 3, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), type, 0, 4, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), dir_label, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), dir_name, 1, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), Scrolled(folders, 220, 180), 1, 2, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), drive_label, 1, 3, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), drive, 1, 4, 1, 1);
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_widget_set_size_request(ok, 90, -1);
  gtk_box_pack_start(GTK_BOX(buttons), ok, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(buttons), cancel, FALSE, FALSE, 0);
  gtk_grid_attach(GTK_GRID(grid), buttons, 2, 1, 1, 2);
  gtk_container_add(GTK_CONTAINER(window_), grid);
  // Only the grid's contents are shown; the window stays hidden until ShowModal presents it.
  gtk_widget_show_all(grid);
  gtk_window_set_default(GTK_WINDOW(window_), ok);
}

// Returns at once when the loop is already running, so no second loop nests. Otherwise it reloads
// the model, refreshes the widgets and blocks in a loop that is created once and reused.
void GtkLogoPicker::ShowModal() {
  if (loop_ && g_main_loop_is_running(loop_)) return;
  model_.Load();
  Refresh();
  // Not the file list: a list taking the focus selects its first row, which would be a click.
  gtk_widget_grab_focus(Control("txtFileName"));
  gtk_window_present(GTK_WINDOW(window_));
  if (!loop_) loop_ = g_main_loop_new(nullptr, FALSE);
  // The window may already be hidden again by a handler run while it appeared.
  if (gtk_widget_get_visible(window_)) g_main_loop_run(loop_);
}

// Does nothing when no loop runs, so both Dismiss and the destructor can call it.
void GtkLogoPicker::EndModal() {
  if (loop_ && g_main_loop_is_running(loop_)) g_main_loop_quit(loop_);
}

// Hides first, so ShowModal returns with the window already hidden.
void GtkLogoPicker::Dismiss() {
  if (window_) gtk_widget_hide(window_);
  EndModal();
}

void GtkLogoPicker::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  ShowGtkMessage(GTK_WINDOW(window_), text, title, icon);
}

void GtkLogoPicker::HideLogoPicker() { Dismiss(); }

void GtkLogoPicker::CloseLogoPicker() { Dismiss(); }

// Only the drive combo keeps a copy of what it shows and is refilled only when its list changes;
// the file-type combo is refilled on every call. The active entry is the position of active in
// items, or -1 (none) when it is absent, and is set only when it differs.
void GtkLogoPicker::FillCombo(const char* name, const std::vector<std::string>& items, const std::string& active) {
  GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(Control(name));
  std::vector<std::string>* shown = std::string_view(name) == "drvDrive" ? &shown_drives_ : nullptr;
  if (!shown || *shown != items) {
    gtk_combo_box_text_remove_all(combo);
    for (const std::string& item : items) gtk_combo_box_text_append_text(combo, item.c_str());
    if (shown) *shown = items;
  }
  const auto it = std::find(items.begin(), items.end(), active);
  const int index = it == items.end() ? -1 : static_cast<int>(it - items.begin());
  if (gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) != index) gtk_combo_box_set_active(GTK_COMBO_BOX(combo), index);
}

// Rebuilds only when the rows differ from those last shown. parents holds the last row appended at
// each depth: resizing to a row's depth keeps its ancestors and drops earlier siblings, so for
// depths 0, 1, 2, 3, 3 both depth-3 rows go under the depth-2 row. current ends as the last open
// row, which receives the cursor.
void GtkLogoPicker::FillFolders() {
  std::vector<FolderRow> rows = FolderRows(model_.DirectoryPath(), model_.Subfolders());
  if (rows == folder_rows_) return;
  folder_rows_ = std::move(rows);
  GtkTreeView* view = GTK_TREE_VIEW(Control("dirDirectory"));
  GtkTreeStore* store = GTK_TREE_STORE(gtk_tree_view_get_model(view));
  gtk_tree_store_clear(store);
  std::vector<GtkTreeIter> parents;
  GtkTreeIter current{};
  for (const FolderRow& row : folder_rows_) {
    parents.resize(static_cast<std::size_t>(row.depth));
    GtkTreeIter iter;
    gtk_tree_store_append(store, &iter, parents.empty() ? nullptr : &parents.back());
    gtk_tree_store_set(store, &iter, kFolderName, row.name.c_str(), kFolderPath, row.path.c_str(), kFolderIcon,
                       row.open ? "folder-open" : "folder", -1);
    parents.push_back(iter);
    if (row.open) current = iter;
  }
  gtk_tree_view_expand_all(view);
  GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(store), &current);
  gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
  gtk_tree_view_scroll_to_cell(view, path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
}

// The list is refilled only when the names change, but the selection is reapplied every time; a
// negative SelectedFile clears it.
void GtkLogoPicker::FillFiles() {
  GtkTreeView* view = GTK_TREE_VIEW(Control("filFiles"));
  if (model_.Files() != shown_files_) {
    shown_files_ = model_.Files();
    GtkListStore* store = GTK_LIST_STORE(gtk_tree_view_get_model(view));
    gtk_list_store_clear(store);
    for (const std::string& name : shown_files_) gtk_list_store_insert_with_values(store, nullptr, -1, 0, name.c_str(), -1);
  }
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  if (model_.SelectedFile() < 0) {
    gtk_tree_selection_unselect_all(selection);
    return;
  }
  GtkTreePath* path = gtk_tree_path_new_from_indices(model_.SelectedFile(), -1);
  gtk_tree_selection_select_path(selection, path);
  gtk_tree_path_free(path);
}

void GtkLogoPicker::Refresh() {
  // Blocking keeps these programmatic widget changes from reaching the signals_ handlers, which
  // would otherwise call model_ and Refresh again.
  signals_.Block();
  FillCombo("drvDrive", model_.Drives(), model_.Drive());
  FillFolders();
  gtk_label_set_text(GTK_LABEL(Control("lblDirName")), model_.DirNameLabel().c_str());
  gtk_widget_set_tooltip_text(Control("lblDirName"), model_.DirNameLabel().c_str());
  FillFiles();
  GtkEntry* name = GTK_ENTRY(Control("txtFileName"));
  // Left alone when it already matches, so text the user is typing is not rewritten.
  if (model_.FileNameText() != gtk_entry_get_text(name)) gtk_entry_set_text(name, model_.FileNameText().c_str());
  const auto& types = model_.FileTypes();
  // A negative type index passes an empty name, which selects nothing unless some type's name is
  // empty.
  FillCombo("cboFileType", types,
            model_.FileTypeIndex() >= 0 ? types[static_cast<std::size_t>(model_.FileTypeIndex())] : std::string());
  signals_.Unblock();
}

void GtkLogoPicker::OnDriveChanged(GtkComboBox* combo, gpointer self) {
  auto* picker = static_cast<GtkLogoPicker*>(self);
  // The text is null when no drive is active; the widgets are then only refreshed.
  if (gchar* drive = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(combo))) {
    picker->model_.SetDrive(drive);
    g_free(drive);
  }
  picker->Refresh();
}

void GtkLogoPicker::OnFolderActivated(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn*, gpointer self) {
  auto* picker = static_cast<GtkLogoPicker*>(self);
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  GtkTreeIter iter;
  if (gtk_tree_model_get_iter(model, &iter, path)) {
    gchar* folder = nullptr;
    // The full path comes from the hidden kFolderPath column, not from the displayed name.
    gtk_tree_model_get(model, &iter, kFolderPath, &folder, -1);
    if (folder) picker->model_.SetDirectoryPath(folder);
    g_free(folder);
  }
  picker->Refresh();
}

void GtkLogoPicker::OnFileSelected(GtkTreeSelection* selection, gpointer self) {
  auto* picker = static_cast<GtkLogoPicker*>(self);
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  // When nothing is selected the model is not told; the widgets are only refreshed.
  if (gtk_tree_selection_get_selected(selection, &model, &iter)) {
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    picker->model_.ClickFile(RowIndex(path));
    gtk_tree_path_free(path);
  }
  picker->Refresh();
}

void GtkLogoPicker::OnFileActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer self) {
  auto* picker = static_cast<GtkLogoPicker*>(self);
  picker->model_.DoubleClickFile(RowIndex(path));
  picker->Refresh();
}

void GtkLogoPicker::OnFileNameChanged(GtkEditable* editable, gpointer self) {
  auto* picker = static_cast<GtkLogoPicker*>(self);
  picker->model_.SetFileNameText(gtk_entry_get_text(GTK_ENTRY(editable)));
  picker->Refresh();
}

void GtkLogoPicker::OnFileTypeChanged(GtkComboBox* combo, gpointer self) {
  auto* picker = static_cast<GtkLogoPicker*>(self);
  picker->model_.ChooseFileType(gtk_combo_box_get_active(combo));
  picker->Refresh();
}

void GtkLogoPicker::OnOk(GtkButton*, gpointer self) {
  auto* picker = static_cast<GtkLogoPicker*>(self);
  picker->model_.OkClicked();
  picker->Refresh();
}

void GtkLogoPicker::OnCancel(GtkButton*, gpointer self) {
  auto* picker = static_cast<GtkLogoPicker*>(self);
  picker->model_.CancelClicked();
  picker->Refresh();
}

// Returning TRUE stops GTK from destroying the window, so closing is left to the model's cancel
// handling.
gboolean GtkLogoPicker::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkLogoPicker*>(self)->model_.CancelClicked();
  return TRUE;
}

gboolean GtkLogoPicker::OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  // Only Escape is handled, as Cancel; other keys return FALSE and reach the widgets as usual.
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  static_cast<GtkLogoPicker*>(self)->model_.CancelClicked();
  return TRUE;
}

}  // namespace lumivane

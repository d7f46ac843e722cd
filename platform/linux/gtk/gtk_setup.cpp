/*
 * Builds the control box window from three tables of check boxes, text boxes and buttons, each row
 * keyed by the widget name that Add also stores on the widget. Every handler looks its table row
 * up by that name, writes the new value into the Setup model and then calls Refresh. Refresh
 * copies every model value back into the widgets with the SignalSet blocked, so the copy does not
 * run the handlers again. Open fills and shows the window, and RunUntilClosed then runs a main
 * loop that Close quits. The logo picker is made on the first ShowLogoPicker and then kept for
 * later uses.
 */
#include "platform/linux/gtk/gtk_setup.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/linux/gtk/gtk_logo.h"
#include "platform/linux/gtk/linux_logo_fs.h"
#include "settings/schema.h"

namespace lumivane {
namespace {

// One model check box: `name` is the widget name Add sets, and OnCheckToggled matches it against
// gtk_widget_get_name, so each name must be unique within the table.
struct CheckControl {
  SetupCheck check;
  const char* name;
  const char* caption;
};
// Build creates these in table order and connects "toggled" on each; Refresh walks the same table.
constexpr std::array<CheckControl, 9> kCheckControls{{
    {SetupCheck::kPowerSave, "chkPowerSave", "Disable any Power Saving settings"},
    {SetupCheck::kEveryMonitor, "chkEveryMonitor", kEveryMonitorCaption},
    {SetupCheck::kClock, "chkClock", "Show Clock"},
    {SetupCheck::kFlagsWavy, "chkFlagsWavy", "Show Flags"},
    {SetupCheck::kFlagsLogo, "chkFlagsLogo", "Show Logo"},
    {SetupCheck::kMessage, "chkMessage", "On"},
    {SetupCheck::kSoundShoot, "chkSoundShoot", "Shoot"},
    {SetupCheck::kSoundExplode, "chkSoundExplode", "Explode"},
    {SetupCheck::kSoundDis, "chkSoundDis", "Disable Sound after"},
}};

// A text box read through `get` and written through `set`; `width_chars` is the entry's width in
// characters.
struct TextControl {
  const char* name;
  const std::string& (Setup::*get)() const;
  void (Setup::*set)(const std::string&);  // null: the box only shows the value
  int width_chars;
};
// Only txtLogoName has no setter, so Build makes it read-only and unfocusable and OnEntryChanged
// changes nothing for it.
constexpr std::array<TextControl, 5> kTextControls{{
    {"txtFontSize", &Setup::FontSizeText, &Setup::SetFontSizeText, 4},
    {"txtMouseS", &Setup::MouseSensText, &Setup::SetMouseSensText, 4},
    {"txtMessage", &Setup::MessageText, &Setup::SetMessageText, 24},
    {"txtSoundDis", &Setup::SoundDisText, &Setup::SetSoundDisText, 5},
    {"txtLogoName", &Setup::LogoNameText, nullptr, 24},
}};

// A button whose `click` member of the model OnButtonClicked calls.
struct ButtonControl {
  const char* name;
  const char* caption;  // with a mnemonic where the key is underlined
  void (Setup::*click)();
};
constexpr std::array<ButtonControl, 5> kButtonControls{{
    {"cmdSelectLogo", "Select Logo  (.bmp only)", &Setup::SelectLogoClicked},
    {"cmdDefault", "Reset to default", &Setup::DefaultClicked},
    {"cmdHelp", "_Online Help", &Setup::HelpClicked},
    {"cmdAbout", "_About", &Setup::AboutClicked},
    {"cmdOK", "_OK", &Setup::OkClicked},
}};

// A linear scan with strcmp; null when no row has the name, which the handlers take as nothing to
// set, though they still refresh.
template <typename T, std::size_t N>
const T* FindByName(const std::array<T, N>& table, const char* name) {
  for (const T& item : table) {
    if (std::strcmp(item.name, name) == 0) return &item;
  }
  return nullptr;
}

// The child's 8-pixel border is set before it goes into the frame; 0.06 puts the caption near the
// left edge, 0.5 centres it.
GtkWidget* Frame(const char* caption, GtkWidget* child, float caption_align = 0.06f) {
  GtkWidget* frame = gtk_frame_new(caption);
  gtk_frame_set_label_align(GTK_FRAME(frame), caption_align, 0.5f);
  gtk_container_set_border_width(GTK_CONTAINER(child), 8);
  gtk_container_add(GTK_CONTAINER(frame), child);
  return frame;
}

// The spacing most groups share; Build widens both spacings on the outer grid.
GtkWidget* Grid() {
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
  return grid;
}

GtkWidget* Label(const char* text, float xalign = 0.0f) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), xalign);
  return label;
}

// Writes only when the entry shows something else, so the Refresh that follows each keystroke
// leaves the entry's own text as typed.
void SetEntryText(GtkWidget* entry, const std::string& text) {
  if (text != gtk_entry_get_text(GTK_ENTRY(entry))) gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
}

// kNone, and any value this switch does not list, falls to GTK_MESSAGE_OTHER, which shows no icon.
GtkMessageType MessageType(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation:
      return GTK_MESSAGE_INFO;
    case MessageIcon::kExclamation:
      return GTK_MESSAGE_WARNING;
    case MessageIcon::kNone:
      break;
  }
  return GTK_MESSAGE_OTHER;
}

}  // namespace

// gtk_dialog_run blocks in its own loop until OK or close, then the box is destroyed; an empty
// title falls back to kApplication.
void ShowGtkMessage(GtkWindow* parent, const std::string& text, const std::string& title, MessageIcon icon) {
  GtkWidget* box = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          MessageType(icon), GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.empty() ? kApplication : title.c_str());
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

// Keeps the object with the handler id so Block and Unblock can reach every handler later.
void SignalSet::Connect(gpointer instance, const char* signal, GCallback callback, gpointer data) {
  handlers_.emplace_back(G_OBJECT(instance), g_signal_connect(instance, signal, callback, data));
}

// GLib counts blocks per handler, so each Block needs one Unblock; Refresh pairs them.
void SignalSet::Block() {
  for (auto& [object, id] : handlers_) g_signal_handler_block(object, id);
}

void SignalSet::Unblock() {
  for (auto& [object, id] : handlers_) g_signal_handler_unblock(object, id);
}

// model_ gets *this as its host; Build runs here, so Control finds every widget as soon as the box
// exists.
GtkControlBox::GtkControlBox(SettingsStore& store, LogoFileSystem& files)
    : store_(store), files_(files), model_(store, *this) {
  Build();
}

// The picker goes first, while the box window it was created over still exists.
GtkControlBox::~GtkControlBox() {
  picker_.reset();
  if (window_) gtk_widget_destroy(window_);
  if (loop_) g_main_loop_unref(loop_);
}

// The widget name is what the handlers read back to find their table row; a second Add under a
// name replaces the map entry.
GtkWidget* GtkControlBox::Add(const std::string& name, GtkWidget* widget) {
  gtk_widget_set_name(widget, name.c_str());
  controls_[name] = widget;
  return widget;
}

GtkWidget* GtkControlBox::Control(const std::string& name) const {
  const auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

// Every control is created from the tables before layout, because the Build helpers fetch them by
// name.
void GtkControlBox::Build() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), SetupCaption().c_str());
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  // Connected outside signals_, so the Block in Refresh never stops the window from closing.
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);

  for (const CheckControl& c : kCheckControls) {
    Add(c.name, gtk_check_button_new_with_label(c.caption));
    signals_.Connect(Control(c.name), "toggled", G_CALLBACK(OnCheckToggled), this);
  }
  gtk_widget_set_tooltip_text(Control("chkPowerSave"), kPowerSaveToolTip);
  for (const TextControl& t : kTextControls) {
    GtkWidget* entry = Add(t.name, gtk_entry_new());
    gtk_entry_set_width_chars(GTK_ENTRY(entry), t.width_chars);
    // Only text with a setter gets a "changed" handler.
    if (t.set) {
      signals_.Connect(entry, "changed", G_CALLBACK(OnEntryChanged), this);
    } else {
      gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
      gtk_widget_set_can_focus(entry, FALSE);
    }
  }
  for (const ButtonControl& b : kButtonControls) {
    Add(b.name, gtk_button_new_with_mnemonic(b.caption));
    signals_.Connect(Control(b.name), "clicked", G_CALLBACK(OnButtonClicked), this);
  }

  GtkWidget* grid = Grid();
  gtk_container_set_border_width(GTK_CONTAINER(grid), 10);
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 10);
  // Three columns: Volume on the left over rows 1–3, Clock, Mouse and Message in the middle, Flags
  // and Sound on the right, the buttons across row 4.
  gtk_grid_attach(GTK_GRID(grid), Control("chkPowerSave"), 0, 0, 2, 1);
  gtk_grid_attach(GTK_GRID(grid), Control("chkEveryMonitor"), 2, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), BuildVolume(), 0, 1, 1, 3);
  gtk_grid_attach(GTK_GRID(grid), BuildClock(), 1, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), BuildMouse(), 1, 2, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), BuildMessage(), 1, 3, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), BuildFlags(), 2, 1, 1, 2);
  gtk_grid_attach(GTK_GRID(grid), BuildSound(), 2, 3, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), BuildButtons(), 0, 4, 3, 1);
  gtk_container_add(GTK_CONTAINER(window_), grid);
  // Only the contents are shown here; Open shows the window itself.
  gtk_widget_show_all(grid);
  gtk_widget_grab_focus(Control("cmdOK"));
}

GtkWidget* GtkControlBox::BuildVolume() {
  // The last argument is the page size; a scale needs 0 for its top value to be reachable.
  GtkAdjustment* range = gtk_adjustment_new(Setup::kVolumeStart, Setup::kVolumeBottom, Setup::kVolumeTop,
                                            Setup::kVolumeSmallStep, Setup::kVolumeLargeStep, 0);
  GtkWidget* scale = Add("vsbVolume", gtk_scale_new(GTK_ORIENTATION_VERTICAL, range));
  // The loud end (the largest value) is at the top.
  gtk_range_set_inverted(GTK_RANGE(scale), TRUE);
  // Whole values only; OnScaleChanged rounds as well.
  gtk_range_set_round_digits(GTK_RANGE(scale), 0);
  gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
  gtk_widget_set_vexpand(scale, TRUE);
  // At least 150 pixels tall, so the scale has room between its labels.
  gtk_widget_set_size_request(scale, -1, 150);
  signals_.Connect(scale, "value-changed", G_CALLBACK(OnScaleChanged), this);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_box_pack_start(GTK_BOX(box), Label("Loud", 0.5f), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), scale, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), Label("Quiet", 0.5f), FALSE, FALSE, 0);
  // Wide enough for the frame's caption to sit clear of its corners.
  gtk_widget_set_size_request(box, 64, -1);
  return Frame("Volume", box, 0.5f);
}

GtkWidget* GtkControlBox::BuildClock() {
  GtkWidget* grid = Grid();
  gtk_grid_attach(GTK_GRID(grid), Control("chkClock"), 0, 0, 2, 1);
  gtk_grid_attach(GTK_GRID(grid), Label("Font Size:"), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), Control("txtFontSize"), 1, 1, 1, 1);
  return Frame("Clock", grid);
}

GtkWidget* GtkControlBox::BuildMouse() {
  GtkAdjustment* range = gtk_adjustment_new(Setup::kMouseSensStart, Setup::kMouseSensMin, Setup::kMouseSensMax,
                                            Setup::kMouseSensSmallStep, Setup::kMouseSensLargeStep, 0);
  GtkWidget* scale = Add("hsbMouseS", gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, range));
  gtk_range_set_round_digits(GTK_RANGE(scale), 0);
  gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
  gtk_widget_set_hexpand(scale, TRUE);
  signals_.Connect(scale, "value-changed", G_CALLBACK(OnScaleChanged), this);

  GtkWidget* grid = Grid();
  gtk_grid_attach(GTK_GRID(grid), Label("Light Touch"), 0, 0, 1, 1);
  // Expanding and right-aligned, so the two captions sit at either end above the scale.
  GtkWidget* heavy = Label("HeavyTouch", 1.0f);
  gtk_widget_set_hexpand(heavy, TRUE);
  gtk_grid_attach(GTK_GRID(grid), heavy, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), scale, 0, 1, 2, 1);
  GtkWidget* value = Control("txtMouseS");
  gtk_widget_set_halign(value, GTK_ALIGN_CENTER);
  gtk_grid_attach(GTK_GRID(grid), value, 0, 2, 2, 1);
  return Frame("Mouse Sensitivity", grid);
}

GtkWidget* GtkControlBox::BuildFlags() {
  GtkWidget* grid = Grid();
  gtk_grid_attach(GTK_GRID(grid), Control("chkFlagsWavy"), 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), Control("chkFlagsLogo"), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), Control("cmdSelectLogo"), 0, 2, 1, 1);
  gtk_widget_set_hexpand(Control("txtLogoName"), TRUE);
  gtk_grid_attach(GTK_GRID(grid), Control("txtLogoName"), 0, 3, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), Control("cmdDefault"), 0, 4, 1, 1);
  return Frame("Flags", grid);
}

GtkWidget* GtkControlBox::BuildMessage() {
  GtkWidget* grid = Grid();
  gtk_grid_attach(GTK_GRID(grid), Control("chkMessage"), 0, 0, 1, 1);
  gtk_widget_set_hexpand(Control("txtMessage"), TRUE);
  gtk_grid_attach(GTK_GRID(grid), Control("txtMessage"), 0, 1, 1, 1);
  return Frame("Message", grid);
}

GtkWidget* GtkControlBox::BuildSound() {
  // A combo with an entry: a unit is picked from the list or text is typed.
  GtkWidget* time = Add("cboTime", gtk_combo_box_text_new_with_entry());
  // The list order gives the indexes that TimeIndex and ChooseTime use.
  for (const char* unit : Setup::kTimeUnits) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(time), unit);
  gtk_entry_set_width_chars(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(time))), 5);
  signals_.Connect(time, "changed", G_CALLBACK(OnTimeChanged), this);

  GtkWidget* grid = Grid();
  gtk_grid_attach(GTK_GRID(grid), Control("chkSoundShoot"), 0, 0, 2, 1);
  gtk_grid_attach(GTK_GRID(grid), Control("chkSoundExplode"), 0, 1, 2, 1);
  gtk_grid_attach(GTK_GRID(grid), Control("chkSoundDis"), 0, 2, 2, 1);
  gtk_grid_attach(GTK_GRID(grid), Control("txtSoundDis"), 0, 3, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), time, 1, 3, 1, 1);
  return Frame("Sound", grid);
}

GtkWidget* GtkControlBox::BuildButtons() {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_pack_start(GTK_BOX(box), Control("cmdHelp"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), Control("cmdAbout"), FALSE, FALSE, 0);
  gtk_widget_set_size_request(Control("cmdOK"), 90, -1);
  // Packed from the end, so OK sits at the right while Help and About stay at the left.
  gtk_box_pack_end(GTK_BOX(box), Control("cmdOK"), FALSE, FALSE, 0);
  return box;
}

// The model opens first, so Refresh copies its loaded values before the window appears.
void GtkControlBox::Open() {
  model_.Open();
  Refresh();
  gtk_widget_show(window_);
}

// Close quits the loop only while it runs, so a box closed before this call would otherwise wait
// forever; the loop is made once and freed in the destructor.
void GtkControlBox::RunUntilClosed() {
  if (closed_) return;
  if (!loop_) loop_ = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop_);
}

// Blocking keeps the writes below from reaching the handlers, which would write each value back
// into the model and refresh again.
void GtkControlBox::Refresh() {
  signals_.Block();
  for (const CheckControl& c : kCheckControls) {
    // A check value other than 1 shows as unchecked.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Control(c.name)), model_.Check(c.check) == 1);
  }
  for (const TextControl& t : kTextControls) SetEntryText(Control(t.name), (model_.*t.get)());
  // Compares the rounded position: a scale at 4.6 with a model value of 5 is left where it is.
  const auto set_scale = [](GtkWidget* scale, int value) {
    if (std::lround(gtk_range_get_value(GTK_RANGE(scale))) != value) gtk_range_set_value(GTK_RANGE(scale), value);
  };
  set_scale(Control("hsbMouseS"), model_.MouseSens());
  set_scale(Control("vsbVolume"), model_.Volume());

  GtkComboBox* time = GTK_COMBO_BOX(Control("cboTime"));
  GtkWidget* time_entry = gtk_bin_get_child(GTK_BIN(time));
  const int index = model_.TimeIndex();
  const std::string& text = model_.TimeText();
  // Example: an index of 1 with text equal to kTimeUnits[1] selects that list entry; a typed "7x"
  // goes into the entry as it stands.
  if (text != gtk_entry_get_text(GTK_ENTRY(time_entry))) {
    // A chosen entry shows as chosen; a typed text leaves the list without a choice.
    if (index >= 0 && text == Setup::kTimeUnits[index]) {
      gtk_combo_box_set_active(time, index);
    } else {
      gtk_entry_set_text(GTK_ENTRY(time_entry), text.c_str());
    }
  }
  signals_.Unblock();
}

// The refresh afterwards shows what the model made of the change, not the raw click.
void GtkControlBox::OnCheckToggled(GtkToggleButton* button, gpointer self) {
  auto* box = static_cast<GtkControlBox*>(self);
  if (const CheckControl* c = FindByName(kCheckControls, gtk_widget_get_name(GTK_WIDGET(button)))) {
    box->model_.SetCheck(c->check, gtk_toggle_button_get_active(button) ? 1 : 0);
  }
  box->Refresh();
}

// With no row or no setter the model is left alone, but the refresh still runs.
void GtkControlBox::OnEntryChanged(GtkEditable* editable, gpointer self) {
  auto* box = static_cast<GtkControlBox*>(self);
  const TextControl* t = FindByName(kTextControls, gtk_widget_get_name(GTK_WIDGET(editable)));
  if (t && t->set) (box->model_.*(t->set))(gtk_entry_get_text(GTK_ENTRY(editable)));
  box->Refresh();
}

// Only two scales are connected, so any scale that is not hsbMouseS is the volume.
void GtkControlBox::OnScaleChanged(GtkRange* range, gpointer self) {
  auto* box = static_cast<GtkControlBox*>(self);
  // lround turns 3.5 into 4 and 3.4 into 3.
  const int value = static_cast<int>(std::lround(gtk_range_get_value(range)));
  if (GTK_WIDGET(range) == box->Control("hsbMouseS")) {
    box->model_.SetMouseSens(value);
  } else {
    box->model_.SetVolume(value);
  }
  box->Refresh();
}

void GtkControlBox::OnTimeChanged(GtkComboBox* combo, gpointer self) {
  auto* box = static_cast<GtkControlBox*>(self);
  // The active index is -1 while text is being typed, so the typed text goes to the model instead.
  if (const int index = gtk_combo_box_get_active(combo); index >= 0) {
    box->model_.ChooseTime(index);
  } else {
    box->model_.SetTimeText(gtk_entry_get_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo)))));
  }
  box->Refresh();
}

// A click can close the box (through CloseSetup), and ShowLogoPicker returns only once the picker
// is hidden.
void GtkControlBox::OnButtonClicked(GtkButton* button, gpointer self) {
  auto* box = static_cast<GtkControlBox*>(self);
  if (const ButtonControl* b = FindByName(kButtonControls, gtk_widget_get_name(GTK_WIDGET(button)))) {
    (box->model_.*(b->click))();
  }
  // After Close the window is hidden, so there is nothing left to refresh.
  if (!box->closed_) box->Refresh();
}

gboolean GtkControlBox::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  // Every change is stored already; the window manager's close button only closes.
  static_cast<GtkControlBox*>(self)->Close();
  // TRUE stops the default handler, which would destroy the window; the window stays until the
  // destructor.
  return TRUE;
}

void GtkControlBox::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  ShowGtkMessage(GTK_WINDOW(window_), text, title, icon);
}

// Failure is only reported on stderr; the error, when set, is freed either way.
void GtkControlBox::OpenAddress(const std::string& address) {
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(GTK_WINDOW(window_), address.c_str(), GDK_CURRENT_TIME, &error)) {
    // Nothing on screen says so; a note on the terminal helps whoever started the program.
    std::fprintf(stderr, "lumivane: cannot open %s: %s\n", address.c_str(), error ? error->message : "?");
  }
  if (error) g_error_free(error);
}

void GtkControlBox::ShowLogoPicker() {
  // Made once over the box window and then reused by every later press.
  if (!picker_) picker_ = std::make_unique<GtkLogoPicker>(store_, files_, GTK_WINDOW(window_));
  picker_->ShowModal();
}

void GtkControlBox::CloseSetup() { Close(); }

// closed_ makes a second Close do nothing and makes a later RunUntilClosed return at once.
void GtkControlBox::Close() {
  if (closed_) return;
  closed_ = true;
  // A picker hidden by Cancel goes with the box, so nothing is left running unseen.
  if (picker_) picker_->Dismiss();
  gtk_widget_hide(window_);
  // Quitting a loop that is not running would be lost, hence the check; RunUntilClosed covers the
  // other order.
  if (loop_ && g_main_loop_is_running(loop_)) g_main_loop_quit(loop_);
}

// A display that cannot be opened returns 1 before anything is built.
int RunControlBox(SettingsStore& store) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "lumivane: cannot open the display for the control box\n");
    return 1;
  }
  // A missing home folder becomes "", which StartFolder turns into "/".
  const char* home = g_get_home_dir();
  LinuxLogoFileSystem files(home ? home : "");
  // Declared after `files`, so the box is destroyed first, as the box requires.
  GtkControlBox box(store, files);
  box.Open();
  box.RunUntilClosed();
  return 0;
}

}  // namespace lumivane

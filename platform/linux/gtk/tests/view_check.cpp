// The control box and the logo picker driven through GTK on an X display, with the settings file
// checked after each step. Run by e2e.sh under its own Xvfb.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/linux/gtk/gtk_logo.h"
#include "platform/linux/gtk/gtk_setup.h"
#include "platform/linux/gtk/linux_logo_fs.h"
#include "settings/ini_store.h"
#include "settings/schema.h"
#include "settings/setup.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

// One message box as the answering timer saw it; the type stands for its icon.
struct SeenMessage {
  std::string text;
  std::string title;
  GtkMessageType type;
};

// For each visible message dialog among the top-level windows, it records text, title and type,
// then answers OK so the code waiting on that dialog can go on. Returning CONTINUE keeps it
// polling until its source is removed.
gboolean AnswerMessages(gpointer data) {
  auto* seen = static_cast<std::vector<SeenMessage>*>(data);
  // The list is a fresh GList and is freed below; the windows in it are not referenced, so only
  // the list is freed.
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    if (!GTK_IS_MESSAGE_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
    gchar* text = nullptr;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    // text comes back as a new copy, or null, and is freed after use.
    g_object_get(w->data, "text", &text, "message-type", &type, nullptr);
    seen->push_back({text ? text : "", gtk_window_get_title(GTK_WINDOW(w->data)), type});
    g_free(text);
    gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_OK);
  }
  g_list_free(windows);
  return G_SOURCE_CONTINUE;
}

// Runs `action`, answering (and recording) every message box it shows.
std::vector<SeenMessage> AnsweringMessages(const std::function<void()>& action) {
  std::vector<SeenMessage> seen;
  // The timer fires only while some main loop runs, so it answers boxes shown by loops nested
  // inside action. It is removed before return, so it never touches seen after seen is gone.
  const guint source = g_timeout_add(20, AnswerMessages, &seen);
  action();
  g_source_remove(source);
  return seen;
}

void SetText(GtkWidget* entry, const std::string& text) { gtk_entry_set_text(GTK_ENTRY(entry), text.c_str()); }
std::string TextOf(GtkWidget* entry) { return gtk_entry_get_text(GTK_ENTRY(entry)); }
bool Active(GtkWidget* check) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)); }

// Keeps each address the box asks to open, so the help button can be tested without starting a
// browser.
class RecordingControlBox : public GtkControlBox {
 public:
  using GtkControlBox::GtkControlBox;
  void OpenAddress(const std::string& address) override { addresses.push_back(address); }
  std::vector<std::string> addresses;
};

class ControlBoxView : public ::testing::Test {
 protected:
  // gtk_init_check is false when there is no display; the assertion then fails the suite up front.
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }

  void SetUp() override {
    // The folder is named per test and cleared first, so a tree left behind earlier cannot leak
    // in.
    dir = fs::temp_directory_path() /
          (std::string("lumivane-gtk-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "pics" / "old");
    for (const char* name : {"LOGO.BMP", "b.bmp", "notes.txt"}) std::ofstream(dir / "pics" / name) << "x";
    std::ofstream(dir / "pics" / "old" / "Old.Bmp") << "x";
    // A one-line table makes the drive list just "/".
    std::ofstream(dir / "mounts") << "/dev/sda1 / ext4 rw 0 0\n";
    // The picker starts in pics. The settings file is new for each test, so Open seeds the
    // defaults that the tests then read back.
    files = std::make_unique<LinuxLogoFileSystem>((dir / "pics").string(), (dir / "mounts").string());
    store = std::make_unique<IniFileStore>(dir / "lumivane.ini");
    box = std::make_unique<RecordingControlBox>(*store, *files);
    box->Open();
  }
  void TearDown() override {
    // Pending events are run after the box is gone and before its folder is removed.
    box.reset();
    while (gtk_events_pending()) gtk_main_iteration();
    fs::remove_all(dir);
  }

  // The value on disk, read by a store of its own.
  std::string Ini(const char* key) { return IniFileStore(dir / "lumivane.ini").Read(kStartup, key, "<missing>"); }
  // An unknown name fails the test without stopping it, and the caller gets null.
  GtkWidget* C(const char* name) {
    GtkWidget* w = box->Control(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Presses "Select Logo", runs `inside` once the picker shows, and returns when it is gone.
  void WithPicker(const std::function<void(GtkLogoPicker&)>& inside) {
    // Handed to the timer by pointer; it lives on this frame, and the timer is removed before the
    // frame ends.
    struct Call {
      RecordingControlBox* box;
      const std::function<void(GtkLogoPicker&)>* inside;
    } call{box.get(), &inside};
    // Polls every 20 ms until the picker shows, then runs inside. A picker still open afterwards
    // is reported and dismissed, so the click below can get back.
    const guint source = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          auto* c = static_cast<Call*>(data);
          GtkLogoPicker* picker = c->box->Picker();
          if (!picker || !picker->Visible()) return G_SOURCE_CONTINUE;
          (*c->inside)(*picker);
          if (picker->Visible()) {
            ADD_FAILURE() << "the picker is still open";
            picker->Dismiss();
          }
          return G_SOURCE_CONTINUE;
        },
        &call);
    // The timer can only do its work while this click is running, since it is removed straight
    // after.
    gtk_button_clicked(GTK_BUTTON(C("cmdSelectLogo")));
    g_source_remove(source);
  }

  fs::path dir;
  std::unique_ptr<LinuxLogoFileSystem> files;
  std::unique_ptr<IniFileStore> store;
  std::unique_ptr<RecordingControlBox> box;
};

// Gathers column 0 of every row in model order; returning FALSE lets the walk go on.
std::vector<std::string> Rows(GtkWidget* view) {
  std::vector<std::string> rows;
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
  gtk_tree_model_foreach(
      model,
      [](GtkTreeModel* m, GtkTreePath*, GtkTreeIter* iter, gpointer data) -> gboolean {
        gchar* text = nullptr;
        gtk_tree_model_get(m, iter, 0, &text, -1);
        static_cast<std::vector<std::string>*>(data)->push_back(text ? text : "");
        g_free(text);
        return FALSE;
      },
      &rows);
  return rows;
}

// Finds the first row whose column 0 equals row_text and activates it as a double-click would. The
// path is copied because the callback's path is valid only during that call.
void Activate(GtkWidget* view, const std::string& row_text) {
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
  struct Find {
    std::string text;
    GtkTreePath* found = nullptr;
  } find{row_text};
  gtk_tree_model_foreach(
      model,
      [](GtkTreeModel* m, GtkTreePath* path, GtkTreeIter* iter, gpointer data) -> gboolean {
        auto* f = static_cast<Find*>(data);
        gchar* text = nullptr;
        gtk_tree_model_get(m, iter, 0, &text, -1);
        const bool match = text && f->text == text;
        g_free(text);
        if (match) f->found = gtk_tree_path_copy(path);
        // Returning true stops the walk at the first match.
        return match;
      },
      &find);
  // ASSERT in a void helper returns from the helper only; the calling test keeps running.
  ASSERT_NE(find.found, nullptr) << row_text;
  gtk_tree_view_row_activated(GTK_TREE_VIEW(view), find.found, gtk_tree_view_get_column(GTK_TREE_VIEW(view), 0));
  gtk_tree_path_free(find.found);
}

// Selects by position in a flat list, and the picker reacts as it does to a click: row 1 fills the
// name box.
void Select(GtkWidget* view, int row) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), path);
  gtk_tree_path_free(path);
}

// A fresh store is seeded by Open: MouseSens 4, logo "Default", unit Min at position 1,
// DisableSoundIn 600 and AllMonitors 1.
TEST_F(ControlBoxView, OpensOnASeededStoreWithItsCaptions) {
  EXPECT_EQ(gtk_window_get_title(box->Window()), SetupCaption());
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(box->Window())));
  EXPECT_EQ(Ini("MouseSens"), "4");
  EXPECT_EQ(TextOf(C("txtMouseS")), "4");
  EXPECT_EQ(gtk_range_get_value(GTK_RANGE(C("hsbMouseS"))), 4);
  EXPECT_EQ(TextOf(C("txtLogoName")), "Default");
  EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(C("txtLogoName"))));
  // The unit list has its own entry, so its text is read through the child.
  EXPECT_EQ(TextOf(gtk_bin_get_child(GTK_BIN(C("cboTime")))), "Min");
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(C("cboTime"))), 1);
  EXPECT_EQ(Ini("DisableSoundIn"), "600");
  EXPECT_TRUE(Active(C("chkEveryMonitor"))) << "the show is on every monitor unless told otherwise";
  EXPECT_EQ(Ini("AllMonitors"), "1");
  const struct {
    const char* name;
    const char* caption;
  } captions[] = {{"chkPowerSave", "Disable any Power Saving settings"},
                  {"chkEveryMonitor", "Show on every monitor"}, {"chkClock", "Show Clock"},
                  {"chkFlagsWavy", "Show Flags"}, {"chkFlagsLogo", "Show Logo"}, {"chkMessage", "On"},
                  {"chkSoundShoot", "Shoot"}, {"chkSoundExplode", "Explode"}, {"chkSoundDis", "Disable Sound after"},
                  {"cmdSelectLogo", "Select Logo  (.bmp only)"}, {"cmdDefault", "Reset to default"},
                  {"cmdHelp", "_Online Help"}, {"cmdAbout", "_About"}, {"cmdOK", "_OK"}};
  for (const auto& c : captions) EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(C(c.name))), c.caption);
  // The tooltip comes back as a new copy and is freed after the check.
  gchar* tip = gtk_widget_get_tooltip_text(C("chkPowerSave"));
  EXPECT_STREQ(tip,
               "When ticked, the monitor stays on while the screen saver runs. Otherwise your system's power "
               "settings apply and may switch the monitor off.");
  g_free(tip);
}

// Two clicks write both states; then setting it on directly checks that the key follows the toggle
// itself and not only a click.
TEST_F(ControlBoxView, EveryCheckBoxWritesItsKeyAtOnce) {
  const struct {
    const char* name;
    const char* key;
  } checks[] = {{"chkPowerSave", "PwrSave"}, {"chkEveryMonitor", "AllMonitors"},
                {"chkClock", "Clock"},       {"chkFlagsWavy", "FlagsWavy"},
                {"chkFlagsLogo", "FlagsLogo"}, {"chkMessage", "MessageOn"}, {"chkSoundShoot", "SoundShoot"},
                {"chkSoundExplode", "SoundExplode"}, {"chkSoundDis", "SoundDis"}};
  for (const auto& c : checks) {
    for (int round = 0; round < 2; ++round) {
      gtk_button_clicked(GTK_BUTTON(C(c.name)));
      EXPECT_EQ(Ini(c.key), Active(C(c.name)) ? "1" : "0") << c.name << " round " << round;
    }
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(C(c.name)), TRUE);
    EXPECT_EQ(Ini(c.key), "1") << c.name;
  }
}

// A second box opens on the same store for each value; reading the key back unchanged shows that
// Open only reads it.
TEST_F(ControlBoxView, EveryMonitorOpensAsStored) {
  for (const char* stored : {"0", "1"}) {
    store->Save(kStartup, kShowOnEveryMonitorKey, stored);
    RecordingControlBox again(*store, *files);
    again.Open();
    EXPECT_EQ(Active(again.Control("chkEveryMonitor")), std::string(stored) == "1") << stored;
    EXPECT_EQ(Ini("AllMonitors"), stored) << "opening changes nothing";
  }
}

// The cut-off is time times the unit's seconds: 2 Min gives 120, 2 at Hour (position 2) gives
// 7200, and position 0 gives 2, a factor of 1.
TEST_F(ControlBoxView, TextsAndTheCutOff) {
  SetText(C("txtMessage"), "Happy new year");
  EXPECT_EQ(Ini("Message"), "Happy new year");
  SetText(C("txtSoundDis"), "2");
  EXPECT_EQ(Ini("SoundDisTime"), "2");
  EXPECT_EQ(Ini("DisableSoundIn"), "120");
  gtk_combo_box_set_active(GTK_COMBO_BOX(C("cboTime")), 2);
  EXPECT_EQ(Ini("Time"), "2");
  EXPECT_EQ(Ini("TimeDesig"), "Hour");
  EXPECT_EQ(Ini("DisableSoundIn"), "7200");
  gtk_combo_box_set_active(GTK_COMBO_BOX(C("cboTime")), 0);
  EXPECT_EQ(Ini("DisableSoundIn"), "2");
  // Typed into the list's own box: the unit text is stored, the position stays.
  SetText(gtk_bin_get_child(GTK_BIN(C("cboTime"))), "Min");
  EXPECT_EQ(Ini("TimeDesig"), "Min");
  // Time stays 0 while DisableSoundIn becomes 120, so the cut-off follows the unit text typed, not
  // the list position.
  EXPECT_EQ(Ini("Time"), "0");
  EXPECT_EQ(Ini("DisableSoundIn"), "120");
  SetText(gtk_bin_get_child(GTK_BIN(C("cboTime"))), "fortnight");
  EXPECT_EQ(Ini("TimeDesig"), "fortnight");
  EXPECT_EQ(Ini("DisableSoundIn"), "120") << "an unknown unit keeps the last cut-off";
  // Typing into the sensitivity box changes nothing stored.
  SetText(C("txtMouseS"), "19");
  EXPECT_EQ(Ini("MouseSens"), "4");
  EXPECT_EQ(TextOf(C("txtMouseS")), "19");
}

// Sizes 1 to 38 are accepted. A refused value, "38.5" included, shows one message and puts both
// box and store back to 16 rather than the last good size. An empty box shows nothing and leaves
// the stored value alone.
TEST_F(ControlBoxView, FontSizeRefusedWithAMessage) {
  const struct {
    const char* typed;
    const char* message;  // empty: accepted
    const char* shown;
    const char* stored;
  } cases[] = {
      {"38", "", "38", "38"},
      {"40", "You must enter a number below 39", "16", "16"},
      {"12", "", "12", "12"},
      {"38.5", "You must enter a number below 39", "16", "16"},
      {"0", "You must enter a number above 0", "16", "16"},
      {"", "", "", "16"},  // emptied while a new size is typed
  };
  for (const auto& c : cases) {
    // Every case runs under the answering timer, so an unexpected box is caught and answered
    // instead of left open.
    const auto seen = AnsweringMessages([&] { SetText(C("txtFontSize"), c.typed); });
    if (*c.message) {
      ASSERT_EQ(seen.size(), 1u) << c.typed;
      EXPECT_EQ(seen[0].text, c.message);
      EXPECT_EQ(seen[0].title, "Lumivane");
      // GTK_MESSAGE_OTHER is the type with no icon.
      EXPECT_EQ(seen[0].type, GTK_MESSAGE_OTHER) << "no icon";
    } else {
      EXPECT_TRUE(seen.empty()) << c.typed;
    }
    EXPECT_EQ(TextOf(C("txtFontSize")), c.shown) << c.typed;
    EXPECT_EQ(Ini("FontSize"), c.stored) << c.typed;
  }
}

// Out-of-range values are clamped: 99 stores 20, and 0 stores 2.
TEST_F(ControlBoxView, ScalesWriteAtEveryStep) {
  GtkRange* mouse = GTK_RANGE(C("hsbMouseS"));
  for (int step : {5, 6, 7, 20}) {
    gtk_range_set_value(mouse, step);  // what a drag does at each step
    EXPECT_EQ(Ini("MouseSens"), std::to_string(step));
    EXPECT_EQ(TextOf(C("txtMouseS")), std::to_string(step));
  }
  gtk_range_set_value(mouse, 99);
  EXPECT_EQ(Ini("MouseSens"), "20");
  gtk_range_set_value(mouse, 0);
  EXPECT_EQ(Ini("MouseSens"), "2") << "the bar's left end";

  GtkRange* volume = GTK_RANGE(C("vsbVolume"));
  // Inverted so the largest value sits at the top; the values tried, from -2500 to 0, are stored
  // as given.
  EXPECT_TRUE(gtk_range_get_inverted(volume)) << "loud, the top value, at the top";
  for (int value : {-1000, -1050, 0, -2500}) {
    gtk_range_set_value(volume, value);
    EXPECT_EQ(Ini("Volume"), std::to_string(value));
  }
}

TEST_F(ControlBoxView, ButtonsForLogoHelpAndAbout) {
  // A custom logo is set first so that Reset has something to undo.
  store->Save(kStartup, "LogoName", "/somewhere/mine.bmp");
  gtk_button_clicked(GTK_BUTTON(C("cmdDefault")));
  EXPECT_EQ(Ini("LogoName"), "Default");
  EXPECT_EQ(TextOf(C("txtLogoName")), "Default");

  auto seen = AnsweringMessages([&] { gtk_button_clicked(GTK_BUTTON(C("cmdHelp"))); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "You must have an Internet connection to get online support");
  EXPECT_EQ(seen[0].title, "Connect to Internet");
  EXPECT_EQ(seen[0].type, GTK_MESSAGE_INFO);
  // The address is the site plus the support page, asked for once.
  EXPECT_EQ(box->addresses, std::vector<std::string>{std::string(kWebAddress) + kSupportPage});

  seen = AnsweringMessages([&] { gtk_button_clicked(GTK_BUTTON(C("cmdAbout"))); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, AboutText());
  EXPECT_EQ(seen[0].title, "About Lumivane");
}

TEST_F(ControlBoxView, PickerStoresTheClickedFile) {
  // The picker opens modal over the box and lists only .bmp files, b.bmp before LOGO.BMP. Nothing
  // is selected until row 1 is picked, which fills the name box.
  WithPicker([&](GtkLogoPicker& picker) {
    EXPECT_STREQ(gtk_window_get_title(picker.Window()), "Select Your Logo");
    EXPECT_TRUE(gtk_window_get_modal(picker.Window()));
    EXPECT_EQ(gtk_window_get_transient_for(picker.Window()), box->Window());
    EXPECT_EQ(Rows(picker.Control("filFiles")), (std::vector<std::string>{"b.bmp", "LOGO.BMP"}));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(picker.Control("lblDirName"))), (dir / "pics").c_str());
    gchar* type = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(picker.Control("cboFileType")));
    EXPECT_STREQ(type, "BMP files (*.BMP)");
    g_free(type);
    gchar* drive = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(picker.Control("drvDrive")));
    EXPECT_STREQ(drive, "/");
    g_free(drive);
    EXPECT_EQ(TextOf(picker.Control("txtFileName")), "") << "nothing is chosen on opening";
    EXPECT_EQ(picker.Model().SelectedFile(), -1);
    Select(picker.Control("filFiles"), 1);
    EXPECT_EQ(TextOf(picker.Control("txtFileName")), "LOGO.BMP");
    gtk_button_clicked(GTK_BUTTON(picker.Control("cmdOK")));
  });
  // OK stores the full path, and the box's own logo text follows.
  EXPECT_EQ(Ini("LogoName"), (dir / "pics" / "LOGO.BMP").string());
  EXPECT_EQ(TextOf(C("txtLogoName")), (dir / "pics" / "LOGO.BMP").string());
}

TEST_F(ControlBoxView, PickerFoldersDoubleClickAndCancel) {
  WithPicker([&](GtkLogoPicker& picker) {
    // Activating a folder row opens it; "old" is a subfolder of pics.
    Activate(picker.Control("dirDirectory"), "old");
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(picker.Control("lblDirName"))), (dir / "pics" / "old").c_str());
    EXPECT_EQ(Rows(picker.Control("filFiles")), std::vector<std::string>{"Old.Bmp"});
    SetText(picker.Control("txtFileName"), "typed.bmp");
    gtk_button_clicked(GTK_BUTTON(picker.Control("cmdCancel")));
  });
  EXPECT_EQ(Ini("LogoName"), "Default") << "Cancel stores nothing";
  WithPicker([&](GtkLogoPicker& picker) {
    // Cancel hides the picker without dropping it, so the same picker comes back with the folder
    // and typed name it had.
    EXPECT_EQ(TextOf(picker.Control("txtFileName")), "typed.bmp") << "shown again as it was left";
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(picker.Control("lblDirName"))), (dir / "pics" / "old").c_str());
    SetText(picker.Control("txtFileName"), "");
    const auto seen = AnsweringMessages([&] { gtk_button_clicked(GTK_BUTTON(picker.Control("cmdOK"))); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "You must first select a file!");
    EXPECT_EQ(seen[0].title, "Lumivane");
    EXPECT_TRUE(picker.Visible()) << "stays open";
    // The folder view lists ancestors too, so activating "pics" goes up one level.
    Activate(picker.Control("dirDirectory"), "pics");  // back up to the parent
    // Activating a file stores it and closes the picker, as WithPicker expects.
    Activate(picker.Control("filFiles"), "b.bmp");
  });
  EXPECT_EQ(Ini("LogoName"), (dir / "pics" / "b.bmp").string());
}

// A cancelled picker stays loaded. OK must still hide both windows and work DisableSoundIn out
// again from the stored time and unit, overwriting the "1" saved directly.
TEST_F(ControlBoxView, OkClosesTheBoxAndAPickerLeftLoaded) {
  WithPicker([&](GtkLogoPicker& picker) { gtk_button_clicked(GTK_BUTTON(picker.Control("cmdCancel"))); });
  ASSERT_NE(box->Picker(), nullptr);
  store->Save(kStartup, "DisableSoundIn", "1");
  gtk_button_clicked(GTK_BUTTON(C("cmdOK")));
  EXPECT_TRUE(box->Closed());
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(box->Window())));
  EXPECT_FALSE(box->Picker()->Visible());
  EXPECT_EQ(Ini("DisableSoundIn"), "600") << "OK works the cut-off out once more";
  box->RunUntilClosed();  // returns at once for a closed box
}

// A delete event, as the window's close button sends, is sent from an idle callback so that it
// arrives once RunUntilClosed's loop is running.
TEST_F(ControlBoxView, WindowCloseButtonEndsTheLoop) {
  g_idle_add(
      [](gpointer data) -> gboolean {
        GtkWidget* window = GTK_WIDGET(static_cast<GtkControlBox*>(data)->Window());
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        // gdk_event_free drops the event's window reference, hence the extra reference taken here.
        event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        gtk_main_do_event(event);
        gdk_event_free(event);
        return G_SOURCE_REMOVE;
      },
      box.get());
  box->RunUntilClosed();
  EXPECT_TRUE(box->Closed());
}

}  // namespace
}  // namespace lumivane

// gtk_dialogs_shots <folder>: shows the control box and then the logo picker over it on the
// current display and saves each as PNG ("control-box.png", "logo-picker.png"), for looking at.
// The picker opens in <folder>, so the pictures do not depend on the machine's files. It also
// writes "controls.txt": "<name> x y width height" in the control box window's pixels, for a
// test that clicks the real program's controls (the same layout on the same display).
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/linux/gtk/gtk_logo.h"
#include "platform/linux/gtk/gtk_setup.h"
#include "platform/linux/gtk/linux_logo_fs.h"
#include "settings/memory_store.h"

namespace {

using namespace lumivane;

void Settle() {
  for (int i = 0; i < 50; ++i) {
    while (gtk_events_pending()) gtk_main_iteration();
    g_usleep(10000);
  }
}

bool Save(GtkWindow* window, const std::string& file) {
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window));
  if (!w) return false;
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(w, 0, 0, gdk_window_get_width(w), gdk_window_get_height(w));
  const bool saved = shot && gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr);
  if (shot) g_object_unref(shot);
  std::printf("%s %s\n", saved ? "saved" : "could not save", file.c_str());
  return saved;
}

bool SavePlaces(GtkControlBox& box, const std::string& file) {
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (!out) return false;
  GtkWidget* window = GTK_WIDGET(box.Window());
  for (const char* name : {"chkEveryMonitor", "chkPowerSave", "cmdOK"}) {
    GtkWidget* control = box.Control(name);
    int x = 0, y = 0;
    if (!control || !gtk_widget_translate_coordinates(control, window, 0, 0, &x, &y)) continue;
    GtkAllocation size;
    gtk_widget_get_allocation(control, &size);
    std::fprintf(out, "%s %d %d %d %d\n", name, x, y, size.width, size.height);
  }
  return std::fclose(out) == 0;
}

struct Run {
  GtkControlBox* box;
  std::string folder;
  bool ok = true;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "usage: gtk_dialogs_shots <folder> (with an X display)\n");
    return 2;
  }
  Run run{nullptr, argv[1]};
  MemoryStore store;
  LinuxLogoFileSystem files(run.folder);
  GtkControlBox box(store, files);
  run.box = &box;
  box.Open();
  Settle();
  run.ok = Save(box.Window(), run.folder + "/control-box.png");
  run.ok = SavePlaces(box, run.folder + "/controls.txt") && run.ok;
  g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        auto* r = static_cast<Run*>(data);
        GtkLogoPicker* picker = r->box->Picker();
        if (!picker || !picker->Visible()) return G_SOURCE_CONTINUE;
        Settle();
        r->ok = Save(picker->Window(), r->folder + "/logo-picker.png") && r->ok;
        gtk_button_clicked(GTK_BUTTON(picker->Control("cmdCancel")));
        return G_SOURCE_REMOVE;
      },
      &run);
  gtk_button_clicked(GTK_BUTTON(box.Control("cmdSelectLogo")));
  gtk_button_clicked(GTK_BUTTON(box.Control("cmdOK")));
  return run.ok ? 0 : 1;
}

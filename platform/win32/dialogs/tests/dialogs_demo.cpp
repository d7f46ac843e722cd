// Opens the control box over the registry, as the program's settings mode does.
#include <windows.h>

#include "platform/win32/dialogs/setup_dialog.h"
#include "platform/win32/registry_store.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  lumivane::win32::RegistryStore store;
  return lumivane::win32::RunControlBox(instance, store);
}

// The Windows program: one window over the shared state and the Win32 file
// services, run until the window closes. It takes no command line.

#include <windows.h>

#include "app/shared_state.h"
#include "platform/current_folder.h"
#include "platform/host_file_services.h"
#include "win32/form1.h"
#include "win32/screen_scale.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int showCommand) {
  // Drawn at each monitor's own scale, never stretched by the system.
  DeclareDpiAwareness();
  SharedState state;
  HostFileServices files;
  TForm1 form(state, files, CurrentFolder());
  ShowWindow(form.Handle(), showCommand);
  UpdateWindow(form.Handle());
  return TForm1::RunMessageLoop(form.Handle());
}

// The program: one window over the shared state and the host's file
// services, run until the window closes. It takes no command line.

#include <windows.h>

#include "app/shared_state.h"
#include "platform/host_file_services.h"
#include "win32/form1.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int show) {
  SharedState state;
  HostFileServices files;
  TForm1 form(state, files, instance);
  form.EndProgramWhenClosed();
  form.Show(show);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The dialog keys move the focus between the three fields.
    if (form.Handle() != nullptr && IsDialogMessageW(form.Handle(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

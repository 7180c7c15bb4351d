// Runs one of the program's runs over the current folder, as the program
// would after start-up, for a user who types the password, marks every row
// and answers はい: the host's own file services, code page conversion and
// times, with a stand-in for the window. cross_host_test.sh hands what one
// host writes to the other host's copy of this program.
//
//   cross_host_run encrypt PASSWORD   Txt -> Dest/*.CIP
//   cross_host_run restore PASSWORD   Cip/*.CIP -> Dest
//
// The exit status is 0 when the run ends with its completion message; every
// message is printed.

#include <cstdio>
#include <string>
#include <string_view>

#include "app/encryption_run.h"
#include "app/messages.h"
#include "app/restoration_run.h"
#include "app/row_marks.h"
#include "app/start_up.h"
#include "platform/current_folder.h"
#include "platform/host_file_services.h"
#include "support/fake_window.h"

int main(int argc, char* argv[]) {
  const std::string_view mode = argc == 3 ? argv[1] : "";
  if (mode != "encrypt" && mode != "restore") {
    std::fprintf(stderr, "usage: cross_host_run encrypt|restore PASSWORD\n");
    return 2;
  }
  SharedState state;
  HostFileServices files;
  FakeWindow window;
  window.password = argv[2];
  FormCreate(state, window, files, CurrentFolder());
  SelectAllRows(state, window);
  if (mode == "encrypt") {
    EncryptionRun(state, window, files);
  } else {
    RestorationRun(state, window, files);
  }
  for (const FakeWindow::Box& box : window.boxes) std::printf("%s\n", box.text.c_str());
  const std::string_view done =
      mode == "encrypt" ? Messages::EncryptionDone : Messages::RestorationDone;
  const std::vector<std::string> messages = window.Messages();
  return !messages.empty() && messages.back() == done ? 0 : 1;
}

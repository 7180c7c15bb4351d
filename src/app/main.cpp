// The program: one window over the shared state and the POSIX file services,
// run until the window closes.

#include <QApplication>

#include "app/form1.h"
#include "app/shared_state.h"
#include "platform/posix_file_services.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  SharedState state;
  PosixFileServices files;
  TForm1 form(state, files);
  form.show();
  return QApplication::exec();
}

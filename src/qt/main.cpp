// The program: one window over the shared state and the host's file services,
// run until the window closes.

#include <QApplication>
#include <QString>

#include "app/messages.h"
#include "app/shared_state.h"
#include "platform/current_folder.h"
#include "platform/host_file_services.h"
#include "qt/form1.h"

int main(int argc, char* argv[]) {
  // The program takes no command line, so Qt is shown only the program's
  // name: options such as -platform or -style change nothing. Qt needs that
  // name, and a program started with no arguments at all has none of its own.
  char fallbackName[] = "txtcip";
  char* qtArgv[] = {argc > 0 ? argv[0] : fallbackName, nullptr};
  int qtArgc = 1;
  QApplication application(qtArgc, qtArgv);
  QCoreApplication::setApplicationName(QString::fromUtf8(
      Messages::AppTitle.data(), static_cast<qsizetype>(Messages::AppTitle.size())));
  // Lets the desktop match the window to the menu entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(TXTCIP_APP_ID));
  SharedState state;
  HostFileServices files;
  TForm1 form(state, files, CurrentFolder());
  form.show();
  return QApplication::exec();
}

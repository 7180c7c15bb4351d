// Renders the window as the README shows it: started over a folder with a
// few text files, the first of them clicked (marked and current, the list
// with the focus) and a password typed, framed by a title bar drawn by the
// style. Writes the PNG named on the command line.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <cstdio>

#include "app/shared_state.h"
#include "platform/host_file_services.h"
#include "qt/form1.h"

namespace {

bool PrepareFolder(const QString& folder) {
  QDir(folder).removeRecursively();
  if (!QDir().mkpath(folder + "/Txt")) return false;
  for (const char* name : {"memo.txt", "note.c", "report.html", "Sample.java", "手紙.txt"}) {
    QFile file(folder + "/Txt/" + QString::fromUtf8(name));
    if (!file.open(QIODevice::WriteOnly) || file.write("text\n") < 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }

  const QString folder = QDir::tempPath() + "/txtcip-screenshot";
  if (!PrepareFolder(folder)) {
    std::fprintf(stderr, "cannot prepare %s\n", qPrintable(folder));
    return 1;
  }
  SharedState state;
  // The window starts in a fixed folder rather than the process's current
  // one, so that the folder field shows the same path on every run.
  HostFileServices files;
  TForm1 form(state, files, folder.toStdString());
  form.findChild<QLineEdit*>("EditPassword")->setText("abcdefg");
  form.findChild<QListWidget*>("ListBox1")->setCurrentRow(0);
  form.ListBox1Click();

  QMdiArea area;
  QMdiSubWindow* frame = area.addSubWindow(&form, form.windowFlags() & ~Qt::Window);
  frame->setWindowIcon(form.windowIcon());
  area.resize(frame->sizeHint() + QSize(40, 40));
  area.show();
  frame->show();
  // The list has the focus, as after the click on its first row, so that
  // its current row shows framed.
  QApplication::setActiveWindow(&area);
  form.findChild<QListWidget*>("ListBox1")->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  const bool saved = frame->grab().save(QString::fromLocal8Bit(argv[1]));
  frame->setWidget(nullptr);
  QDir(folder).removeRecursively();
  if (!saved) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

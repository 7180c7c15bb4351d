// Where the window opens on a desktop of two screens whose primary one is
// neither the leftmost nor at the top: centred across the primary screen and
// 50 pixels below its top, on that screen and not on the one at the origin.

#include "app/window_placement.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "qt/form1.h"
#include "support/start_folder.h"

namespace {

// The offscreen platform makes the first of its screens, by name, primary.
const QByteArray Screens = R"({"screens": [
  {"name": "1 primary", "x": 1280, "y": 120, "width": 1024, "height": 768},
  {"name": "2 left", "x": 0, "y": 0, "width": 1280, "height": 1024}
]})";
const QRect PrimaryArea(1280, 120, 1024, 768);

}  // namespace

class WindowPlacement : public QObject {
  Q_OBJECT

 public:
  // Runs before the application object exists, while the platform can still
  // be given its screens.
  static void initMain() {
    static QTemporaryDir folder;
    const QString config = folder.filePath("screens.json");
    QFile file(config);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(Screens) != Screens.size()) {
      qFatal("cannot write the screen configuration");
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
  }

 private slots:
  void desktopHasTheTwoScreens() {
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), PrimaryArea);
  }

  // Placed while it is created, before it is ever shown, and still there
  // once it is.
  void windowIsPlacedOnThePrimaryScreen() {
    StartFolder folder;
    QVERIFY(folder.IsValid());
    QVERIFY(folder.Add("Txt/memo.txt"));
    SharedState state;
    TForm1 form(state, folder.Services(), folder.PathBytes());
    const int outerWidth = form.frameGeometry().width();
    const QPoint expected(PrimaryArea.x() + WindowLeft(PrimaryArea.width(), outerWidth),
                          PrimaryArea.y() + 50);
    QCOMPARE(form.frameGeometry().topLeft(), expected);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.frameGeometry().topLeft(), expected);
    QCOMPARE(form.screen(), QGuiApplication::primaryScreen());
  }
};

QTEST_MAIN(WindowPlacement)
#include "window_placement.moc"

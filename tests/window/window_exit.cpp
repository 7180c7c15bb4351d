// The exit button and the window's close box both close the window, and
// closing it ends the program's event loop.

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "qt/form1.h"
#include "support/modal_box.h"
#include "support/start_folder.h"

class WindowExit : public QObject {
  Q_OBJECT

 private slots:
  void closingEndsTheProgram_data() {
    QTest::addColumn<bool>("byExitButton");
    QTest::newRow("exit button") << true;
    QTest::newRow("close box") << false;
  }
  void closingEndsTheProgram() {
    QFETCH(bool, byExitButton);
    StartFolder folder;
    QVERIFY(folder.IsValid());
    QVERIFY(folder.Add("Txt/memo.txt"));
    SharedState state;
    TForm1 form(state, folder.Services(), folder.PathBytes());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QTimer::singleShot(0, &form, [&] {
      if (byExitButton) {
        QTest::mouseClick(form.findChild<QToolButton*>("SpButtonExit"), Qt::LeftButton);
      } else {
        form.windowHandle()->close();  // what the window manager does for the close box
      }
    });
    // Should the window stay open, the loop would run on; this ends it with
    // a failure code instead of letting the test hang.
    QTimer::singleShot(30000, &form, [] { QApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form.isVisible());
  }

  // Ended at its creation (a working folder could not be made, and the user
  // chose ｷｬﾝｾﾙ), the window closes as soon as the event loop runs.
  void endingAtStartUpEndsTheProgram() {
    StartFolder folder;
    QVERIFY(folder.IsValid());
    QVERIFY(folder.Add("Dest", "a file where the folder should be"));
    SharedState state;
    BoxAnswerer boxes({{QString::fromUtf8("確認"),
                        {QString::fromUtf8("はい(&Y)"), QString::fromUtf8("ｷｬﾝｾﾙ")},
                        QString::fromUtf8("ｷｬﾝｾﾙ")}});
    TForm1 form(state, folder.Services(), folder.PathBytes());
    QVERIFY2(boxes.AllAnswered(), qPrintable(boxes.Problems()));
    form.show();
    QTimer::singleShot(30000, &form, [] { QApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form.isVisible());
  }
};

QTEST_MAIN(WindowExit)
#include "window_exit.moc"

// The window on a screen of 1024 x 768 (CTest runs this program at
// QT_SCALE_FACTOR 1 and 2): at 100 % it is the design; at 200 % it would
// hang below the screen's bottom edge, and is drawn smaller instead, every
// place and the font alike, so that the whole of it stays on the screen
// where the program places it and the list still shows its 20 rows.

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <memory>

#include "app/window_placement.h"
#include "support/form_driver.h"
#include "support/offscreen_screens.h"
#include "support/start_folder.h"
#include "window_reference.h"

class WindowFitting : public QObject {
  Q_OBJECT

 public:
  static void initMain() {
    UseOffscreenScreens(
        R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768}]})");
  }

 private slots:
  void windowFitsTheWorkArea() {
    StartFolder folder;
    QVERIFY(folder.IsValid());
    for (int i = 0; i < 20; ++i) QVERIFY(folder.Add(QString("Txt/file%1.txt").arg(i)));
    SharedState state;
    QString problem;
    auto form = OpenWithoutBoxes(state, folder, problem);
    QVERIFY2(form != nullptr, qPrintable(problem));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
    QCOMPARE(area.size(), QSize(1024, 768) / scale);

    // Placed as ever: centred across, 50 pixels below the top, by the size
    // it has before the frame is known.
    const QRect outer = form->frameGeometry();
    QCOMPARE(outer.top(), area.top() + WindowTop);
    QCOMPARE(outer.left(), area.left() + WindowLeft(area.width(), form->width()));
    QVERIFY2(area.contains(outer), qPrintable(QString("%1 %2 %3 %4")
                                                  .arg(outer.x())
                                                  .arg(outer.y())
                                                  .arg(outer.width())
                                                  .arg(outer.height())));
    const double fit = form->FitScale();
    if (scale == 1) {
      QCOMPARE(fit, 1.0);
    } else {
      QVERIFY(fit < 1);
      // Smaller than it must be by no more than a frame's height.
      QVERIFY(area.bottom() - outer.bottom() < 40);
    }
    QCOMPARE(form->size(),
             QSize(qRound(Reference::ClientWidth * fit), qRound(Reference::ClientHeight * fit)));

    // Every control at its design's place, scaled; the font with them.
    for (const Reference::Control& control : Reference::Controls) {
      if (control.kind == Reference::Kind::Label) continue;  // as wide as their text
      const QWidget* widget = form->findChild<QWidget*>(control.name);
      QVERIFY2(widget != nullptr, control.name);
      const auto edge = [fit](int at) { return qRound(at * fit); };
      const QRect place(edge(control.left), edge(control.top),
                        edge(control.left + control.width) - edge(control.left),
                        edge(control.top + control.height) - edge(control.top));
      QCOMPARE(widget->geometry(), place);
    }
    QCOMPARE(form->font().pixelSize(), static_cast<int>(12 * fit));

    // All 20 rows show without scrolling.
    auto* list = form->findChild<QListWidget*>("ListBox1");
    QCOMPARE(list->verticalScrollBar()->maximum(), 0);
    QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(19))));
  }
};

QTEST_MAIN(WindowFitting)
#include "window_fit.moc"

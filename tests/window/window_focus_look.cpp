// Where the focus shows, as a sighted keyboard user sees it, at the scale
// CTest runs this program at (QT_SCALE_FACTOR 1 and 2): the list's current
// row is highlighted and framed only while the list has the focus, and a
// mark shows as its "*" alone; a name the list's edge cuts shows whole in a
// tool tip on the current row; the focused button of a box is framed as
// plainly as a focused field.

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <memory>

#include "support/form_driver.h"
#include "support/modal_box.h"
#include "support/offscreen_screens.h"
#include "support/start_folder.h"

namespace {

const QString LongName =
    QString::fromUtf8("c-name-far-too-long-for-the-list-to-show-whole-長い名前.txt");

// The list's rows as they stand on the screen, in the screen's pixels.
QImage ListPicture(QListWidget* list) { return list->viewport()->grab().toImage(); }

// The part of `picture` where `row` is drawn.
QImage RowPicture(QListWidget* list, const QImage& picture, int row) {
  const QRect place = list->visualItemRect(list->item(row));
  const qreal ratio = list->devicePixelRatioF();
  return picture.copy(QRect(qRound(place.x() * ratio), qRound(place.y() * ratio),
                            qRound(place.width() * ratio), qRound(place.height() * ratio)));
}

// How many of the pixels of `picture` are `colour`.
int Pixels(const QImage& picture, QColor colour) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixelColor(x, y) == colour) ++count;
  return count;
}

// Whether the picture of a row has a frame of its own colour round it: its
// outermost pixels all alike, and unlike those just inside them.
bool Framed(const QImage& row, int width) {
  const QColor edge = row.pixelColor(0, row.height() / 2);
  for (int x = 0; x < row.width(); ++x)
    if (row.pixelColor(x, 0) != edge || row.pixelColor(x, row.height() - 1) != edge) return false;
  for (int y = 0; y < row.height(); ++y)
    if (row.pixelColor(0, y) != edge || row.pixelColor(row.width() - 1, y) != edge) return false;
  return row.pixelColor(width, row.height() / 2) != edge;
}

}  // namespace

class WindowFocusLook : public QObject {
  Q_OBJECT

 public:
  // A screen on which the window fits at twice the design's size.
  static void initMain() {
    UseOffscreenScreens(
        R"({"screens": [{"name": "large", "x": 0, "y": 0, "width": 2560, "height": 1600}]})");
  }

 private slots:
  void init() {
    folder_ = std::make_unique<StartFolder>();
    QVERIFY(folder_->IsValid());
    for (const QString& name : {QString("Txt/a.txt"), QString("Txt/b.txt"), "Txt/" + LongName})
      QVERIFY(folder_->Add(name));
    state_ = SharedState();
    QString problem;
    form_ = OpenWithoutBoxes(state_, *folder_, problem);
    QVERIFY2(form_ != nullptr, qPrintable(problem));
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    list_ = form_->findChild<QListWidget*>("ListBox1");
  }
  void cleanup() {
    QToolTip::hideText();
    form_.reset();
    folder_.reset();
  }

  // With the focus, the current row is drawn in the highlight and framed;
  // without it, it looks as any other row, and a marked row differs from
  // an unmarked one by its "*" alone, never by a highlight.
  void currentRowShowsOnlyWithTheFocus() {
    const QColor highlight = list_->palette().color(QPalette::Active, QPalette::Highlight);
    const int frame = qRound(list_->devicePixelRatioF());
    ClickRow(list_, 0);  // marks the first file
    list_->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list_, Qt::Key_Down);
    QCOMPARE(list_->currentRow(), 1);
    QImage picture = ListPicture(list_);
    const QImage current = RowPicture(list_, picture, 1);
    QVERIFY(Pixels(current, highlight) > current.width() * current.height() / 2);
    QVERIFY(Framed(current, frame));
    for (int row : {0, 2}) {
      QCOMPARE(Pixels(RowPicture(list_, picture, row), highlight), 0);
      QVERIFY(!Framed(RowPicture(list_, picture, row), frame));
    }

    form_->findChild<QLineEdit*>("EditPassword")->setFocus(Qt::TabFocusReason);
    QVERIFY(!list_->hasFocus());
    picture = ListPicture(list_);
    for (int row : {0, 1, 2}) {
      QCOMPARE(Pixels(RowPicture(list_, picture, row), highlight), 0);
      QVERIFY(!Framed(RowPicture(list_, picture, row), frame));
    }
    // Marked and unmarked rows have the same ground.
    const QColor ground = RowPicture(list_, picture, 1).pixelColor(0, 0);
    QCOMPARE(RowPicture(list_, picture, 0).pixelColor(0, 0), ground);
  }

  // The current row's whole name shows in a tool tip on it while the list
  // has the focus, where the list's edge cuts the name; the list keeps its
  // size. A pointer resting on such a row shows the same.
  void cutNamesShowWholeInATooltip() {
    const QSize size = list_->size();
    list_->setFocus(Qt::TabFocusReason);
    QCOMPARE(list_->currentRow(), 0);
    QVERIFY(!QToolTip::isVisible());
    QTest::keyClick(list_, Qt::Key_End);
    QCOMPARE(list_->item(2)->text().mid(1), LongName);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), LongName);
    QTest::keyClick(list_, Qt::Key_Home);
    QTRY_VERIFY(!QToolTip::isVisible());
    QCOMPARE(list_->size(), size);

    const QPoint over = list_->visualItemRect(list_->item(2)).center();
    QHelpEvent help(QEvent::ToolTip, over, list_->viewport()->mapToGlobal(over));
    QApplication::sendEvent(list_->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), LongName);
  }

  // The button that has the focus in a box is framed in the highlight's
  // colour, two pixels wide at the design's scale, as the fields are.
  void boxButtonsShowTheirFocusPlainly() {
    const QColor highlight = list_->palette().color(QPalette::Active, QPalette::Highlight);
    int framed = -1;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      QPushButton* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
      if (focused == nullptr) return;
      const QImage picture = focused->grab().toImage();
      const int ratio = qRound(focused->devicePixelRatioF());
      // Along the left edge, at the button's middle.
      framed = 0;
      for (int x = 0; x < 4 * ratio; ++x)
        if (picture.pixelColor(x, picture.height() / 2) == highlight) ++framed;
      box->reject();
    });
    poll.start(5);
    form_->Confirm("これでよろしいか？");
    QVERIFY2(framed >= 2 * qRound(form_->devicePixelRatioF()), qPrintable(QString::number(framed)));
  }

 private:
  SharedState state_;
  std::unique_ptr<StartFolder> folder_;
  std::unique_ptr<TForm1> form_;
  QListWidget* list_ = nullptr;
};

QTEST_MAIN(WindowFocusLook)
#include "window_focus_look.moc"

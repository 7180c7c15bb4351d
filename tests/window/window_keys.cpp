// Every action without the mouse: each key does what its click does, on a
// window of its own, and the two windows end alike (rows, boxes shown).
// Alt+F4 ends the program.

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "qt/form1.h"
#include "support/form_driver.h"
#include "support/modal_box.h"
#include "support/start_folder.h"

namespace {

enum class Action { ToggleRow, SelectAll, ClearAll, EnterInList, EnterInPassword, KeypadEnter };

struct Outcome {
  QStringList rows;
  QStringList boxes;  // caption and text of each box, in order
  QString problems;
};

const QString Confirm = QString::fromUtf8("確認");
const QString Cancel = QString::fromUtf8("ｷｬﾝｾﾙ");
const QString AppTitle = QString::fromUtf8("暗号化/復元");

// Whether the list draws a focus rectangle round `row`: its frame's left
// edge stands apart from the row's face just inside it.
bool ShowsFocusRectangle(QListWidget* list, int row) {
  const QImage image = list->viewport()->grab().toImage();
  const QRect place = list->visualItemRect(list->item(row));
  const int middle = place.center().y();
  return image.pixel(place.left(), middle) != image.pixel(place.left() + 1, middle);
}

}  // namespace

Q_DECLARE_METATYPE(Action)

class WindowKeys : public QObject {
  Q_OBJECT

 private slots:
  void keyDoesWhatItsClickDoes_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("markAllFirst");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("button");  // the click that the key stands for
    QTest::addColumn<QList<ExpectedBox>>("boxes");
    QTest::addColumn<QStringList>("rows");

    const QStringList texts{"Txt/a.txt", "Txt/b.txt", "Txt/c.txt"};
    const QStringList cipher{"Cip/a.CIP", "Cip/b.CIP"};
    const QList<ExpectedBox> none;
    const QList<ExpectedBox> confirm{{Confirm, {QString::fromUtf8("はい(&Y)"), Cancel}, Cancel}};
    const QList<ExpectedBox> shortPassword{{AppTitle, {"OK"}, "OK"}};
    QTest::newRow("Space marks the current row")
        << texts << "" << false << Action::ToggleRow << "" << none
        << QStringList{" a.txt", "*b.txt", " c.txt"};
    QTest::newRow("Space clears a marked current row")
        << texts << "" << true << Action::ToggleRow << "" << none
        << QStringList{"*a.txt", " b.txt", "*c.txt"};
    QTest::newRow("Ctrl+A marks every row")
        << texts << "" << false << Action::SelectAll << "SpButtonAllSelect" << none
        << QStringList{"*a.txt", "*b.txt", "*c.txt"};
    QTest::newRow("Ctrl+Shift+A clears every row")
        << texts << "" << true << Action::ClearAll << "SpButtonAllClear" << none
        << QStringList{" a.txt", " b.txt", " c.txt"};
    QTest::newRow("Enter in the list encrypts, after the confirmation")
        << texts << "Pass123" << true << Action::EnterInList << "SpButtonCipher" << confirm
        << QStringList{"*a.txt", "*b.txt", "*c.txt"};
    QTest::newRow("Enter in the password field encrypts, after the confirmation")
        << texts << "Pass123" << true << Action::EnterInPassword << "SpButtonCipher" << confirm
        << QStringList{"*a.txt", "*b.txt", "*c.txt"};
    QTest::newRow("keypad Enter in the password field checks the password as a click")
        << texts << "Pass12" << true << Action::KeypadEnter << "SpButtonCipher" << shortPassword
        << QStringList{"*a.txt", "*b.txt", "*c.txt"};
    QTest::newRow("Enter restores where only restoring is enabled")
        << cipher << "Pass123" << true << Action::EnterInPassword << "SpButtonRestor" << confirm
        << QStringList{"*a.CIP", "*b.CIP"};
  }

  void keyDoesWhatItsClickDoes() {
    QFETCH(QStringList, files);
    QFETCH(QString, password);
    QFETCH(bool, markAllFirst);
    QFETCH(Action, action);
    QFETCH(QString, button);
    QFETCH(QList<ExpectedBox>, boxes);
    QFETCH(QStringList, rows);

    const Outcome clicked = Run(files, password, markAllFirst, boxes, [&](TForm1& form) {
      auto* list = form.findChild<QListWidget*>("ListBox1");
      if (button.isEmpty()) {
        ClickRow(list, list->currentRow());
      } else {
        QTest::mouseClick(form.findChild<QToolButton*>(button), Qt::LeftButton);
      }
    });
    QVERIFY2(clicked.problems.isEmpty(), qPrintable(clicked.problems));
    QCOMPARE(clicked.rows, rows);

    const Outcome typed = Run(files, password, markAllFirst, boxes, [&](TForm1& form) {
      auto* list = form.findChild<QListWidget*>("ListBox1");
      auto* edit = form.findChild<QLineEdit*>("EditPassword");
      switch (action) {
        case Action::ToggleRow:
          QTest::keyClick(list, Qt::Key_Space);
          break;
        case Action::SelectAll:
          QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
          break;
        case Action::ClearAll:
          QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
          break;
        case Action::EnterInList:
          QTest::keyClick(list, Qt::Key_Return);
          break;
        case Action::EnterInPassword:
          QTest::keyClick(edit, Qt::Key_Return);
          break;
        case Action::KeypadEnter:
          QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
          break;
      }
    });
    QVERIFY2(typed.problems.isEmpty(), qPrintable(typed.problems));
    QCOMPARE(typed.rows, clicked.rows);
    QCOMPARE(typed.boxes, clicked.boxes);
  }

  // From the first key on: Tab brings the list the focus with its first
  // file current and its focus rectangle shown, and each key moves from
  // there, never past the last file onto the empty rows below it. A move
  // marks nothing; Space marks or clears the current row.
  void keysFromATabIntoTheList_data() {
    QTest::addColumn<QList<Qt::Key>>("keys");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("marks");  // of the three files afterwards

    QTest::newRow("Tab alone") << QList<Qt::Key>{} << 0 << "   ";
    QTest::newRow("Space") << QList<Qt::Key>{Qt::Key_Space} << 0 << "*  ";
    QTest::newRow("Down") << QList<Qt::Key>{Qt::Key_Down} << 1 << "   ";
    QTest::newRow("Up") << QList<Qt::Key>{Qt::Key_Up} << 0 << "   ";
    QTest::newRow("End") << QList<Qt::Key>{Qt::Key_End} << 2 << "   ";
    QTest::newRow("Home") << QList<Qt::Key>{Qt::Key_Home} << 0 << "   ";
    QTest::newRow("Down stops at the last file")
        << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 2 << "   ";
    QTest::newRow("End, then Down") << QList<Qt::Key>{Qt::Key_End, Qt::Key_Down} << 2 << "   ";
    QTest::newRow("End, then Home") << QList<Qt::Key>{Qt::Key_End, Qt::Key_Home} << 0 << "   ";
    QTest::newRow("Space, then Down") << QList<Qt::Key>{Qt::Key_Space, Qt::Key_Down} << 1 << "*  ";
    QTest::newRow("Down, then Space") << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Space} << 1 << " * ";
    QTest::newRow("End, Space, Home, Space")
        << QList<Qt::Key>{Qt::Key_End, Qt::Key_Space, Qt::Key_Home, Qt::Key_Space} << 0 << "* *";
  }
  void keysFromATabIntoTheList() {
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(int, current);
    QFETCH(QString, marks);

    StartFolder folder;
    QVERIFY(folder.IsValid());
    for (const char* name : {"Txt/a.txt", "Txt/b.txt", "Txt/c.txt"}) QVERIFY(folder.Add(name));
    SharedState state;
    QString problem;
    auto form = OpenWithoutBoxes(state, folder, problem);
    QVERIFY2(form != nullptr, qPrintable(problem));
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto* list = form->findChild<QListWidget*>("ListBox1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(form->CurrentRow(), 0);
    QVERIFY(list->item(0)->isSelected());
    QVERIFY(ShowsFocusRectangle(list, 0));
    QVERIFY(!ShowsFocusRectangle(list, 1));

    for (Qt::Key key : keys) QTest::keyClick(list, key);
    QCOMPARE(form->CurrentRow(), current);
    QVERIFY(ShowsFocusRectangle(list, current));
    QString shown;
    for (int row = 0; row < 3; ++row) shown += QChar(form->RowText(row).front());
    QCOMPARE(shown, marks);
    for (int row = 3; row < 20; ++row) QCOMPARE(form->RowText(row), std::string());
  }

  // With neither run enabled, Enter does what a click on a disabled button
  // does: nothing, and no box comes.
  void enterWithoutAnEnabledRunDoesNothing() {
    StartFolder folder;
    QVERIFY(folder.IsValid());
    SharedState state;
    BoxAnswerer noFiles({{AppTitle, {"OK"}, "OK"}});
    TForm1 form(state, folder.Services(), folder.PathBytes());
    QVERIFY2(noFiles.AllAnswered(), qPrintable(noFiles.Problems()));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.findChild<QLineEdit*>("EditPassword")->setText("Pass123");
    BoxAnswerer none({});
    QTest::keyClick(form.findChild<QLineEdit*>("EditPassword"), Qt::Key_Return);
    QTest::keyClick(form.findChild<QListWidget*>("ListBox1"), Qt::Key_Return);
    QVERIFY2(none.AllAnswered(), qPrintable(none.Problems()));
    QVERIFY(none.Seen().isEmpty());
  }

  // Space in the list is a key of its own: it never moves to a row that
  // begins with a space, as a list's search by typing would.
  void spaceLeavesTheCurrentRowWhereItIs() {
    StartFolder folder;
    QVERIFY(folder.IsValid());
    for (const char* name : {"Txt/a.txt", "Txt/b.txt", "Txt/c.txt"}) QVERIFY(folder.Add(name));
    SharedState state;
    QString problem;
    auto form = OpenWithoutBoxes(state, folder, problem);
    QVERIFY2(form != nullptr, qPrintable(problem));
    auto* list = form->findChild<QListWidget*>("ListBox1");
    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(list->currentRow(), 2);
    QCOMPARE(form->RowText(2), std::string("*c.txt"));
    QCOMPARE(form->RowText(0), std::string(" a.txt"));
  }

  void altF4EndsTheProgram_data() {
    QTest::addColumn<QString>("focused");
    QTest::newRow("from the password field") << "EditPassword";
    QTest::newRow("from the list") << "ListBox1";
    QTest::newRow("from the folder field") << "Edit1";
  }
  void altF4EndsTheProgram() {
    QFETCH(QString, focused);
    StartFolder folder;
    QVERIFY(folder.IsValid());
    QVERIFY(folder.Add("Txt/memo.txt"));
    SharedState state;
    QString problem;
    auto form = OpenWithoutBoxes(state, folder, problem);
    QVERIFY2(form != nullptr, qPrintable(problem));
    QTimer::singleShot(0, form.get(), [&] {
      QTest::keyClick(form->findChild<QWidget*>(focused), Qt::Key_F4, Qt::AltModifier);
    });
    // Should the window stay open, the loop would run on; this ends it with
    // a failure code instead of letting the test hang.
    QTimer::singleShot(30000, form.get(), [] { QApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form->isVisible());
  }

 private:
  // A window over `files` with `password` typed, every row marked first
  // when asked, and the second row current; then `act`, with the boxes
  // answered as `boxes` says.
  template <typename Act>
  Outcome Run(const QStringList& files, const QString& password, bool markAllFirst,
              const QList<ExpectedBox>& boxes, Act act) {
    Outcome outcome;
    StartFolder folder;
    for (const QString& file : files) folder.Add(file);
    SharedState state;
    auto form = OpenWithoutBoxes(state, folder, outcome.problems);
    if (form == nullptr) return outcome;
    form->findChild<QLineEdit*>("EditPassword")->setText(password);
    if (markAllFirst) form->SpButtonAllSelectClick();
    form->findChild<QListWidget*>("ListBox1")->setCurrentRow(1);
    {
      BoxAnswerer answerer(boxes);
      act(*form);
      if (!answerer.AllAnswered()) outcome.problems = answerer.Problems();
      for (const SeenBox& box : answerer.Seen()) outcome.boxes << box.caption + ": " + box.text;
    }
    for (int row = 0; row < state.FileCount; ++row)
      outcome.rows << QString::fromStdString(form->RowText(row));
    return outcome;
  }
};

QTEST_MAIN(WindowKeys)
#include "window_keys.moc"

// What the user types and clicks: the password field's limit in CP932 bytes,
// the list's click notifications, and the row texts kept as bytes.

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <initializer_list>
#include <memory>
#include <string>

#include "qt/form1.h"
#include "support/start_folder.h"

namespace {

// Counts the row writes after start-up: on a file row, each click
// notification toggles the mark and so writes that row exactly once.
class WatchedForm : public TForm1 {
 public:
  using TForm1::TForm1;
  void SetRowText(int row, const std::string& text) override {
    ++rowWrites;
    TForm1::SetRowText(row, text);
  }
  int rowWrites = 0;
};

// One mouse event on the list, on the centre of a row or just below the rows.
struct MouseStep {
  QEvent::Type type;
  int row;
  Qt::MouseButton button = Qt::LeftButton;
};
using MouseSteps = QList<MouseStep>;
constexpr int Below = -1;

MouseSteps Click(int row, Qt::MouseButton button = Qt::LeftButton) {
  return {{QEvent::MouseButtonPress, row, button}, {QEvent::MouseButtonRelease, row, button}};
}

// Presses on the first place, moves through the others with the button
// held, and releases on the last.
MouseSteps Drag(std::initializer_list<int> rows) {
  MouseSteps steps{{QEvent::MouseButtonPress, *rows.begin()}};
  for (auto row = rows.begin() + 1; row != rows.end(); ++row)
    steps.append({QEvent::MouseMove, *row});
  steps.append({QEvent::MouseButtonRelease, *(rows.end() - 1)});
  return steps;
}

// Types `text` one character at a time, as a keyboard delivers it.
void TypeKeys(QWidget* widget, const QString& text) {
  for (const QChar character : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

// Commits `text` at once, as an input method does after a conversion.
void CommitText(QWidget* widget, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(widget, &commit);
}

}  // namespace

Q_DECLARE_METATYPE(MouseSteps)

class WindowInput : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    folder_ = std::make_unique<StartFolder>();
    QVERIFY(folder_->IsValid());
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
      QVERIFY(folder_->Add(QString("Txt/") + name));
    form_ = std::make_unique<WatchedForm>(state_, folder_->Services(), folder_->PathBytes());
    list_ = form_->findChild<QListWidget*>("ListBox1");
    password_ = form_->findChild<QLineEdit*>("EditPassword");
    QVERIFY(list_ != nullptr);
    QVERIFY(password_ != nullptr);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() {
    form_.reset();
    folder_.reset();
    state_ = SharedState();
  }

  void passwordLimit_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byInputMethod");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QByteArray>("cp932");

    const QString aiu = QString::fromUtf8("あいう");
    const QByteArray aiuBytes("\x82\xa0\x82\xa2\x82\xa4");
    QTest::newRow("7 half-width") << "abcdefg" << false << "abcdefg" << QByteArray("abcdefg");
    QTest::newRow("8th half-width refused")
        << "abcdefgh" << false << "abcdefg" << QByteArray("abcdefg");
    QTest::newRow("3 full-width and 1 half-width")
        << aiu + "a" << false << aiu + "a" << aiuBytes + "a";
    QTest::newRow("4th full-width refused")
        << aiu + QString::fromUtf8("え") << false << aiu << aiuBytes;
    QTest::newRow("half-width after 7 bytes refused")
        << aiu + "ab" << false << aiu + "a" << aiuBytes + "a";
    QTest::newRow("half-width katakana count one byte each")
        << QString::fromUtf8("ｱｲｳｴｵｶｷｸ") << false << QString::fromUtf8("ｱｲｳｴｵｶｷ")
        << QByteArray("\xb1\xb2\xb3\xb4\xb5\xb6\xb7");
    QTest::newRow("Hangul refused")
        << QString::fromUtf8("a한b") << false << "ab" << QByteArray("ab");
    QTest::newRow("accented Latin refused")
        << QString::fromUtf8("aéb") << false << "ab" << QByteArray("ab");
    QTest::newRow("input method commit within the limit")
        << aiu + "a" << true << aiu + "a" << aiuBytes + "a";
    QTest::newRow("input method commit past the limit keeps what fits")
        << aiu + QString::fromUtf8("え") << true << aiu << aiuBytes;
  }
  void passwordLimit() {
    QFETCH(QString, typed);
    QFETCH(bool, byInputMethod);
    QFETCH(QString, kept);
    QFETCH(QByteArray, cp932);

    if (byInputMethod) {
      CommitText(password_, typed);
    } else {
      TypeKeys(password_, typed);
    }
    QCOMPARE(password_->text(), kept);
    QCOMPARE(QByteArray::fromStdString(form_->PasswordText()), cp932);
    // Every character shows as "*", whatever the style would pick.
    QCOMPARE(password_->displayText(), QString(kept.size(), '*'));
  }

  // A paste keeps what fits, as a length-limited edit box does: the first
  // characters up to 7 CP932 bytes, without the ones CP932 cannot hold.
  void passwordPaste_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");

    const QString kanji = QString::fromUtf8("漢字漢字");
    QTest::newRow("into the empty field, past the limit") << QString() << 0 << false << "abcdefghi"
                                                          << "abcdefg";
    QTest::newRow("within the limit") << QString() << 0 << false << "abc"
                                      << "abc";
    QTest::newRow("after text") << "abc" << 3 << false << "defghij"
                                << "abcdefg";
    QTest::newRow("between characters") << "ab" << 1 << false << "XYZWVUT"
                                        << "aXYZWVb";
    QTest::newRow("full-width characters count two bytes")
        << QString() << 0 << false << kanji << QString::fromUtf8("漢字漢");
    QTest::newRow("characters CP932 cannot hold are dropped")
        << QString() << 0 << false << QString::fromUtf8("a\U0001F600b한c") << "abc";
    QTest::newRow("control characters a cipher file cannot carry are dropped")
        << QString() << 0 << false
        << QString::fromUtf8(
               "a\x02"
               "b\tc\x0f"
               "d\x7f"
               "e")
        << "abcde";
    QTest::newRow("into a full field") << "abcdefg" << 7 << false << "x"
                                       << "abcdefg";
    QTest::newRow("over a selection") << "abcdefg" << 7 << true << "123456789"
                                      << "1234567";
  }
  void passwordPaste() {
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(bool, selectAll);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);

    password_->setText(before);
    password_->setCursorPosition(cursor);
    if (selectAll) password_->selectAll();
    QGuiApplication::clipboard()->setText(pasted);
    QCOMPARE(QGuiApplication::clipboard()->text(), pasted);
    QTest::keySequence(password_, QKeySequence::Paste);
    QCOMPARE(password_->text(), kept);
    // Once cleared, the field takes typing up to the limit as before.
    password_->setText(QString());
    TypeKeys(password_, "abcdefgh");
    QCOMPARE(password_->text(), QString("abcdefg"));
  }

  // Styles choose their own password character; the field keeps "*" on each.
  void passwordShowsAsterisksOnEveryStyle_data() {
    QTest::addColumn<QString>("style");
    for (const QString& key : QStyleFactory::keys()) QTest::newRow(qPrintable(key)) << key;
  }
  void passwordShowsAsterisksOnEveryStyle() {
    QFETCH(QString, style);
    const QString before = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create(style));
    TypeKeys(password_, "abc");
    const QString shown = password_->displayText();
    QApplication::setStyle(QStyleFactory::create(before));
    QCOMPARE(shown, QStringLiteral("***"));
  }

  // Each left press on a row raises one notification when its button comes
  // up; the row current by then is the one toggled.
  void mouseNotifications_data() {
    QTest::addColumn<MouseSteps>("steps");
    QTest::addColumn<int>("notifications");
    QTest::addColumn<QString>("marks");  // the marks of rows 0 to 2 afterwards
    QTest::addColumn<int>("current");

    QTest::newRow("click a row") << Click(1) << 1 << " * " << 1;
    QTest::newRow("click the current row again") << Click(1) + Click(1) << 2 << "   " << 1;
    QTest::newRow("click another row") << Click(1) + Click(0) << 2 << "** " << 0;
    // The second press of a double click arrives as a double-click event.
    QTest::newRow("double click is two clicks")
        << Click(2) + MouseSteps{{QEvent::MouseButtonDblClick, 2}, {QEvent::MouseButtonRelease, 2}}
        << 2 << "   " << 2;
    QTest::newRow("click below the rows") << Click(1) + Click(Below) << 1 << " * " << 1;
    QTest::newRow("press on one row, release on another") << Drag({0, 1, 2}) << 1 << "  *" << 2;
    QTest::newRow("drag from the current row to another")
        << Click(0) + Drag({0, 1}) << 2 << "** " << 1;
    QTest::newRow("drag back to the pressed row") << Drag({0, 2, 0}) << 1 << "*  " << 0;
    QTest::newRow("drag off the rows") << Drag({1, Below}) << 1 << " * " << 1;
    QTest::newRow("press below the rows, release on one") << Drag({Below, 1}) << 0 << "   " << -1;
    QTest::newRow("right click") << Click(1, Qt::RightButton) << 0 << "   " << -1;
  }
  void mouseNotifications() {
    QFETCH(MouseSteps, steps);
    QFETCH(int, notifications);
    QFETCH(QString, marks);
    QFETCH(int, current);

    const int below = list_->visualItemRect(list_->item(19)).bottom() + 1;
    QVERIFY2(below < list_->viewport()->height(), "the list leaves no room below its rows");
    QWidget* viewport = list_->viewport();
    Qt::MouseButtons held;
    for (const MouseStep& step : steps) {
      const QPoint at = step.row == Below ? QPoint(20, below)
                                          : list_->visualItemRect(list_->item(step.row)).center();
      if (step.type == QEvent::MouseButtonRelease) {
        held.setFlag(step.button, false);
      } else if (step.type != QEvent::MouseMove) {
        held.setFlag(step.button);
      }
      const Qt::MouseButton button = step.type == QEvent::MouseMove ? Qt::NoButton : step.button;
      QMouseEvent event(step.type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
      QApplication::sendEvent(viewport, &event);
    }

    QCOMPARE(form_->rowWrites, notifications);
    QString shown;
    for (int row = 0; row < 3; ++row) shown += QChar(form_->RowText(row).front());
    QCOMPARE(shown, marks);
    QCOMPARE(form_->CurrentRow(), current);
    // The highlight stays on the current row.
    if (current >= 0) QVERIFY(list_->item(current)->isSelected());
  }

  // A key that moves the current row marks nothing; Space raises one
  // notification, as a click does.
  void keyboardMovesMarkNothing() {
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // Taking the focus makes the first file current, and raises nothing.
    list_->setFocus(Qt::TabFocusReason);
    QCOMPARE(form_->CurrentRow(), 0);
    QCOMPARE(form_->rowWrites, 0);

    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown,
                        Qt::Key_PageUp, Qt::Key_Down})
      QTest::keyClick(list_, key);
    QCOMPARE(form_->CurrentRow(), 1);
    QCOMPARE(form_->rowWrites, 0);
    QCOMPARE(form_->RowText(1), std::string(" b.txt"));

    QTest::keyClick(list_, Qt::Key_Space);
    QCOMPARE(form_->rowWrites, 1);
    QCOMPARE(form_->RowText(1), std::string("*b.txt"));

    // The keys stop at the last file: the rows below it are no file rows.
    QTest::keyClick(list_, Qt::Key_End);
    QTest::keyClick(list_, Qt::Key_Down);
    QCOMPARE(form_->CurrentRow(), 2);
    QCOMPARE(form_->rowWrites, 1);
  }

  // A press takes the focus without the first file: the press below the
  // rows leaves the list without a current row, as before it had the focus.
  void pressBelowTheRowsGivesTheFocusAlone() {
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    const QPoint below(20, list_->visualItemRect(list_->item(19)).bottom() + 1);
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(QApplication::focusWidget(), list_);
    QCOMPARE(form_->CurrentRow(), -1);
    QCOMPARE(form_->rowWrites, 0);
  }

  void rowTextsAreKeptAsBytes() {
    const std::string notUtf8 = " caf\xe9.txt";
    const std::string japanese = " 手紙.txt";
    list_->setCurrentRow(4);
    form_->SetRowText(4, notUtf8);
    form_->SetRowText(5, japanese);
    QCOMPARE(form_->RowText(4), notUtf8);
    QCOMPARE(form_->RowText(5), japanese);
    QCOMPARE(list_->item(4)->text(), QString::fromUtf8(" caf\xef\xbf\xbd.txt"));
    QCOMPARE(list_->item(5)->text(), QString::fromUtf8(japanese.c_str()));
    // Writing a row leaves the current row where it was.
    QCOMPARE(form_->CurrentRow(), 4);
    QVERIFY(list_->item(4)->isSelected());
    // Rows outside the list read as empty and ignore writes.
    form_->SetRowText(20, "x");
    QCOMPARE(form_->RowText(20), std::string());
    QCOMPARE(form_->RowText(-1), std::string());
  }

  void scanFillsRowsAndFolder() {
    QCOMPARE(list_->count(), 20);
    QCOMPARE(form_->RowText(0), std::string(" a.txt"));
    QCOMPARE(form_->RowText(2), std::string(" c.txt"));
    for (int row = 3; row < 20; ++row) QCOMPARE(form_->RowText(row), std::string());
    auto* folderField = form_->findChild<QLineEdit*>("Edit1");
    QCOMPARE(folderField->text(), folder_->Path() + "/Txt/");
    QCOMPARE(folderField->cursorPosition(), 0);
  }

 private:
  SharedState state_;
  std::unique_ptr<StartFolder> folder_;
  std::unique_ptr<WatchedForm> form_;
  QListWidget* list_ = nullptr;
  QLineEdit* password_ = nullptr;
};

QTEST_MAIN(WindowInput)
#include "window_input.moc"

// What a listener hears of the window beyond its visible texts, which stay
// as they are: which run Enter starts and for how many marked files, in the
// window's, the list's and the confirmation's descriptions; how much of the
// password is typed; why a key does nothing; the list's keys, once; which
// file a box speaks of; and where the focus goes after a wrong password.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <memory>
#include <string>

#include "app/spoken_messages.h"
#include "format/cipher_file.h"
#include "support/form_driver.h"
#include "support/listened_form.h"
#include "support/modal_box.h"
#include "support/start_folder.h"

namespace {

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QString AppTitle = QString::fromUtf8("暗号化/復元");
const QString Yes = QString::fromUtf8("はい(&Y)");
const QString Cancel = QString::fromUtf8("ｷｬﾝｾﾙ");
const QString NoFiles = QString::fromUtf8("ﾌｧｲﾙがありません");
const QString Rules =
    QString::fromUtf8("半角（英・数・符号）で７桁入力、大文字と小文字は区別される");
const QString Keys = Text(SpokenMessages::ListKeys);

// A cipher file of `password` whose date line is `date`, restoring to an
// empty .txt file.
QByteArray CipherFile(std::string_view password, std::string_view date) {
  std::string header = CipherHeader(password, ".txt", 0);
  const std::size_t line2 = header.find("\r\n") + 2;
  header.replace(line2, header.size() - 2 - line2, date);
  return QByteArray::fromStdString(header);
}

// The window over `folder`, shown and active, after start-up's box, if
// `startBox` says one comes.
std::unique_ptr<ListenedForm> Open(SharedState& state, StartFolder& folder, bool startBox,
                                   QString& problem) {
  std::unique_ptr<ListenedForm> form;
  {
    BoxAnswerer start(startBox ? QList<ExpectedBox>{{AppTitle, {"OK"}, "OK"}}
                               : QList<ExpectedBox>{});
    form = std::make_unique<ListenedForm>(state, folder.Services(), folder.PathBytes());
    if (!start.AllAnswered()) {
      problem = start.Problems();
      return nullptr;
    }
  }
  form->show();
  QApplication::setActiveWindow(form.get());
  if (!QTest::qWaitForWindowActive(form.get())) {
    problem = "the window never became active";
    return nullptr;
  }
  return form;
}

}  // namespace

class WindowListening : public QObject {
  Q_OBJECT

 private slots:
  // A key that does nothing tells why: without files no key of the list,
  // nor Enter, has anything to act on, and the folder field starts nothing.
  // A key the full password field cuts tells the field's limit, once for
  // the key or the paste, whatever it cut.
  void keysThatDoNothingTellWhy_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("typed");  // into the password field first
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("pasted");  // by Ctrl+V, when not empty
    QTest::addColumn<QStringList>("notices");

    const QStringList none;
    const QStringList texts{"Txt/a.txt", "Txt/b.txt"};
    const QString full = Text(SpokenMessages::PasswordFull);
    const int plain = Qt::NoModifier;
    QTest::newRow("Enter in the empty list")
        << none << ""
        << "ListBox1" << int(Qt::Key_Return) << plain << "" << QStringList{NoFiles};
    QTest::newRow("Ctrl+A in the empty list")
        << none << ""
        << "ListBox1" << int(Qt::Key_A) << int(Qt::ControlModifier) << "" << QStringList{NoFiles};
    QTest::newRow("Ctrl+Shift+A in the empty list")
        << none << ""
        << "ListBox1" << int(Qt::Key_A) << int(Qt::ControlModifier | Qt::ShiftModifier) << ""
        << QStringList{NoFiles};
    QTest::newRow("Space in the empty list")
        << none << ""
        << "ListBox1" << int(Qt::Key_Space) << plain << "" << QStringList{NoFiles};
    QTest::newRow("Enter in the password field without files")
        << none << "Pass123"
        << "EditPassword" << int(Qt::Key_Return) << plain << "" << QStringList{NoFiles};
    QTest::newRow("Enter in the folder field")
        << texts << ""
        << "Edit1" << int(Qt::Key_Return) << plain << ""
        << QStringList{
               QString::fromUtf8("この欄は表示のみです。Password か一覧で Enter で暗号化：0 ﾌｧｲﾙ")};
    QTest::newRow("an 8th character")
        << texts << "Pass123"
        << "EditPassword" << int(Qt::Key_X) << plain << "" << QStringList{full};
    QTest::newRow("a paste of 10") << texts << ""
                                   << "EditPassword" << int(Qt::Key_V) << int(Qt::ControlModifier)
                                   << "0123456789" << QStringList{full};
    QTest::newRow("a paste that fits")
        << texts << "Pas"
        << "EditPassword" << int(Qt::Key_V) << int(Qt::ControlModifier) << "s12" << QStringList{};
    QTest::newRow("a 7th character")
        << texts << "Pass12"
        << "EditPassword" << int(Qt::Key_3) << plain << "" << QStringList{};
  }
  void keysThatDoNothingTellWhy() {
    QFETCH(QStringList, files);
    QFETCH(QString, typed);
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, pasted);
    QFETCH(QStringList, notices);

    StartFolder folder;
    QVERIFY(folder.IsValid());
    for (const QString& file : files) QVERIFY(folder.Add(file));
    SharedState state;
    QString problem;
    auto form = Open(state, folder, files.isEmpty(), problem);
    QVERIFY2(form != nullptr, qPrintable(problem));
    auto* password = form->findChild<QLineEdit*>("EditPassword");
    QTest::keyClicks(password, typed);
    if (!pasted.isEmpty()) QApplication::clipboard()->setText(pasted);
    QWidget* target = form->findChild<QWidget*>(control);
    target->setFocus(Qt::OtherFocusReason);
    form->notices.clear();
    BoxAnswerer noBox({});
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY2(noBox.AllAnswered(), qPrintable(noBox.Problems()));
    QCOMPARE(form->notices, notices);
    QVERIFY(password->text().size() <= 7);
  }

  // Entering the list, a listener hears the row it lands on and then, the
  // first time in a run of the program, the list's keys.
  void keysAreToldOnceARun() {
    StartFolder folder;
    QVERIFY(folder.IsValid());
    QVERIFY(folder.Add("Txt/a.txt"));
    SharedState state;
    QString problem;
    auto form = Open(state, folder, false, problem);
    QVERIFY2(form != nullptr, qPrintable(problem));
    auto* list = form->findChild<QListWidget*>("ListBox1");
    for (int entered = 0; entered < 2; ++entered) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), list);
      // What the list tells after the row comes once the key is handled.
      QCoreApplication::processEvents();
      QCOMPARE(form->notices, QStringList{Keys});
      QTest::keyClick(list, Qt::Key_Tab);
    }
  }

  // The window's and the list's descriptions tell which run Enter starts,
  // and for how many marked files, as the marks change; the password
  // field's how much of it is typed.
  void descriptionsTellWhatEnterStarts_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("marked");  // the first rows marked
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("enter");

    QTest::newRow("encryption, none marked")
        << QStringList{"Txt/a.txt", "Txt/b.txt", "Txt/c.txt"} << 0 << ""
        << QString::fromUtf8("Enter で暗号化：0 ﾌｧｲﾙ");
    QTest::newRow("encryption, two marked")
        << QStringList{"Txt/a.txt", "Txt/b.txt", "Txt/c.txt"} << 2 << "abc"
        << QString::fromUtf8("Enter で暗号化：2 ﾌｧｲﾙ");
    QTest::newRow("restoration, one marked")
        << QStringList{"Cip/a.CIP", "Cip/b.CIP"} << 1 << "abcdefg"
        << QString::fromUtf8("Enter で復元：1 ﾌｧｲﾙ");
    QTest::newRow("no files") << QStringList{} << 0 << "" << NoFiles;
  }
  void descriptionsTellWhatEnterStarts() {
    QFETCH(QStringList, files);
    QFETCH(int, marked);
    QFETCH(QString, typed);
    QFETCH(QString, enter);

    StartFolder folder;
    QVERIFY(folder.IsValid());
    for (const QString& file : files) QVERIFY(folder.Add(file));
    SharedState state;
    QString problem;
    auto form = Open(state, folder, files.isEmpty(), problem);
    QVERIFY2(form != nullptr, qPrintable(problem));
    auto* list = form->findChild<QListWidget*>("ListBox1");
    for (int row = 0; row < marked; ++row) ClickRow(list, row);
    QCOMPARE(form->accessibleDescription(), enter + QString::fromUtf8("。元ファイル名：") + Keys);
    QCOMPARE(list->accessibleDescription(), Keys + QString::fromUtf8("、") + enter);
    auto* password = form->findChild<QLineEdit*>("EditPassword");
    QTest::keyClicks(password, typed);
    QCOMPARE(password->accessibleDescription(),
             QString::number(typed.size()) + QString::fromUtf8(" 桁入力済み、") + Rules);
  }

  // The confirmation tells which run it confirms for how many files.
  void confirmationTellsTheRunAndTheCount() {
    StartFolder folder;
    QVERIFY(folder.IsValid());
    for (const char* name : {"Txt/a.txt", "Txt/b.txt", "Txt/c.txt"}) QVERIFY(folder.Add(name));
    SharedState state;
    QString problem;
    auto form = Open(state, folder, false, problem);
    QVERIFY2(form != nullptr, qPrintable(problem));
    QTest::keyClicks(form->findChild<QLineEdit*>("EditPassword"), "Pass123");
    auto* list = form->findChild<QListWidget*>("ListBox1");
    ClickRow(list, 0);
    ClickRow(list, 2);
    BoxAnswerer boxes({{QString::fromUtf8("確認"), {Yes, Cancel}, Cancel}});
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY2(boxes.AllAnswered(), qPrintable(boxes.Problems()));
    QCOMPARE(boxes.Seen().front().text, QString::fromUtf8("これでよろしいか？"));
    QCOMPARE(boxes.Seen().front().accessibleDescription, QString::fromUtf8("暗号化：2 ﾌｧｲﾙ"));
  }

  // After a wrong password the box names the first file whose password
  // differed and the focus goes where the password is mended; the bad-date
  // box names its file, says what became of the times, and names itself an
  // error.
  void restorationBoxesNameTheirFile() {
    StartFolder folder;
    QVERIFY(folder.IsValid());
    QVERIFY(folder.Add("Cip/a.CIP", CipherFile("Other77", "0")));
    QVERIFY(folder.Add("Cip/b.CIP", CipherFile("Zq7xW3k", "abc")));
    SharedState state;
    QString problem;
    auto form = Open(state, folder, false, problem);
    QVERIFY2(form != nullptr, qPrintable(problem));
    auto* password = form->findChild<QLineEdit*>("EditPassword");
    auto* list = form->findChild<QListWidget*>("ListBox1");
    QTest::keyClicks(password, "Zq7xW3k");
    ClickRow(list, 0);
    ClickRow(list, 1);
    QCOMPARE(form->focusWidget(), list);
    {
      BoxAnswerer boxes(
          {{QString::fromUtf8("確認"), {Yes, Cancel}, Yes}, {AppTitle, {"OK"}, "OK"}});
      QTest::keyClick(list, Qt::Key_Return);
      QVERIFY2(boxes.AllAnswered(), qPrintable(boxes.Problems()));
      QCOMPARE(boxes.Seen().front().accessibleDescription, QString::fromUtf8("復元：2 ﾌｧｲﾙ"));
      const SeenBox& wrong = boxes.Seen().back();
      QCOMPARE(wrong.text, QString::fromUtf8("正しいPasswordを入力して下さい！"));
      QCOMPARE(wrong.accessibleDescription, QString::fromUtf8("Passwordが違うﾌｧｲﾙ：a.CIP"));
    }
    QCOMPARE(form->focusWidget(), password);

    ClickRow(list, 0);
    BoxAnswerer boxes({{QString::fromUtf8("確認"), {Yes, Cancel}, Yes}, {AppTitle, {"OK"}, "OK"}});
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY2(boxes.AllAnswered(), qPrintable(boxes.Problems()));
    const SeenBox& badDate = boxes.Seen().back();
    QCOMPARE(badDate.text, QString::fromUtf8("'abc' は整数ではありません."));
    QCOMPARE(badDate.icon, QMessageBox::Critical);
    QCOMPARE(badDate.accessibleName, QString::fromUtf8("暗号化/復元 エラー"));
    QCOMPARE(badDate.accessibleDescription,
             QString::fromUtf8("b.CIP の日付が整数ではありません。"
                               "このﾌｧｲﾙと以降のﾌｧｲﾙは書き込んだ時の日時のままです"));
    QVERIFY(folder.Exists("Dest/b.txt"));
  }

  // The read-only folder field is entered without its text selected, which
  // a reader would hear before the field and again on the way out; the
  // password field still selects its text as Tab or Shift+Tab enters it,
  // and keeps it selected as it is left.
  void fieldsAreEnteredWithoutAStraySelection() {
    StartFolder folder;
    QVERIFY(folder.IsValid());
    QVERIFY(folder.Add("Txt/a.txt"));
    SharedState state;
    QString problem;
    auto form = Open(state, folder, false, problem);
    QVERIFY2(form != nullptr, qPrintable(problem));
    auto* password = form->findChild<QLineEdit*>("EditPassword");
    auto* shown = form->findChild<QLineEdit*>("Edit1");
    QTest::keyClicks(password, "Pass123");
    QTest::keyClick(password, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), shown);
    QVERIFY(!shown->text().isEmpty());
    QTest::qWait(20);
    QVERIFY(!shown->hasSelectedText());
    QTest::keyClick(shown, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), password);
    QTRY_COMPARE(password->selectedText().size(), 7);
    // Left, it keeps its selection: undone, a reader would hear it.
    QTest::keyClick(password, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), shown);
    QCOMPARE(password->selectedText().size(), 7);
  }
};

QTEST_MAIN(WindowListening)
#include "window_listening.moc"

// The window's boxes and its buttons: the captions, icons and buttons of the
// message, confirmation and error boxes, the start-up message, and the
// buttons routed to their handlers, up to a whole encryption and restoration
// through the window.

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>

#include "app/messages.h"
#include "qt/form1.h"
#include "support/form_driver.h"
#include "support/modal_box.h"
#include "support/start_folder.h"

// Lets QMessageBox::Icon serve as a data column type, so boxes_data can add it and boxes can
// QFETCH it.
Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace {

// The length is passed explicitly, so the view need not end in a null character.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The caption that every message and error box is expected to carry.
const QString AppTitle = Text(Messages::AppTitle);
const QString Confirmation = QString::fromUtf8("確認");
const QString Yes = QString::fromUtf8("はい(&Y)");
const QString Cancel = QString::fromUtf8("ｷｬﾝｾﾙ");

QToolButton* Button(TForm1& form, const char* name) { return form.findChild<QToolButton*>(name); }

// Clicks a row of the form's ListBox1, through the support ClickRow that clicks the row's centre.
void ClickRow(TForm1& form, int row) { ClickRow(form.findChild<QListWidget*>("ListBox1"), row); }

}  // namespace

class WindowEvents : public QObject {
  Q_OBJECT

 private slots:
  void noFilesMessageAtStartUp() {
    StartFolder folder;
    QVERIFY(folder.IsValid());
    SharedState state;
    // The answerer must exist before the form, because the constructor itself opens the box about
    // finding no files; the answerer's timer runs inside that box's own event loop.
    BoxAnswerer boxes({{AppTitle, {"OK"}, "OK"}});
    TForm1 form(state, folder.Services(), folder.PathBytes());
    QVERIFY2(boxes.AllAnswered(), qPrintable(boxes.Problems()));
    QCOMPARE(boxes.Seen().front().text, Text(Messages::NoFiles));
    QCOMPARE(boxes.Seen().front().icon, QMessageBox::NoIcon);
    // With no file found, both run buttons stay disabled.
    QVERIFY(!Button(form, "SpButtonCipher")->isEnabled());
    QVERIFY(!Button(form, "SpButtonRestor")->isEnabled());
    // The constructor makes all three working folders even when no file is found.
    for (const char* sub : {"Txt", "Cip", "Dest"}) QVERIFY(folder.Exists(sub));
  }

  // A working folder that cannot be made is asked of before the scan
  // speaks: ｷｬﾝｾﾙ ends the program there, はい goes on to the scan's box.
  void aFolderThatCannotBeMadeIsAskedOfFirst() {
    // With goOn false, one box is expected and answered with Cancel. With goOn true, that box is
    // answered with Yes and the scan's box comes next.
    for (const bool goOn : {false, true}) {
      StartFolder folder;
      QVERIFY(folder.IsValid());
      // A plain file named Txt occupies the place of the folder, so the folder cannot be made.
      QVERIFY(folder.Add("Txt", "a file where the folder should be"));
      // The expected question puts the folder that failed between the two message parts. For a
      // start folder /tmp/x, the text reads FoldersNotMadeBefore, then "/tmp/x/Txt" and a newline,
      // then FoldersNotMadeAfter.
      const QString asked = Text(Messages::FoldersNotMadeBefore) + folder.Path() + "/Txt\n" +
                            Text(Messages::FoldersNotMadeAfter);
      QList<ExpectedBox> expected{{Confirmation, {Yes, Cancel}, goOn ? Yes : Cancel}};
      if (goOn) expected.push_back({AppTitle, {"OK"}, "OK"});
      SharedState state;
      BoxAnswerer boxes(expected);
      TForm1 form(state, folder.Services(), folder.PathBytes());
      QVERIFY2(boxes.AllAnswered(), qPrintable(boxes.Problems()));
      QCOMPARE(boxes.Seen().front().text, asked);
      QCOMPARE(boxes.Seen().front().icon, QMessageBox::Question);
      if (goOn) QCOMPARE(boxes.Seen().back().text, Text(Messages::NoFiles));
      // Cip is still made in both rounds, even when Txt fails, whichever answer is given.
      QCOMPARE(folder.Exists("Cip"), true);
    }
  }

  void boxes_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<bool>("yes");

    const QStringList ok{"OK"};
    const QStringList yesCancel{Yes, Cancel};
    QTest::newRow("message") << "message"
                             << "OK" << AppTitle << ok << QMessageBox::NoIcon << false;
    QTest::newRow("error") << "error"
                           << "OK" << AppTitle << ok << QMessageBox::Critical << false;
    QTest::newRow("confirm, yes") << "confirm" << Yes << Confirmation << yesCancel
                                  << QMessageBox::Question << true;
    QTest::newRow("confirm, cancel")
        << "confirm" << Cancel << Confirmation << yesCancel << QMessageBox::Question << false;
    // An empty click makes the answerer close the box instead of pressing a button. The
    // confirmation must then not count as Yes.
    QTest::newRow("confirm, closed")
        << "confirm" << QString() << Confirmation << yesCancel << QMessageBox::Question << false;
  }
  void boxes() {
    QFETCH(QString, kind);
    QFETCH(QString, click);
    QFETCH(QString, caption);
    QFETCH(QStringList, buttons);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(bool, yes);

    StartFolder folder;
    QVERIFY(folder.IsValid());
    QVERIFY(folder.Add("Txt/memo.txt"));
    SharedState state;
    // No answerer is needed here, because a file in Txt means start-up opens no box.
    TForm1 form(state, folder.Services(), folder.PathBytes());

    // A report of several lines, with a name that looks like markup.
    const std::string text =
        "次のﾌｧｲﾙは暗号化できませんでした！\n<b>a</b>.txt：読み込めません\nz.txt";
    BoxAnswerer boxes({{caption, buttons, click}});
    bool answeredYes = false;
    if (kind == "message") {
      form.ShowMessage(text);
    } else if (kind == "error") {
      form.ShowError(text);
    } else {
      // Only ConfirmAnswer::Yes counts as yes. Cancel and a closed box both give false.
      answeredYes = form.Confirm(text) == ConfirmAnswer::Yes;
    }
    QVERIFY2(boxes.AllAnswered(), qPrintable(boxes.Problems()));
    const SeenBox& seen = boxes.Seen().front();
    QCOMPARE(seen.text, Text(text));
    // The text must be plain, so the markup-like name and the line breaks are shown exactly as
    // given.
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.icon, icon);
    QCOMPARE(answeredYes, yes);
  }

  void selectionButtonsRoute() {
    StartFolder folder;
    QVERIFY(folder.IsValid());
    QVERIFY(folder.Add("Txt/a.txt"));
    QVERIFY(folder.Add("Txt/b.txt"));
    SharedState state;
    TForm1 form(state, folder.Services(), folder.PathBytes());
    QTest::mouseClick(Button(form, "SpButtonAllSelect"), Qt::LeftButton);
    // A row's text is its mark character, '*' when marked and a space when not, followed by the
    // file name.
    QCOMPARE(form.RowText(0), std::string("*a.txt"));
    QCOMPARE(form.RowText(1), std::string("*b.txt"));
    QTest::mouseClick(Button(form, "SpButtonAllClear"), Qt::LeftButton);
    QCOMPARE(form.RowText(0), std::string(" a.txt"));
    QCOMPARE(form.RowText(1), std::string(" b.txt"));
  }

  void runButtonsRoute_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("button");
    QTest::newRow("encryption") << "Txt/memo.txt"
                                << "SpButtonCipher";
    // A file in Cip enables the restoration button, so the click reaches its handler.
    QTest::newRow("restoration") << "Cip/memo.CIP"
                                 << "SpButtonRestor";
  }
  // Each run button starts its run, whose first check answers the empty
  // password field.
  void runButtonsRoute() {
    QFETCH(QString, file);
    QFETCH(QString, button);
    StartFolder folder;
    QVERIFY(folder.IsValid());
    QVERIFY(folder.Add(file));
    SharedState state;
    TForm1 form(state, folder.Services(), folder.PathBytes());
    // The answerer is made after the constructor, which opens no box here. The one box it expects
    // is the run's complaint about the empty password.
    BoxAnswerer boxes({{AppTitle, {"OK"}, "OK"}});
    QTest::mouseClick(form.findChild<QToolButton*>(button), Qt::LeftButton);
    QVERIFY2(boxes.AllAnswered(), qPrintable(boxes.Problems()));
    QCOMPARE(boxes.Seen().front().text, Text(Messages::PasswordEmpty));
  }

  void disabledRunButtonRaisesNothing() {
    StartFolder folder;
    QVERIFY(folder.IsValid());
    QVERIFY(folder.Add("Txt/memo.txt"));
    SharedState state;
    TForm1 form(state, folder.Services(), folder.PathBytes());
    // An empty expectation list records any box as unexpected. With only a Txt file, restoration
    // is disabled and the click must open nothing.
    BoxAnswerer boxes({});
    QTest::mouseClick(Button(form, "SpButtonRestor"), Qt::LeftButton);
    QVERIFY2(boxes.AllAnswered(), qPrintable(boxes.Problems()));
    QVERIFY(boxes.Seen().isEmpty());
  }

  // A file goes out through the encryption button and comes back through the
  // restoration button of a window started over another folder.
  void roundTripThroughTheWindow() {
    const QByteArray content = "first line\nsecond line\n";
    StartFolder source;
    QVERIFY(source.IsValid());
    QVERIFY(source.Add("Txt/memo.txt", content));
    {
      SharedState state;
      TForm1 form(state, source.Services(), source.PathBytes());
      form.findChild<QLineEdit*>("EditPassword")->setText("Secret7");
      // The click on row 0 marks the only file, which is the one the run acts on.
      ClickRow(form, 0);
      // The boxes are answered in order: first the confirmation with Yes, then the completion
      // message with OK.
      BoxAnswerer boxes({{Confirmation, {Yes, Cancel}, Yes}, {AppTitle, {"OK"}, "OK"}});
      QTest::mouseClick(Button(form, "SpButtonCipher"), Qt::LeftButton);
      QVERIFY2(boxes.AllAnswered(), qPrintable(boxes.Problems()));
      QCOMPARE(boxes.Seen().back().text, Text(Messages::EncryptionDone));
    }
    // Encryption writes into Dest, keeping the base name and taking the .CIP extension.
    QFile cipher(source.Path() + "/Dest/memo.CIP");
    QVERIFY(cipher.open(QIODevice::ReadOnly));

    StartFolder target;
    QVERIFY(target.IsValid());
    // The second folder starts with only the cipher file in Cip. That is why restoration is
    // enabled and encryption is not.
    QVERIFY(target.Add("Cip/memo.CIP", cipher.readAll()));
    SharedState state;
    TForm1 form(state, target.Services(), target.PathBytes());
    QVERIFY(Button(form, "SpButtonRestor")->isEnabled());
    QVERIFY(!Button(form, "SpButtonCipher")->isEnabled());
    form.findChild<QLineEdit*>("EditPassword")->setText("Secret7");
    ClickRow(form, 0);
    BoxAnswerer boxes({{Confirmation, {Yes, Cancel}, Yes}, {AppTitle, {"OK"}, "OK"}});
    QTest::mouseClick(Button(form, "SpButtonRestor"), Qt::LeftButton);
    QVERIFY2(boxes.AllAnswered(), qPrintable(boxes.Problems()));
    QCOMPARE(boxes.Seen().back().text, Text(Messages::RestorationDone));

    // Restoration also writes into Dest, under the .txt extension, and the bytes must equal the
    // original content.
    QFile restored(target.Path() + "/Dest/memo.txt");
    QVERIFY(restored.open(QIODevice::ReadOnly));
    QCOMPARE(restored.readAll(), content);
  }
};

// Runs each private slot in turn. There is no init or cleanup, so each test builds its own folder,
// state and window.
QTEST_MAIN(WindowEvents)
#include "window_events.moc"

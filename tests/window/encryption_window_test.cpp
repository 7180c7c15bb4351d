// The encryption run through the real window on the offscreen platform: type
// a password, click two rows, click "暗号化", answer the confirmation and the
// completion message, and find the two cipher files in Dest.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "platform/host_file_services.h"
#include "qt/form1.h"
#include "run/cipher_copy.h"
#include "support/form_driver.h"
#include "support/modal_box.h"
#include "support/start_folder.h"

class EncryptionWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void encryptsTheClickedRows();
  void aLinkInTxtIsListedButNeverRead();
};

void EncryptionWindowTest::encryptsTheClickedRows() {
  StartFolder folder;
  QVERIFY(folder.IsValid());
  for (const char* name : {"Txt/a.txt", "Txt/b.txt", "Txt/c.txt"}) QVERIFY(folder.Add(name));

  SharedState state;
  // The scan finds sources, so the window opens without a box.
  QString problem;
  std::unique_ptr<TForm1> form = OpenWithoutBoxes(state, folder, problem);
  QVERIFY2(form != nullptr, qPrintable(problem));

  auto* password = form->findChild<QLineEdit*>("EditPassword");
  auto* list = form->findChild<QListWidget*>("ListBox1");
  auto* cipher = form->findChild<QToolButton*>("SpButtonCipher");
  QVERIFY(password != nullptr && list != nullptr && cipher != nullptr);
  QVERIFY(cipher->isEnabled());
  QCOMPARE(state.FileCount, 3);

  QTest::keyClicks(password, "Pass123");
  for (int row : {0, 2}) ClickRow(list, row);
  QCOMPARE(list->item(0)->text(), QString("*a.txt"));
  QCOMPARE(list->item(1)->text(), QString(" b.txt"));
  QCOMPARE(list->item(2)->text(), QString("*c.txt"));

  BoxAnswerer answers({
      {QString::fromUtf8("確認"),
       {QString::fromUtf8("はい(&Y)"), QString::fromUtf8("ｷｬﾝｾﾙ")},
       QString::fromUtf8("はい(&Y)")},
      {QString::fromUtf8("暗号化/復元"), {"OK"}, "OK"},
  });
  // The boxes run their own event loops, so the click returns once both are
  // answered.
  QTest::mouseClick(cipher, Qt::LeftButton);
  QVERIFY2(answers.AllAnswered(), qPrintable(answers.Problems()));
  QCOMPARE(answers.Seen().size(), 2);
  QCOMPARE(answers.Seen()[0].text, QString::fromUtf8("これでよろしいか？"));
  QCOMPARE(answers.Seen()[0].icon, QMessageBox::Question);
  QCOMPARE(answers.Seen()[1].text, QString::fromUtf8("暗号化処理が完了しました！"));
  QCOMPARE(answers.Seen()[1].icon, QMessageBox::NoIcon);

  const QStringList written =
      QDir(folder.Path() + "/Dest").entryList(QDir::Files | QDir::Hidden | QDir::System);
  QCOMPARE(written, QStringList({"a.CIP", "c.CIP"}));
  // The typed password reached the header of each file.
  HostFileServices files;
  for (const char* name : {"/Dest/a.CIP", "/Dest/c.CIP"}) {
    const std::optional<HeaderLines> header = ReadHeaderLines(files, folder.PathBytes() + name);
    QVERIFY(header.has_value());
    QCOMPARE(StoredPassword(header->line1), std::optional<std::string>("Pass123"));
  }

  // The list, its marks and the password stay for the next run.
  QCOMPARE(list->item(0)->text(), QString("*a.txt"));
  QCOMPARE(list->item(2)->text(), QString("*c.txt"));
  QCOMPARE(password->text(), QString("Pass123"));
}

// A link a user put in Txt is listed as the folder holds it, but the run
// never reads the file it leads to: the link is told in the words for a
// source that cannot be read, and the other marked source is written.
void EncryptionWindowTest::aLinkInTxtIsListedButNeverRead() {
  StartFolder folder;
  QVERIFY(folder.IsValid());
  QVERIFY(folder.Add("Txt/a.txt"));
  QVERIFY(folder.Add("outside/secret.txt", "not for Dest\n"));
  QVERIFY(QFile::link(folder.Path() + "/outside/secret.txt", folder.Path() + "/Txt/link.txt"));

  SharedState state;
  QString problem;
  std::unique_ptr<TForm1> form = OpenWithoutBoxes(state, folder, problem);
  QVERIFY2(form != nullptr, qPrintable(problem));
  auto* password = form->findChild<QLineEdit*>("EditPassword");
  auto* list = form->findChild<QListWidget*>("ListBox1");
  auto* cipher = form->findChild<QToolButton*>("SpButtonCipher");
  QVERIFY(password != nullptr && list != nullptr && cipher != nullptr);
  QCOMPARE(state.FileCount, 2);
  QCOMPARE(list->item(1)->text(), QString(" link.txt"));

  QTest::keyClicks(password, "Pass123");
  for (int row : {0, 1}) ClickRow(list, row);
  BoxAnswerer answers({
      {QString::fromUtf8("確認"),
       {QString::fromUtf8("はい(&Y)"), QString::fromUtf8("ｷｬﾝｾﾙ")},
       QString::fromUtf8("はい(&Y)")},
      {QString::fromUtf8("暗号化/復元"), {"OK"}, "OK"},
  });
  QTest::mouseClick(cipher, Qt::LeftButton);
  QVERIFY2(answers.AllAnswered(), qPrintable(answers.Problems()));
  QCOMPARE(answers.Seen().size(), 2);
  QCOMPARE(answers.Seen()[1].text,
           QString::fromUtf8("次のﾌｧｲﾙは暗号化できませんでした！\nlink.txt：読み込めません"));
  QCOMPARE(QDir(folder.Path() + "/Dest").entryList(QDir::Files | QDir::Hidden | QDir::System),
           QStringList({"a.CIP"}));
}

QTEST_MAIN(EncryptionWindowTest)
#include "encryption_window_test.moc"

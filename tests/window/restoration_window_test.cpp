// The restoration run through the real window on the offscreen platform:
// start with two cipher files in Cip, made by the encryption run over another
// folder, type the password, click both rows, click "復元", answer the
// confirmation and the completion message, and find the restored files in
// Dest with their sources' bytes and times.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <array>
#include <memory>
#include <string>

#include "app/encryption_run.h"
#include "app/folder_scan.h"
#include "app/messages.h"
#include "app/row_marks.h"
#include "app/window_operations.h"
#include "platform/host_file_services.h"
#include "qt/form1.h"
#include "support/form_driver.h"
#include "support/modal_box.h"
#include "support/start_folder.h"

class RestorationWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void restoresTheClickedRows();
};

namespace {

struct Source {
  QString name;       // the source's name, and so the restored file's
  QString cipher;     // the cipher file's name in Cip
  QByteArray bytes;   // the source's content
  QDateTime written;  // the source's last-write time
};

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Stands in for the window while the encryption run makes the cipher files:
// it keeps the rows the scan writes, gives the password, answers the
// confirmation with Yes and keeps what it is told to show.
class EncryptionWindow : public WindowOperations {
 public:
  std::string RowText(int row) override { return InList(row) ? rows_[Slot(row)] : std::string(); }
  void SetRowText(int row, const std::string& text) override {
    if (InList(row)) rows_[Slot(row)] = text;
  }
  int CurrentRow() override { return -1; }
  void SetFolderText(const std::string&) override {}
  std::string PasswordText() override { return "Pass123"; }
  void EnableRunButton(RunButton, bool) override {}
  void EnableControl(WindowControl) override {}
  void ShowMessage(const std::string& text, const std::string&) override {
    messages << QString::fromStdString(text);
  }
  ConfirmAnswer Confirm(const std::string& text, const std::string&) override {
    confirmations << QString::fromStdString(text);
    return ConfirmAnswer::Yes;
  }
  void ShowError(const std::string& text, const std::string&) override {
    errors << QString::fromStdString(text);
  }
  void FocusControl(WindowControl) override {}
  void Close() override {}

  QStringList messages;
  QStringList confirmations;
  QStringList errors;

 private:
  static bool InList(int row) { return row >= 0 && row < FileLimit; }
  static std::size_t Slot(int row) { return static_cast<std::size_t>(row); }

  std::array<std::string, FileLimit> rows_;
};

}  // namespace

void RestorationWindowTest::restoresTheClickedRows() {
  StartFolder folder;
  QVERIFY(folder.IsValid());
  const QList<Source> sources = {
      {"memo.txt", "memo.CIP", "one\r\ntwo\r\n", QDateTime(QDate(2014, 5, 6), QTime(7, 8, 10))},
      {QString::fromUtf8("日本語.html"), QString::fromUtf8("日本語.CIP"),
       QByteArray("<p>") + QString::fromUtf8("日本語").toUtf8() + "</p>\n",
       QDateTime(QDate(2019, 11, 12), QTime(13, 14, 16))},
  };

  // The cipher files come from the encryption run over a second folder, so
  // the start folder's Txt stays empty and the window opens in restoration
  // mode.
  StartFolder sourceFolder;
  QVERIFY(sourceFolder.IsValid());
  for (const Source& source : sources) {
    QVERIFY(sourceFolder.Add("Txt/" + source.name, source.bytes));
    QFile written(sourceFolder.Path() + "/Txt/" + source.name);
    QVERIFY(written.open(QIODevice::ReadWrite));
    QVERIFY(written.setFileTime(source.written, QFileDevice::FileModificationTime));
  }
  HostFileServices files;
  SharedState encryption;
  encryption.TxtDir = sourceFolder.PathBytes() + "/Txt";
  encryption.DestDir = sourceFolder.PathBytes() + "/Dest";
  QVERIFY(files.MakeFolder(encryption.DestDir));
  EncryptionWindow encryptionWindow;
  TxtCheck(encryption, encryptionWindow, files);
  QCOMPARE(encryption.FileCount, 2);
  SelectAllRows(encryption, encryptionWindow);
  EncryptionRun(encryption, encryptionWindow, files);
  QCOMPARE(encryptionWindow.confirmations, QStringList{Text(Messages::ConfirmRun)});
  QCOMPARE(encryptionWindow.messages, QStringList{Text(Messages::EncryptionDone)});
  QVERIFY(encryptionWindow.errors.isEmpty());
  QVERIFY(QDir().mkpath(folder.Path() + "/Cip"));
  for (const Source& source : sources) {
    QVERIFY(QFile::copy(sourceFolder.Path() + "/Dest/" + source.cipher,
                        folder.Path() + "/Cip/" + source.cipher));
  }

  SharedState state;
  // The scan finds cipher files, so the window opens without a box.
  QString problem;
  std::unique_ptr<TForm1> form = OpenWithoutBoxes(state, folder, problem);
  QVERIFY2(form != nullptr, qPrintable(problem));

  auto* password = form->findChild<QLineEdit*>("EditPassword");
  auto* list = form->findChild<QListWidget*>("ListBox1");
  auto* restor = form->findChild<QToolButton*>("SpButtonRestor");
  QVERIFY(password != nullptr && list != nullptr && restor != nullptr);
  QVERIFY(restor->isEnabled());
  QCOMPARE(state.FileCount, 2);

  QTest::keyClicks(password, "Pass123");
  for (int row : {0, 1}) ClickRow(list, row);
  QCOMPARE(list->item(0)->text(), "*" + sources[0].cipher);
  QCOMPARE(list->item(1)->text(), "*" + sources[1].cipher);

  BoxAnswerer answers({
      {QString::fromUtf8("確認"),
       {QString::fromUtf8("はい(&Y)"), QString::fromUtf8("ｷｬﾝｾﾙ")},
       QString::fromUtf8("はい(&Y)")},
      {QString::fromUtf8("暗号化/復元"), {"OK"}, "OK"},
  });
  // The boxes run their own event loops, so the click returns once both are
  // answered.
  QTest::mouseClick(restor, Qt::LeftButton);
  QVERIFY2(answers.AllAnswered(), qPrintable(answers.Problems()));
  QCOMPARE(answers.Seen().size(), 2);
  QCOMPARE(answers.Seen()[0].text, QString::fromUtf8("これでよろしいか？"));
  QCOMPARE(answers.Seen()[1].text, QString::fromUtf8("復元処理が完了しました！"));

  QStringList restored =
      QDir(folder.Path() + "/Dest").entryList(QDir::Files | QDir::Hidden | QDir::System);
  restored.sort();
  QStringList expected = {sources[0].name, sources[1].name};
  expected.sort();
  QCOMPARE(restored, expected);
  for (const Source& source : sources) {
    QFile file(folder.Path() + "/Dest/" + source.name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), source.bytes);
    // The sources' seconds are even, so the 2-second packing keeps them.
    QCOMPARE(QFileInfo(file).lastModified(), source.written);
  }

  // The list, its marks and the password stay for the next run.
  QCOMPARE(list->item(0)->text(), "*" + sources[0].cipher);
  QCOMPARE(password->text(), QString("Pass123"));
}

QTEST_MAIN(RestorationWindowTest)
#include "restoration_window_test.moc"

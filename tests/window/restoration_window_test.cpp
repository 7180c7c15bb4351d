// The restoration run through the real window on the offscreen platform:
// start with two cipher files in Cip, type the password, click both rows,
// click "復元", answer the confirmation and the completion message, and find
// the restored files in Dest with their sources' bytes and times.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "app/form1.h"
#include "cipher/cipher_file.h"
#include "platform/file_names.h"
#include "platform/posix_file_services.h"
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

  // The sources live outside Txt, so the window opens in restoration mode.
  PosixFileServices files;
  QVERIFY(QDir().mkpath(folder.Path() + "/Cip"));
  for (const Source& source : sources) {
    QVERIFY(folder.Add("Src/" + source.name, source.bytes));
    QFile written(folder.Path() + "/Src/" + source.name);
    QVERIFY(written.open(QIODevice::ReadWrite));
    QVERIFY(written.setFileTime(source.written, QFileDevice::FileModificationTime));
    written.close();
    const std::string sourcePath = QFile::encodeName(written.fileName()).toStdString();
    const std::optional<std::int32_t> date = files.LastWriteTime(sourcePath);
    QVERIFY(date.has_value());
    QCOMPARE(WriteCipherFile(
                 files, QFile::encodeName(folder.Path() + "/Cip/" + source.cipher).toStdString(),
                 "Pass123", FileExtension(source.name.toStdString()), *date, sourcePath),
             CipherWriteResult::Written);
  }

  SharedState state;
  std::unique_ptr<TForm1> form;
  {
    // The scan finds cipher files, so the window opens without a box.
    BoxAnswerer none({});
    form = std::make_unique<TForm1>(state, folder.Services());
    QVERIFY2(none.AllAnswered(), qPrintable(none.Problems()));
  }
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));

  auto* password = form->findChild<QLineEdit*>("EditPassword");
  auto* list = form->findChild<QListWidget*>("ListBox1");
  auto* restor = form->findChild<QToolButton*>("SpButtonRestor");
  QVERIFY(password != nullptr && list != nullptr && restor != nullptr);
  QVERIFY(restor->isEnabled());
  QCOMPARE(state.FileCount, 2);

  QTest::keyClicks(password, "Pass123");
  for (int row : {0, 1}) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
  }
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

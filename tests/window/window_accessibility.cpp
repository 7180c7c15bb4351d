// What a screen reader learns of the window through Qt's accessibility
// interfaces: every control a person acts on or reads has its name and
// role, the password field is a password field whose text is never handed
// out, and each row reads as its file name and its mark.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <memory>

#include "qt/form1.h"
#include "support/form_driver.h"
#include "support/start_folder.h"
#include "window_reference.h"

namespace {

QAccessible::Role RoleOf(Reference::Role role) {
  switch (role) {
    case Reference::Role::Label:
      return QAccessible::StaticText;
    case Reference::Role::PushButton:
      return QAccessible::Button;
    case Reference::Role::PasswordText:
    case Reference::Role::Text:
      return QAccessible::EditableText;
    case Reference::Role::List:
      return QAccessible::List;
  }
  return QAccessible::NoRole;
}

}  // namespace

class WindowAccessibility : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    folder_ = std::make_unique<StartFolder>();
    QVERIFY(folder_->IsValid());
    for (const char* name : {"Txt/memo.txt", "Txt/a*b.txt", "Txt/手紙.txt"})
      QVERIFY(folder_->Add(QString::fromUtf8(name)));
    state_ = SharedState();
    QString problem;
    form_ = OpenWithoutBoxes(state_, *folder_, problem);
    QVERIFY2(form_ != nullptr, qPrintable(problem));
  }
  void cleanup() {
    form_.reset();
    folder_.reset();
  }

  void controlsHaveNamesAndRoles_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("password");
    for (const Reference::Spoken& spoken : Reference::SpokenControls) {
      QTest::newRow(spoken.control)
          << spoken.control << static_cast<int>(RoleOf(spoken.role))
          << QString::fromUtf8(spoken.name) << (spoken.role == Reference::Role::PasswordText);
    }
    // Every label reads as its text.
    for (const Reference::Control& control : Reference::Controls) {
      if (control.kind != Reference::Kind::Label) continue;
      QTest::newRow(control.name) << control.name << static_cast<int>(QAccessible::StaticText)
                                  << QString::fromUtf8(control.text) << false;
    }
  }
  void controlsHaveNamesAndRoles() {
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(bool, password);
    auto* widget = form_->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible != nullptr && accessible->isValid());
    QCOMPARE(static_cast<int>(accessible->role()), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->state().passwordEdit, password);
  }

  // Whatever is typed, the password field hands out no character of it:
  // not as its value, its name, its description nor through its text,
  // which is one mask character for each character typed, as the field
  // shows it. Its description tells how many are typed, and its rules.
  void passwordIsNeverExposed() {
    auto* edit = form_->findChild<QLineEdit*>("EditPassword");
    edit->setText("Zq7xW3k");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(accessible != nullptr);
    for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Help}) {
      const QString told = accessible->text(kind);
      for (QChar character : QStringLiteral("Zq7xW3k"))
        QVERIFY2(!told.contains(character), qPrintable(QString("%1: %2").arg(kind).arg(told)));
    }
    QCOMPARE(accessible->text(QAccessible::Description),
             QString::fromUtf8(
                 "7 桁入力済み、半角（英・数・符号）で７桁入力、大文字と小文字は区別される"));
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->characterCount(), 7);
    QCOMPARE(text->text(0, text->characterCount()), QString(7, u'*'));
    // A reader moving the cursor asks for the character, word or line at it.
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(3, QAccessible::CharBoundary, &start, &end), QString("*"));
    QCOMPARE(start, 3);
    QCOMPARE(end, 4);
    QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), QString(7, u'*'));
    edit->setSelection(1, 3);
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 1);
    QCOMPARE(end, 4);
  }

  // Each row reads as its whole file name and whether it is marked; a mark
  // follows a click. A reader hears as many rows as there are files: the
  // empty rows drawn below them are none.
  void rowsReadAsNameAndMark() {
    auto* list = form_->findChild<QListWidget*>("ListBox1");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::List);
    QCOMPARE(accessible->childCount(), 3);
    QCOMPARE(accessible->child(3), nullptr);
    QCOMPARE(list->count(), 20);
    auto reading = [&](int row) { return accessible->child(row)->text(QAccessible::Name); };
    QCOMPARE(reading(0), QString::fromUtf8("a*b.txt 未選択"));
    QCOMPARE(reading(1), QString::fromUtf8("memo.txt 未選択"));
    QCOMPARE(reading(2), QString::fromUtf8("手紙.txt 未選択"));
    QCOMPARE(accessible->indexOfChild(accessible->child(2)), 2);
    QCOMPARE(accessible->child(2)->parent(), accessible);
    ClickRow(list, 1);
    QCOMPARE(reading(1), QString::fromUtf8("memo.txt 選択"));
    QCOMPARE(accessible->child(1)->role(), QAccessible::ListItem);
    // The current row is the one that has the focus, for a reader to speak
    // as the list takes it.
    QVERIFY(accessible->child(1)->state().selected);
    QVERIFY(!accessible->child(0)->state().selected);
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    list->setFocus(Qt::TabFocusReason);
    QVERIFY(list->hasFocus());
    QCOMPARE(accessible->focusChild(), accessible->child(1));
    QVERIFY(accessible->child(1)->state().focused);
    form_->SpButtonAllClearClick();
    QCOMPARE(reading(1), QString::fromUtf8("memo.txt 未選択"));
  }

  // The fields' captions are their labels, for assistive technology that
  // follows the relation rather than the name.
  void captionsLabelTheirFields_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("field");
    QTest::newRow("Password") << "LabelMsg02"
                              << "EditPassword";
    QTest::newRow("folder") << "LabelMsg04"
                            << "Edit1";
    QTest::newRow("list") << "LabelMsg03"
                          << "ListBox1";
  }
  void captionsLabelTheirFields() {
    QFETCH(QString, label);
    QFETCH(QString, field);
    QCOMPARE(form_->findChild<QLabel*>(label)->buddy(), form_->findChild<QWidget*>(field));
  }

 private:
  SharedState state_;
  std::unique_ptr<StartFolder> folder_;
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(WindowAccessibility)
#include "window_accessibility.moc"

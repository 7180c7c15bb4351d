// The window as built: every control where the design puts it, with its
// texts, colours and font styles; the window's size, caption and boxes; the
// tooltips; the focus order; the placement's left edge; the pictures.

#include <QApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <memory>

#include "app/window_placement.h"
#include "qt/form1.h"
#include "support/label_text.h"
#include "support/modal_box.h"
#include "support/start_folder.h"
#include "window_reference.h"

namespace {

// The reference's colour as Qt's; an invalid colour for the parent's.
QColor ColourOf(Reference::Rgb colour) {
  // The reference's parent marker becomes an invalid QColor. controls() reads an invalid colour as
  // "inherit the parent's", so such rows compare against the parent's palette instead of a fixed
  // value.
  if (Reference::IsParent(colour)) return {};
  return {colour.red, colour.green, colour.blue};
}

// Each kind maps to the exact Qt class name that controls() compares with
// metaObject()->className(), so a Panel must be a plain QFrame and not a subclass. A kind missing
// from the switch yields an empty name, which no widget's class matches.
QString ClassOf(Reference::Kind kind) {
  switch (kind) {
    case Reference::Kind::Panel:
      return "QFrame";
    case Reference::Kind::Label:
      return "QLabel";
    case Reference::Kind::SpeedButton:
      return "QToolButton";
    case Reference::Kind::GroupBox:
      return "QGroupBox";
    case Reference::Kind::Edit:
      return "QLineEdit";
    case Reference::Kind::ListBox:
      return "QListWidget";
  }
  return {};
}

// Reads the text each class shows: title for a group box, text for the others. A frame or list
// yields an empty string, so their reference rows must carry empty text.
QString ShownText(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QToolButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
  return {};
}

}  // namespace

class WindowLayout : public QObject {
  Q_OBJECT

 private slots:
  // One window is built here and shared by every test below. The answerer is created before TForm1
  // because the start-up box appears while the window is being constructed; AllAnswered is checked
  // only after construction returns.
  void initTestCase() {
    // Over an empty folder the window keeps the look of its design: no rows,
    // no folder text, both run buttons disabled. Start-up says there are no
    // files.
    folder_ = std::make_unique<StartFolder>();
    QVERIFY(folder_->IsValid());
    // Expects exactly one box with the app title and a lone OK button, and answers it with OK.
    BoxAnswerer noFiles({{QString::fromUtf8("暗号化/復元"), {"OK"}, "OK"}});
    form_ = std::make_unique<TForm1>(state_, folder_->Services(), folder_->PathBytes());
    QVERIFY2(noFiles.AllAnswered(), qPrintable(noFiles.Problems()));
  }
  // The window is released before the folder whose services and path it was given.
  void cleanupTestCase() {
    form_.reset();
    folder_.reset();
  }

  // Every control against the reference rows, which are typed apart from
  // the window's own design.
  void controls_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");

    // One row per reference control, tagged with the control's name. controls() uses that tag as
    // the objectName to find the widget. A parent-coloured background becomes an invalid colour,
    // which skips the background checks.
    for (const Reference::Control& control : Reference::Controls) {
      QTest::newRow(control.name) << ClassOf(control.kind) << QString(control.parent)
                                  << QRect(control.left, control.top, control.width, control.height)
                                  << QString::fromUtf8(control.text) << ColourOf(control.colour)
                                  << (Reference::IsParent(control.background)
                                          ? QColor()
                                          : ColourOf(control.background))
                                  << control.bold << control.underlined;
    }
  }

  void controls() {
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(QColor, background);
    QFETCH(bool, bold);
    QFETCH(bool, underline);

    // findChild searches recursively, so controls inside group boxes are found by name alone.
    const QString name = QTest::currentDataTag();
    auto* widget = form_->findChild<QWidget*>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    QCOMPARE(QString(widget->metaObject()->className()), kind);
    // The parent is compared by objectName, so a control inside a group box must name that box.
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    // A label whose text the font draws wider than the design grows to it.
    if (const auto* label = qobject_cast<const QLabel*>(widget))
      geometry.setWidth(std::max(geometry.width(), TextWidth(label)));
    // For example, a label designed 50 wide whose text measures 63 is expected at width 63. A text
    // measuring 40 leaves the design's 50.
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(ShownText(widget), text);

    // The role comes from the widget itself, so each class is checked on its own text role. An
    // invalid reference colour expects the parent's active colour, meaning the widget inherited
    // it.
    const QPalette::ColorRole role = widget->foregroundRole();
    const QColor expected =
        colour.isValid() ? colour : widget->parentWidget()->palette().color(QPalette::Active, role);
    QCOMPARE(widget->palette().color(QPalette::Active, role), expected);
    // Checking Inactive too keeps the colour the same when the window loses focus.
    QCOMPARE(widget->palette().color(QPalette::Inactive, role), expected);
    if (background.isValid()) {
      // Without autoFillBackground the Window colour set in the palette would not be painted.
      QVERIFY(widget->autoFillBackground());
      QCOMPARE(widget->palette().color(QPalette::Window), background);
    }

    QCOMPARE(widget->font().bold(), bold);
    QCOMPARE(widget->font().underline(), underline);
    QCOMPARE(widget->font().families(), form_->font().families());
    // Every control must share the form's font families and its 12-pixel size; only bold and
    // underline may differ.
    QCOMPARE(widget->font().pixelSize(), 12);
  }

  // Every label shows the whole of its text: the label's own font draws it
  // no wider than the label.
  void labelsShowTheirWholeText_data() {
    QTest::addColumn<QString>("name");
    for (const Reference::Control& control : Reference::Controls)
      if (control.kind == Reference::Kind::Label) QTest::newRow(control.name) << control.name;
  }
  void labelsShowTheirWholeText() {
    QFETCH(QString, name);
    const auto* label = form_->findChild<QLabel*>(name);
    QVERIFY(label != nullptr);
    // A wrapping label could fit a long text by breaking it into lines, so wrapping must be off
    // for the width check to mean the text fits on one line.
    QCOMPARE(label->wordWrap(), false);
    QVERIFY2(TextWidth(label) <= label->contentsRect().width(),
             qPrintable(QString("the text is %1 pixels wide, the label %2")
                            .arg(TextWidth(label))
                            .arg(label->contentsRect().width())));
  }

  // The window has these 35 controls and no others.
  void controlsAreTheDesignedOnes() {
    // In declaration order.
    QStringList expected = QStringLiteral(
                               "PanelBar Panel1 Panel2 Panel3 PanelExit SpButtonExit "
                               "SpButtonAllSelect SpButtonAllClear SpButtonCipher SpButtonRestor "
                               "GroupBox1 GroupBox2 GroupBox3 ListBox1 EditPassword Edit1 "
                               "LabelMsg01 LabelMsg02 LabelMsg03 LabelMsg04 LabelMsg07 LabelMsg08 "
                               "LabelMsg09 LabelMsg10 LabelMsg12 LabelMsg21 LabelMsg22 LabelMsg23 "
                               "LabelMsg24 LabelMsg25 LabelMsg27 LabelMsg26 LabelMsg32 LabelMsg30 "
                               "LabelMsg11")
                               .split(' ');
    // Only widgets of the six control classes are gathered, searched recursively. QFrame is
    // matched by exact class name because QLabel and QListWidget descend from QFrame and would
    // otherwise also count as panels.
    QStringList names;
    for (const QWidget* child : form_->findChildren<QWidget*>()) {
      if (child->metaObject()->className() == QStringLiteral("QFrame") ||
          child->inherits("QLabel") || child->inherits("QToolButton") ||
          child->inherits("QGroupBox") || child->inherits("QLineEdit") ||
          child->inherits("QListWidget")) {
        names << child->objectName();
      }
    }
    // Both lists are sorted, so the order written above does not matter to the comparison. A
    // duplicated name would still appear twice and fail.
    expected.sort();
    names.sort();
    QCOMPARE(names, expected);
  }

  void window() {
    QCOMPARE(form_->objectName(), QStringLiteral("Form1"));
    const QSize size(Reference::ClientWidth, Reference::ClientHeight);
    QCOMPARE(form_->size(), size);
    // Equal minimum and maximum sizes fix the window at the reference client size, so it cannot be
    // resized.
    QCOMPARE(form_->minimumSize(), size);
    QCOMPARE(form_->maximumSize(), size);
    QCOMPARE(form_->windowTitle(), QString::fromUtf8(Reference::Caption));
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!form_->windowIcon().isNull());

    // QCOMPARE on the list also checks the families' order of preference.
    const QStringList families{QString::fromUtf8("ＭＳ Ｐゴシック"), "MS PGothic", "IPAPGothic"};
    QCOMPARE(form_->font().families(), families);
    QCOMPARE(form_->font().pixelSize(), 12);
  }

  void listHasTwentyRowsOfTwelvePixels() {
    auto* list = form_->findChild<QListWidget*>("ListBox1");
    QCOMPARE(list->count(), 20);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    for (int row = 0; row < list->count(); ++row) {
      // Each of the 20 rows must be exactly 12 pixels high.
      QCOMPARE(list->visualItemRect(list->item(row)).height(), 12);
    }
    // All twenty fit without scrolling.
    QVERIFY(list->visualItemRect(list->item(19)).bottom() < list->viewport()->height());
  }

  void placement_data() {
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("left");
    // The expected left edge is the difference halved with truncation toward zero. For example,
    // 1024−480=544 gives 272; 1025−480=545 also gives 272. With a narrower screen, 400−481=−81
    // gives −40, where rounding down would give −41.
    QTest::newRow("even difference") << 1024 << 480 << 272;
    QTest::newRow("odd difference rounds down") << 1025 << 480 << 272;
    QTest::newRow("as wide as the screen") << 480 << 480 << 0;
    QTest::newRow("narrower screen rounds toward zero") << 400 << 481 << -40;
    QTest::newRow("narrower screen, even") << 400 << 480 << -40;
  }
  void placement() {
    QFETCH(int, screenWidth);
    QFETCH(int, windowWidth);
    QFETCH(int, left);
    QCOMPARE(WindowLeft(screenWidth, windowWidth), left);
  }

  void tooltips_data() {
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("shown");
    // Rows are tagged with the button's name. The hint text is always kept in the "hint" property,
    // but toolTip is set only when the hint is shown.
    for (const Reference::Hint& hint : Reference::Hints)
      QTest::newRow(hint.button) << QString::fromUtf8(hint.text) << hint.shown;
  }
  void tooltips() {
    QFETCH(QString, hint);
    QFETCH(bool, shown);
    auto* button = form_->findChild<QToolButton*>(QTest::currentDataTag());
    QVERIFY(button != nullptr);
    QCOMPARE(button->property("hint").toString(), hint);
    QCOMPARE(button->toolTip(), shown ? hint : QString());

    // What the user sees when the mouse rests on the button.
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // A tooltip left from the previous row is hidden first and waited out, so it cannot pass for
    // this row's.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    const QPoint centre = button->rect().center();
    // A ToolTip help event at the button's centre, with its global position, stands in for the
    // mouse resting there.
    QHelpEvent rest(QEvent::ToolTip, centre, button->mapToGlobal(centre));
    QApplication::sendEvent(button, &rest);
    if (shown) {
      QTRY_VERIFY(QToolTip::isVisible());
      QCOMPARE(QToolTip::text(), hint);
    } else {
      // Checked right after the event, without waiting.
      QVERIFY(!QToolTip::isVisible());
    }
    QToolTip::hideText();
  }

  void focusOrder() {
    auto* password = form_->findChild<QWidget*>("EditPassword");
    auto* folder = form_->findChild<QWidget*>("Edit1");
    auto* list = form_->findChild<QWidget*>("ListBox1");
    form_->show();
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // On activation the focus starts in the password field.
    QCOMPARE(QApplication::focusWidget(), password);

    // Tab walks folder field, list, then back to password, so the cycle holds exactly these three
    // widgets.
    for (QWidget* next : {folder, list, password}) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }

    // The speed buttons take no focus, not even from a click.
    for (QToolButton* button : form_->findChildren<QToolButton*>()) {
      QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
    // After clicking a speed button, the focus stays where it was.
    QTest::mouseClick(form_->findChild<QWidget*>("SpButtonAllSelect"), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), password);
  }

  void runButtonsAreDisabledAtFirst() {
    // With nothing to work on, neither run is offered.
    QVERIFY(!form_->findChild<QWidget*>("SpButtonCipher")->isEnabled());
    QVERIFY(!form_->findChild<QWidget*>("SpButtonRestor")->isEnabled());
    // The password field and label stay enabled, showing that the disabling touches only the run
    // buttons, not the whole window.
    QVERIFY(form_->findChild<QWidget*>("EditPassword")->isEnabled());
    QVERIFY(form_->findChild<QWidget*>("LabelMsg02")->isEnabled());
  }

  // Each caption sits on its frame's top line, as on the platform the window
  // was designed for, so that the frame runs above the group's first label
  // rather than through it.
  void groupCaptionsSitOnTheFrame_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("firstLabel");
    QTest::newRow("GroupBox1") << "GroupBox1"
                               << "LabelMsg21";
    QTest::newRow("GroupBox2") << "GroupBox2"
                               << "LabelMsg09";
    QTest::newRow("GroupBox3") << "GroupBox3"
                               << "LabelMsg30";
  }
  void groupCaptionsSitOnTheFrame() {
    QFETCH(QString, group);
    QFETCH(QString, firstLabel);
    auto* box = form_->findChild<QGroupBox*>(group);
    auto* label = form_->findChild<QLabel*>(firstLabel);
    QVERIFY(box != nullptr && label != nullptr);
    QCOMPARE(label->parentWidget(), box);

    // The group alone, without its labels.
    QImage image(box->size(), QImage::Format_RGB32);
    image.fill(box->palette().color(QPalette::Window));
    // Only the box's own background and frame are drawn, without its child labels. The pixel at
    // the centre is then taken as the empty background.
    box->render(&image, {}, {}, QWidget::DrawWindowBackground);
    const QRgb background = image.pixel(box->width() / 2, box->height() / 2);

    // The frame's top line, right of the caption.
    int frameTop = -1;
    // The column 10 pixels from the right edge lies right of any caption, so the first
    // non-background pixel found going down it is the frame's top line.
    for (int y = 0; y < image.height() && frameTop < 0; ++y)
      if (image.pixel(box->width() - 10, y) != background) frameTop = y;
    QVERIFY(frameTop >= 0);

    // The caption's rows: the line is left out beneath the caption, so
    // whatever is drawn there is text.
    const int captionEnd = 8 + box->fontMetrics().horizontalAdvance(box->title());
    int captionTop = -1;
    int captionBottom = -1;
    for (int y = 0; y < image.height() / 2; ++y) {
      for (int x = 8; x < captionEnd; ++x) {
        if (image.pixel(x, y) == background) continue;
        if (captionTop < 0) captionTop = y;
        captionBottom = y;
      }
    }
    QVERIFY(captionTop >= 0);
    // The line must fall strictly between the caption's top and bottom rows, meaning the caption
    // straddles it.
    QVERIFY2(captionTop < frameTop && frameTop < captionBottom,
             qPrintable(QString("caption rows %1-%2, frame line at %3")
                            .arg(captionTop)
                            .arg(captionBottom)
                            .arg(frameTop)));
    // The etched line is two pixels high; the first label starts below it.
    QVERIFY2(frameTop + 2 <= label->y(), qPrintable(QString("frame line at %1").arg(frameTop)));
  }

  void pictures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // Both pictures are loaded from Qt resources and must be 8-bit indexed with at most 16
    // colours.
    QTest::newRow("window icon") << ":/pictures/txtcip_icon.bmp" << QSize(32, 32);
    QTest::newRow("exit button") << ":/pictures/exit_button.bmp" << QSize(40, 20);
  }
  void pictures() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QVERIFY(image.colorCount() <= 16);
  }

  void exitButtonShowsOneHalfOfItsPicture() {
    auto* exit = form_->findChild<QToolButton*>("SpButtonExit");
    const QImage picture(":/pictures/exit_button.bmp");
    // The 40×20 picture holds two 20×20 halves: the left half for the normal state, the right half
    // for the disabled state. Both sides are converted to RGB32 so that only the pixels are
    // compared, not their formats.
    const QImage normal = exit->icon().pixmap(QSize(20, 20), QIcon::Normal).toImage();
    const QImage disabled = exit->icon().pixmap(QSize(20, 20), QIcon::Disabled).toImage();
    const QImage::Format format = QImage::Format_RGB32;
    QCOMPARE(normal.convertToFormat(format), picture.copy(0, 0, 20, 20).convertToFormat(format));
    QCOMPARE(disabled.convertToFormat(format), picture.copy(20, 0, 20, 20).convertToFormat(format));
  }

 private:
  // These are declared in this order, so they are destroyed in reverse: window, then folder, then
  // state.
  SharedState state_;
  std::unique_ptr<StartFolder> folder_;
  std::unique_ptr<TForm1> form_;
};

// QTEST_MAIN creates the application and runs the private slots in declaration order, each _data
// function feeding its test's rows.
QTEST_MAIN(WindowLayout)
#include "window_layout.moc"

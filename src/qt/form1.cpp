#include "qt/form1.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QValidator>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "app/list_keys.h"
#include "app/messages.h"
#include "app/password_limit.h"
#include "app/row_marks.h"
#include "app/spoken_messages.h"
#include "app/spoken_readings.h"
#include "app/start_up.h"
#include "app/window_design.h"
#include "app/window_placement.h"
#include "platform/text_encoding.h"
#include "qt/window_accessibility.h"

namespace {

QColor ToQColor(DesignColour colour) { return {colour.red, colour.green, colour.blue}; }

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The password field takes what CP932 can hold, up to the limit in CP932
// bytes, so that a full-width character counts as two. Like a length-limited
// edit box, it keeps of an insertion (a key, a paste, an input method's
// commit) the first characters that fit, dropping the ones CP932 cannot
// hold, rather than refusing the whole of it.
class Cp932LimitValidator : public QValidator {
 public:
  using QValidator::QValidator;

  // Called when an insertion was cut because the field was full.
  std::function<void()> cut;

  State validate(QString& input, int& position) const override {
    if (FitsPasswordField(input.toStdString())) {
      accepted_ = input;
      return Acceptable;
    }
    // What the edit changed: the text before the cursor that the accepted
    // text began with, and the text after it that the accepted text ended
    // with, stay; what lies between was inserted.
    const qsizetype cursor = std::clamp<qsizetype>(position, 0, input.size());
    qsizetype prefix = 0;
    while (prefix < cursor && prefix < accepted_.size() && input[prefix] == accepted_[prefix])
      ++prefix;
    qsizetype suffix = 0;
    while (suffix < input.size() - cursor && suffix < accepted_.size() - prefix &&
           input[input.size() - 1 - suffix] == accepted_[accepted_.size() - 1 - suffix])
      ++suffix;
    const QString before = input.left(prefix);
    const QString after = input.right(suffix);
    const QString inserted = input.mid(prefix, input.size() - prefix - suffix);
    if (!FitsPasswordField((before + after).toStdString())) return Invalid;
    const FittedInsertion fitted =
        FittingInsertion(before.toStdString(), inserted.toStdString(), after.toStdString());
    const QString kept = QString::fromStdString(fitted.kept);
    input = before + kept + after;
    if (fitted.full && cut) cut();
    position = static_cast<int>(before.size() + kept.size());
    accepted_ = input;
    return Acceptable;
  }

 private:
  // The field's text as this validator last let it stand.
  mutable QString accepted_;
};

// The name a row shows, without its mark: the row's text from its second
// character on.
QString ShownName(const QModelIndex& index) { return index.data().toString().mid(1); }

// The rows of the file list. Every row is as high as the font, so that all
// 20 fit without scrolling. A mark shows as the row's "*" alone: only the
// current row of the list that has the focus is highlighted, and framed as
// the list's focus, so that a keyboard user tells the focus from a mark,
// and sees where the focus is. A row whose name the list's edge cuts shows
// the whole of it as its tool tip.
class FileRowDelegate : public QStyledItemDelegate {
 public:
  FileRowDelegate(int rowHeight, QObject* parent)
      : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight_};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool focused = view != nullptr && view->hasFocus() && view->currentIndex() == index;
    QStyleOptionViewItem shown(option);
    shown.state.setFlag(QStyle::State_Selected, focused);
    // The style's own focus frame is faint on the highlight; ours is drawn
    // below.
    shown.state.setFlag(QStyle::State_HasFocus, false);
    QStyledItemDelegate::paint(painter, shown, index);
    if (!focused) return;
    // A frame a pixel wide at the design's scale, in the text's colour,
    // just inside the row.
    const QColor frame = option.palette.color(QPalette::Active, QPalette::Text);
    const QRect row = option.rect;
    painter->fillRect(QRect(row.left(), row.top(), row.width(), 1), frame);
    painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), frame);
    painter->fillRect(QRect(row.left(), row.top(), 1, row.height()), frame);
    painter->fillRect(QRect(row.right(), row.top(), 1, row.height()), frame);
  }

  // Whether the list's edge cuts the name of the row at `index`.
  bool IsCut(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem shown(option);
    initStyleOption(&shown, index);
    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &shown, option.widget);
    return shown.fontMetrics.horizontalAdvance(shown.text) > text.width();
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip || !index.isValid() || ShownName(index).isEmpty() ||
        !IsCut(option, index))
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), ShownName(index), view->viewport(), option.rect);
    return true;
  }

 private:
  int rowHeight_;
};

// The list's name for the key of `event`; the keypad's Enter is Enter.
ListKey ListKeyOf(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      return ListKey::Up;
    case Qt::Key_Down:
      return ListKey::Down;
    case Qt::Key_Home:
      return ListKey::Home;
    case Qt::Key_End:
      return ListKey::End;
    case Qt::Key_PageUp:
      return ListKey::PageUp;
    case Qt::Key_PageDown:
      return ListKey::PageDown;
    case Qt::Key_Space:
      return ListKey::Space;
    case Qt::Key_A:
      return ListKey::A;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return ListKey::Enter;
    default:
      return ListKey::Other;
  }
}

KeyModifiers ModifiersOf(const QKeyEvent* event) {
  const Qt::KeyboardModifiers held = event->modifiers();
  return {.control = held.testFlag(Qt::ControlModifier),
          .shift = held.testFlag(Qt::ShiftModifier),
          .alt = held.testFlag(Qt::AltModifier)};
}

// The file list raises one click notification for each left press on a row,
// when its button comes up, wherever the mouse then is; a press that drags
// onto other rows makes the last of them current, and the notification is
// for that row. Its keys are the window's (Form1Shape::PressListKey).
// Qt's own signals do not line up with that: `clicked` needs the release on
// the pressed row and comes once for a double click, and `currentRowChanged`
// fires for mouse and keyboard alike and never for the current row.
//
// The list that takes the focus other than by a press starts at its first
// file, so that the first key already acts on a row the user sees framed.
//
// The current row's whole name shows as a tool tip on the row, while the
// list has the focus, where the list's edge cuts it.
class FileListBox : public QListWidget {
 public:
  explicit FileListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::currentRowChanged, this, [this] { ShowCurrentName(); });
  }

  // The window whose list this is.
  Form1Shape* form = nullptr;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QListWidget::focusInEvent(event);
    // A press picks its own row, and a press below the rows leaves the
    // list without one.
    if (event->reason() != Qt::MouseFocusReason && form != nullptr) {
      form->ShowStartRow();
      // A reader hears of the list first, then of the row it lands on,
      // then, the first time, the list's keys.
      QTimer::singleShot(0, this, [this] {
        TellCurrentRow(this);
        if (hasFocus()) form->TellListKeysOnce();
      });
    }
    ShowCurrentName();
  }

  void focusOutEvent(QFocusEvent* event) override {
    QListWidget::focusOutEvent(event);
    QToolTip::hideText();
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (BeginPress(event)) QListWidget::mousePressEvent(event);
  }

  // The second press of a double click arrives as a double-click event; it
  // counts as a press of its own.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (BeginPress(event)) QListWidget::mouseDoubleClickEvent(event);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    // A drag off the rows, or one that began off them, moves nothing: the
    // current row stays where the drag last left it.
    const bool dragging = event->buttons().testFlag(Qt::LeftButton);
    if (dragging && (!pressedOnRow_ || !indexAt(event->position().toPoint()).isValid())) {
      event->accept();
      return;
    }
    QListWidget::mouseMoveEvent(event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    QListWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !pressedOnRow_) return;
    pressedOnRow_ = false;
    if (form != nullptr) form->ListBox1Click();
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (form != nullptr && form->PressListKey(ListKeyOf(event), ModifiersOf(event))) return;
    QListWidget::keyPressEvent(event);
  }

 private:
  // Only the left button picks rows, and a press below the rows leaves the
  // current row and its highlight alone: such a press is taken here and
  // goes no further.
  bool BeginPress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !indexAt(event->position().toPoint()).isValid()) {
      event->accept();
      return false;
    }
    pressedOnRow_ = true;
    return true;
  }

  // Shows the current row's whole name beside it where the list's edge
  // cuts it; a key or a click that moves on hides it again.
  void ShowCurrentName() {
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || ShownName(current).isEmpty()) {
      QToolTip::hideText();
      return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(current);
    const auto* rows = static_cast<const FileRowDelegate*>(itemDelegate());
    if (!rows->IsCut(option, current)) {
      QToolTip::hideText();
      return;
    }
    QToolTip::showText(viewport()->mapToGlobal(option.rect.bottomLeft()), ShownName(current),
                       viewport(), option.rect);
  }

  // Set from a left press on a row until its release.
  bool pressedOnRow_ = false;
};

// The folder field shows where the run reads and is never read back. A
// reader hears it entered once, with its text, so it is entered without
// selecting that text, and Enter there tells why it starts nothing.
class FolderField : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

  Form1Shape* form = nullptr;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    // Qt selects a field's text as Tab enters it, and a reader speaks the
    // selection before the field, and again as it is undone on the way
    // out.
    QFocusEvent entered(event->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&entered);
  }

  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && form != nullptr && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      form->PressFolderEnter();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
};

// The password field selects its text as Tab or Shift+Tab enters it, as
// fields do, once a reader has heard that the field has the focus: Qt
// selects it before it tells of the focus, and a reader then hears a stray
// "selected" ahead of the field.
class PasswordField : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    const bool tabbed =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QFocusEvent entered(event->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&entered);
    if (tabbed) {
      QTimer::singleShot(0, this, [this] {
        if (hasFocus()) selectAll();
      });
    }
  }

  // The selection stays as the field is left, as a field's does on the
  // platform the window was designed for; undone, a reader would hear
  // "unselected" on the way out.
  void focusOutEvent(QFocusEvent* event) override {
    if (event->reason() == Qt::PopupFocusReason) {
      QLineEdit::focusOutEvent(event);
      return;
    }
    QFocusEvent left(event->type(), Qt::ActiveWindowFocusReason);
    QLineEdit::focusOutEvent(&left);
  }
};

QFrame* MakePanel(QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  return panel;
}

QLabel* MakeLabel(QWidget* parent, const QString& text) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QToolButton* MakeSpeedButton(QWidget* parent, const QString& text) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Speed buttons never take the focus, which stays in the password field.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// A group box drawn as on the platform the window was designed for: the
// frame's top line runs through the middle of the caption, which interrupts
// it a little from the left edge, so the frame encloses the whole of the
// group's first row. Qt's styles draw the caption above the frame instead,
// and the frame's top line then crosses that row.
class CaptionOnFrameGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    constexpr int CaptionLeft = 8;
    const QFontMetrics metrics = fontMetrics();
    const QRect caption(CaptionLeft, 0, metrics.horizontalAdvance(title()), metrics.height());

    // The frame is the etched line of that platform's group boxes, a dark
    // line over a light one; styles that place the frame themselves would
    // move it below the caption again.
    QPainter painter(this);
    painter.save();
    painter.setClipRegion(QRegion(rect()).subtracted(caption));
    qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true, 1, 0);
    painter.restore();
    style()->drawItemText(&painter, caption, Qt::AlignLeft | Qt::AlignVCenter, palette(),
                          isEnabled(), title(), QPalette::WindowText);
  }
};

// The hint is the button's help text; only a button that shows its hint gets
// it as a tooltip. A disabled button keeps its hint and shows it all the same.
void SetHint(QToolButton* button, std::string_view hint, bool shown) {
  button->setProperty("hint", FromUtf8(hint));
  if (shown) button->setToolTip(FromUtf8(hint));
}

// Sets the text colour for the enabled looks only, so that a disabled control
// still looks disabled.
void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, widget->foregroundRole(), colour);
    // Some styles draw a group box's title in the text colour rather than the
    // window-text colour.
    if (qobject_cast<QGroupBox*>(widget) != nullptr)
      palette.setColor(group, QPalette::Text, colour);
  }
  widget->setPalette(palette);
}

void SetBackground(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

void SetFontStyle(QWidget* widget, bool bold, bool underline) {
  QFont font = widget->font();
  font.setBold(bold);
  font.setUnderline(underline);
  widget->setFont(font);
}

// A label is as wide as its design, unless the font's text is wider: then
// it grows rightwards to its text, so that no label cuts its last letters.
void FitToText(QLabel* label) {
  const QFontMetricsF metrics(label->font(), label);
  const auto textWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance(label->text())));
  if (textWidth > label->width()) label->resize(textWidth, label->height());
}

// The exit button's picture holds its normal look on the left and its
// disabled look on the right. It is drawn twice, at the design's size and
// at twice that for screens of twice the density, and the icon shows the
// drawing that suits the screen rather than enlarging the small one.
QIcon ExitButtonIcon() {
  QIcon icon;
  for (const auto& [path, ratio] : {std::pair{":/pictures/exit_button.bmp", 1.0},
                                    std::pair{":/pictures/exit_button_2x.bmp", 2.0}}) {
    const QPixmap picture(QString::fromLatin1(path));
    const int half = picture.width() / 2;
    QPixmap normal = picture.copy(0, 0, half, picture.height());
    QPixmap disabled = picture.copy(half, 0, half, picture.height());
    normal.setDevicePixelRatio(ratio);
    disabled.setDevicePixelRatio(ratio);
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(disabled, QIcon::Disabled);
  }
  return icon;
}

// The window icon in 16 colours at the design's 32 pixels, and drawn at 64
// for screens of twice the density.
QIcon WindowIcon() {
  QIcon icon(QStringLiteral(":/pictures/txtcip_icon.bmp"));
  icon.addFile(QStringLiteral(":/pictures/txtcip_icon_64.png"));
  return icon;
}

// The boxes' buttons show the focus as plainly as the fields do, in a frame
// of the highlight's colour two pixels wide: the style's own frame round a
// focused button is a faint line.
class PlainFocusStyle : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !option->state.testFlag(State_HasFocus)) return;
    painter->save();
    painter->setPen(QPen(option->palette.color(QPalette::Active, QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 2, 2);
    painter->restore();
  }
};

// The factor by which `window` is drawn smaller than its design to fit the
// primary screen's work area; 1 where it fits. The frame is the window
// manager's, known only once the window shows: a title bar of the style's
// height and a border of its frame's width stand in for it.
double ScreenFitScale(const QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 1;
  const QRect area = screen->availableGeometry();
  const QStyle* style = window.style();
  const int border = 2 * style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  return FitScale({.areaWidth = area.width(),
                   .areaHeight = area.height(),
                   .top = WindowTop,
                   .clientWidth = WindowDesign::ClientWidth,
                   .clientHeight = WindowDesign::ClientHeight,
                   .frameWidth = border,
                   .frameHeight = style->pixelMetric(QStyle::PM_TitleBarHeight) + border});
}

}  // namespace

// Outside the unnamed namespace, since the macro declares the resource's
// initialiser, which lives in the global one.
static void LoadPictures() {
  // The pictures live in the window's static library; without this call the
  // linker would drop them, since nothing else refers to them.
  Q_INIT_RESOURCE(resources);
}

TForm1::TForm1(SharedState& state, FileServices& files, std::optional<std::string> startFolder,
               QWidget* parent)
    : QWidget(parent), Form1Shape(state, files, std::move(startFolder)) {
  // Before the first control exists, so that none is ever told otherwise.
  InstallWindowAccessibility();
  LoadPictures();
  BuildControls();
  ConnectEvents();
  FormCreate();
}

TForm1::~TForm1() = default;

QRect TForm1::Placed(const ControlDesign& design) const {
  // The edges are scaled, so that controls that touch in the design still
  // touch.
  const auto edge = [this](int at) { return qRound(at * fitScale_); };
  const int left = edge(design.left);
  const int top = edge(design.top);
  return {left, top, edge(design.left + design.width) - left,
          edge(design.top + design.height) - top};
}

void TForm1::BuildControls() {
  setObjectName("Form1");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // Qt scales the window for the screen by itself: geometry stays in the
  // design's pixels, and texts and frames are drawn at the screen's scale.
  // Only a window too large for the screen's work area at that scale is
  // drawn smaller, every place and the font alike.
  fitScale_ = ScreenFitScale(*this);
  setFixedSize(qRound(WindowDesign::ClientWidth * fitScale_),
               qRound(WindowDesign::ClientHeight * fitScale_));
  setWindowTitle(FromUtf8(WindowDesign::Caption));
  setWindowIcon(WindowIcon());
  QFont windowFont;
  QStringList families;
  for (std::string_view face : WindowDesign::FontFaces) families << FromUtf8(face);
  windowFont.setFamilies(families);
  windowFont.setPixelSize(ScaledDown(WindowDesign::FontPixelHeight, fitScale_));
  setFont(windowFont);

  for (const ControlDesign& design : WindowDesign::Controls) {
    QWidget* parent = design.parent == "Form1" ? static_cast<QWidget*>(this)
                                               : findChild<QWidget*>(FromUtf8(design.parent));
    QWidget* widget = MakeControl(design, parent);
    widget->setObjectName(FromUtf8(design.name));
    widget->setGeometry(Placed(design));
    if (design.colour) SetTextColour(widget, ToQColor(*design.colour));
    if (design.background) SetBackground(widget, ToQColor(*design.background));
    if (design.bold || design.underlined) SetFontStyle(widget, design.bold, design.underlined);
    if (auto* label = qobject_cast<QLabel*>(widget)) FitToText(label);
    if (auto* button = qobject_cast<QToolButton*>(widget)) {
      if (!design.hint.empty()) SetHint(button, design.hint, design.hintShown);
      button->setAccessibleName(FromUtf8(WindowDesign::SpokenName(design)));
    }
    if (design.kind == ControlKind::Edit || design.kind == ControlKind::ListBox) {
      const QString caption = FromUtf8(WindowDesign::CaptionOf(design.name));
      widget->setAccessibleName(caption);
      // The caption is the field's label for assistive technology too.
      const auto labels = parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
      for (QLabel* label : labels)
        if (label->text() == caption) label->setBuddy(widget);
    }
    widget->setEnabled(design.enabledAtStart);
  }

  PanelBar = Find<QFrame>("PanelBar");
  Panel1 = Find<QFrame>("Panel1");
  Panel2 = Find<QFrame>("Panel2");
  Panel3 = Find<QFrame>("Panel3");
  PanelExit = Find<QFrame>("PanelExit");
  SpButtonExit = Find<QToolButton>("SpButtonExit");
  SpButtonAllSelect = Find<QToolButton>("SpButtonAllSelect");
  SpButtonAllClear = Find<QToolButton>("SpButtonAllClear");
  SpButtonCipher = Find<QToolButton>("SpButtonCipher");
  SpButtonRestor = Find<QToolButton>("SpButtonRestor");
  GroupBox1 = Find<QGroupBox>("GroupBox1");
  GroupBox2 = Find<QGroupBox>("GroupBox2");
  GroupBox3 = Find<QGroupBox>("GroupBox3");
  ListBox1 = Find<QListWidget>("ListBox1");
  EditPassword = Find<QLineEdit>("EditPassword");
  Edit1 = Find<QLineEdit>("Edit1");
  // The folder field shows where the run reads; nothing typed there is
  // ever read back.
  Edit1->setReadOnly(true);
  LabelMsg01 = Find<QLabel>("LabelMsg01");
  LabelMsg02 = Find<QLabel>("LabelMsg02");
  LabelMsg03 = Find<QLabel>("LabelMsg03");
  LabelMsg04 = Find<QLabel>("LabelMsg04");
  LabelMsg07 = Find<QLabel>("LabelMsg07");
  LabelMsg08 = Find<QLabel>("LabelMsg08");
  LabelMsg09 = Find<QLabel>("LabelMsg09");
  LabelMsg10 = Find<QLabel>("LabelMsg10");
  LabelMsg12 = Find<QLabel>("LabelMsg12");
  LabelMsg21 = Find<QLabel>("LabelMsg21");
  LabelMsg22 = Find<QLabel>("LabelMsg22");
  LabelMsg23 = Find<QLabel>("LabelMsg23");
  LabelMsg24 = Find<QLabel>("LabelMsg24");
  LabelMsg25 = Find<QLabel>("LabelMsg25");
  LabelMsg27 = Find<QLabel>("LabelMsg27");
  LabelMsg26 = Find<QLabel>("LabelMsg26");
  LabelMsg32 = Find<QLabel>("LabelMsg32");
  LabelMsg30 = Find<QLabel>("LabelMsg30");
  LabelMsg11 = Find<QLabel>("LabelMsg11");

  setTabOrder(EditPassword, Edit1);
  setTabOrder(Edit1, ListBox1);
  EditPassword->setFocus();
  UpdateDescriptions();
}

QWidget* TForm1::MakeControl(const ControlDesign& design, QWidget* parent) {
  const QString text = FromUtf8(design.text);
  switch (design.kind) {
    case ControlKind::Panel:
      return MakePanel(parent);
    case ControlKind::Label:
      return MakeLabel(parent, text);
    case ControlKind::GroupBox:
      return new CaptionOnFrameGroupBox(text, parent);
    case ControlKind::SpeedButton: {
      QToolButton* button = MakeSpeedButton(parent, text);
      if (design.name == "SpButtonExit") {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIcon(ExitButtonIcon());
        const int side = ScaledDown(WindowDesign::ExitPictureSize, fitScale_);
        button->setIconSize({side, side});
      }
      return button;
    }
    case ControlKind::Edit: {
      if (design.name == "EditPassword") {
        auto* edit = new PasswordField(parent);
        auto* validator = new Cp932LimitValidator(edit);
        // A key or a paste the full field cuts would go unheard.
        validator->cut = [this] { Announce(std::string(SpokenMessages::PasswordFull)); };
        edit->setValidator(validator);
        edit->setEchoMode(QLineEdit::Password);
        // Styles pick their own password character (often a bullet); this
        // field shows an asterisk on every style.
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        return edit;
      }
      auto* edit = new FolderField(parent);
      edit->form = this;
      return edit;
    }
    case ControlKind::ListBox:
      return MakeFileList(parent);
  }
  return nullptr;
}

QListWidget* TForm1::MakeFileList(QWidget* parent) {
  auto* list = new FileListBox(parent);
  // Named at once: the name tells accessibility which list this is.
  list->setObjectName(QStringLiteral("ListBox1"));
  list->form = this;
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setUniformItemSizes(true);
  list->setItemDelegate(new FileRowDelegate(ScaledDown(WindowDesign::RowHeight, fitScale_), list));
  for (int row = 0; row < FileLimit; ++row) {
    auto* item = new QListWidgetItem(list);
    item->setData(Qt::UserRole, QByteArray());
  }
  // No row is current until the list gets the focus or the user picks one.
  // Without this, Qt's own view would make its first row current when it
  // first gets the focus, listed or not, and without highlighting it.
  list->setCurrentIndex(QModelIndex());
  return list;
}

template <typename Widget>
Widget* TForm1::Find(const char* name) {
  return findChild<Widget*>(QString::fromLatin1(name));
}

void TForm1::ConnectEvents() {
  connect(SpButtonExit, &QToolButton::clicked, this, [this] { SpButtonExitClick(); });
  connect(SpButtonAllSelect, &QToolButton::clicked, this, [this] { SpButtonAllSelectClick(); });
  connect(SpButtonAllClear, &QToolButton::clicked, this, [this] { SpButtonAllClearClick(); });
  connect(SpButtonCipher, &QToolButton::clicked, this, [this] { SpButtonCipherClick(); });
  connect(SpButtonRestor, &QToolButton::clicked, this, [this] { SpButtonRestorClick(); });
  connect(EditPassword, &QLineEdit::returnPressed, this, [this] { StartEnabledRun(); });
  connect(EditPassword, &QLineEdit::textChanged, this, [this] { UpdateDescriptions(); });
}

void TForm1::UpdateDescriptions() {
  // Qt tells every description set as a change, and this runs for every
  // row that a select-all changes.
  const auto describe = [](QWidget* widget, const std::string& description) {
    const QString text = FromUtf8(description);
    if (widget->accessibleDescription() != text) widget->setAccessibleDescription(text);
  };
  const EnabledRun run = RunForEnter();
  const int marked = MarkedRows();
  describe(this, WindowDescription(run, marked));
  describe(ListBox1, ListDescription(run, marked));
  describe(EditPassword, PasswordDescription(PasswordText().size()));
}

void TForm1::Announce(const std::string& text) { TellReader(this, FromUtf8(text)); }

bool TForm1::IsRunButtonEnabled(RunButton button) {
  return (button == RunButton::Cipher ? SpButtonCipher : SpButtonRestor)->isEnabled();
}

void TForm1::MakeRowCurrent(int row) { ListBox1->setCurrentRow(row); }

void TForm1::keyPressEvent(QKeyEvent* event) {
  // Alt+F4 ends the program where no window manager takes the key first.
  if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm1::FormCreate() {
  // The design position is replaced: centred across the primary screen, a
  // fixed distance below its top. The screen's own origin counts, since with
  // several monitors the primary one need not be the desktop's top left.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + WindowLeft(area.width(), frameGeometry().width()), area.y() + WindowTop);
  }
  ::FormCreate(state_, *this, files_, startFolder_);
}

// A reader hears what became of every mark at once, in the words of the
// button that does it.
void TForm1::SpButtonAllSelectClick() {
  Form1Shape::SpButtonAllSelectClick();
  if (state_.FileCount > 0)
    TellReader(this, FromUtf8(WindowDesign::Find("SpButtonAllSelect")->text));
}
void TForm1::SpButtonAllClearClick() {
  Form1Shape::SpButtonAllClearClick();
  if (state_.FileCount > 0)
    TellReader(this, FromUtf8(WindowDesign::Find("SpButtonAllClear")->text));
}

std::string TForm1::RowText(int row) {
  const QListWidgetItem* item = ListBox1->item(row);
  if (item == nullptr) return {};
  return item->data(Qt::UserRole).toByteArray().toStdString();
}

void TForm1::SetRowText(int row, const std::string& text) {
  QListWidgetItem* item = ListBox1->item(row);
  if (item == nullptr) return;
  // The row keeps the exact bytes; what it shows is their UTF-8 reading,
  // with replacement characters where they are not UTF-8. Changing an item
  // in place leaves the current row where it is.
  const QByteArray bytes = QByteArray::fromStdString(text);
  const bool wasMarked = item->data(Qt::UserRole).toByteArray().startsWith('*');
  item->setData(Qt::UserRole, bytes);
  item->setText(QString::fromUtf8(bytes));
  item->setData(Qt::AccessibleTextRole, QString::fromUtf8(RowReading(text)));
  if (!bytes.isEmpty() && bytes.startsWith('*') != wasMarked)
    TellRowMarkChanged(ListBox1, row, !wasMarked);
  UpdateDescriptions();
}

int TForm1::CurrentRow() { return ListBox1->currentRow(); }

void TForm1::SetFolderText(const std::string& text) {
  Edit1->setText(FromUtf8(text));
  // A long folder shows from its beginning.
  Edit1->setCursorPosition(0);
}

std::string TForm1::PasswordText() {
  return HostToCp932(EditPassword->text().toStdString()).value_or(std::string());
}

void TForm1::EnableRunButton(RunButton button, bool enabled) {
  (button == RunButton::Cipher ? SpButtonCipher : SpButtonRestor)->setEnabled(enabled);
  UpdateDescriptions();
}

void TForm1::EnableControl(WindowControl control) {
  if (control == WindowControl::EditPassword) {
    EditPassword->setEnabled(true);
  } else {
    LabelMsg02->setEnabled(true);
  }
}

void TForm1::FocusControl(WindowControl control) {
  // A window that is not active yet gives the control the focus once it
  // is, which it becomes again as a box closes.
  (control == WindowControl::EditPassword ? static_cast<QWidget*>(EditPassword) : LabelMsg02)
      ->setFocus(Qt::OtherFocusReason);
}

int TForm1::AskUser(QMessageBox::Icon icon, const QString& caption, const std::string& text,
                    const std::string& description, const QStringList& buttons) {
  QApplication::beep();
  QMessageBox box(icon, caption, FromUtf8(text), QMessageBox::NoButton, this);
  // File names in a report are shown as they are, never read as markup.
  box.setTextFormat(Qt::PlainText);
  // A reader hears a box as its caption and text; its icon says nothing,
  // so an error box names itself one.
  if (icon == QMessageBox::Critical)
    box.setAccessibleName(caption + FromUtf8(SpokenMessages::ErrorName));
  QList<QPushButton*> added;
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    // The last of several buttons is the one that backs out.
    const bool backsOut = i > 0 && i + 1 == buttons.size();
    added.append(
        box.addButton(buttons[i], backsOut ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
  }
  box.setDefaultButton(added.front());
  box.setEscapeButton(added.back());
  // A style is set on each button: a widget's style is not its children's.
  if (boxButtonStyle_ == nullptr) boxButtonStyle_ = std::make_unique<PlainFocusStyle>();
  for (QPushButton* button : added) button->setStyle(boxButtonStyle_.get());
  // Readers speak a box's description after its text.
  if (!description.empty()) box.setAccessibleDescription(FromUtf8(description));
  box.exec();
  for (qsizetype i = 0; i < added.size(); ++i) {
    if (box.clickedButton() == added[i]) return static_cast<int>(i);
  }
  return static_cast<int>(added.size() - 1);
}

void TForm1::ShowMessage(const std::string& text, const std::string& description) {
  // An information message shows its text alone, without an icon.
  AskUser(QMessageBox::NoIcon, FromUtf8(Messages::AppTitle), text, description,
          {FromUtf8(Messages::OkButton)});
}

ConfirmAnswer TForm1::Confirm(const std::string& text, const std::string& description) {
  const int chosen =
      AskUser(QMessageBox::Question, FromUtf8(Messages::ConfirmCaption), text, description,
              {FromUtf8(Messages::ConfirmYes), FromUtf8(Messages::ConfirmCancel)});
  return chosen == 0 ? ConfirmAnswer::Yes : ConfirmAnswer::Cancel;
}

void TForm1::ShowError(const std::string& text, const std::string& description) {
  AskUser(QMessageBox::Critical, FromUtf8(Messages::AppTitle), text, description,
          {FromUtf8(Messages::OkButton)});
}

void TForm1::Close() {
  // The close comes once the event loop runs, as a posted close does on
  // Windows: asked during the window's creation (the user chose to end when
  // a working folder could not be made), it ends the program as soon as
  // the window is up, and a click that asked for it is handled to its end.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

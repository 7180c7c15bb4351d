#include "qt/form1.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "app/messages.h"
#include "app/password_limit.h"
#include "app/start_up.h"
#include "cipher/encryption_run.h"
#include "cipher/restoration_run.h"
#include "filelist/folder_scan.h"
#include "filelist/row_marks.h"
#include "platform/text_encoding.h"

namespace {

const QColor Red(0xFF, 0x00, 0x00);
const QColor Blue(0x00, 0x00, 0xFF);
const QColor Maroon(0x80, 0x00, 0x00);
const QColor Black(0x00, 0x00, 0x00);
const QColor Yellow(0xFF, 0xFF, 0x00);
const QColor Lime(0x00, 0xFF, 0x00);

constexpr int RowHeight = 12;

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
    const QString kept = QString::fromStdString(FittingInsertion(
        before.toStdString(), inserted.toStdString(), after.toStdString()));
    input = before + kept + after;
    position = static_cast<int>(before.size() + kept.size());
    accepted_ = input;
    return Acceptable;
  }

 private:
  // The field's text as this validator last let it stand.
  mutable QString accepted_;
};

// Every row of the list is 12 pixels high, the height of the font, so that
// all 20 rows fit without scrolling.
class FixedRowHeight : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), RowHeight};
  }
};

// The file list raises one click notification for each left press on a row,
// when its button comes up, wherever the mouse then is; a press that drags
// onto other rows makes the last of them current, and the notification is
// for that row. It raises one for every key that moves the current row.
// Qt's own signals do not line up with that: `clicked` needs the release on
// the pressed row and comes once for a double click, and `currentRowChanged`
// fires for mouse and keyboard alike and never for the current row.
class FileListBox : public QListWidget {
 public:
  using QListWidget::QListWidget;

  std::function<void()> onClick;

 protected:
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
    Notify();
  }

  void keyPressEvent(QKeyEvent* event) override {
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before) Notify();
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

  void Notify() {
    if (onClick) onClick();
  }

  // Set from a left press on a row until its release.
  bool pressedOnRow_ = false;
};

QFrame* MakePanel(QWidget* parent, const char* name, QRect geometry) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setGeometry(geometry);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  return panel;
}

QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry, const char* text) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  label->setTextFormat(Qt::PlainText);
  label->setText(QString::fromUtf8(text));
  return label;
}

QToolButton* MakeSpeedButton(QWidget* parent, const char* name, QRect geometry, const char* text) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  button->setText(QString::fromUtf8(text));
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

QGroupBox* MakeGroupBox(QWidget* parent, const char* name, QRect geometry, const char* title) {
  auto* group = new CaptionOnFrameGroupBox(QString::fromUtf8(title), parent);
  group->setObjectName(name);
  group->setGeometry(geometry);
  return group;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect geometry) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(geometry);
  return edit;
}

// The hint is the button's help text; only a button that shows its hint gets
// it as a tooltip. A disabled button keeps its hint and shows it all the same.
void SetHint(QToolButton* button, const char* hint, bool shown) {
  button->setProperty("hint", QString::fromUtf8(hint));
  if (shown) button->setToolTip(QString::fromUtf8(hint));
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

// The exit button's picture holds its normal look on the left and its
// disabled look on the right.
QIcon ExitButtonIcon() {
  const QPixmap picture(QStringLiteral(":/pictures/exit_button.bmp"));
  const int half = picture.width() / 2;
  QIcon icon;
  icon.addPixmap(picture.copy(0, 0, half, picture.height()), QIcon::Normal);
  icon.addPixmap(picture.copy(half, 0, half, picture.height()), QIcon::Disabled);
  return icon;
}

}  // namespace

// Outside the unnamed namespace, since the macro declares the resource's
// initialiser, which lives in the global one.
static void LoadPictures() {
  // The pictures live in the window's static library; without this call the
  // linker would drop them, since nothing else refers to them.
  Q_INIT_RESOURCE(resources);
}

TForm1::TForm1(SharedState& state, FileServices& files, QWidget* parent)
    : QWidget(parent), state_(state), files_(files) {
  LoadPictures();
  BuildControls();
  ConnectEvents();
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::BuildControls() {
  setObjectName("Form1");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(472, 368);
  setWindowTitle(QString::fromUtf8(" ファイルの暗号化／復元　Ver 1.40"));
  setWindowIcon(QIcon(QStringLiteral(":/pictures/txtcip_icon.bmp")));
  QFont windowFont;
  windowFont.setFamilies({QString::fromUtf8("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                          QStringLiteral("IPAPGothic")});
  windowFont.setPixelSize(12);
  setFont(windowFont);

  PanelBar = MakePanel(this, "PanelBar", {0, 0, 472, 31});
  Panel1 = MakePanel(PanelBar, "Panel1", {0, 0, 219, 31});
  Panel2 = MakePanel(PanelBar, "Panel2", {220, 0, 90, 31});
  Panel3 = MakePanel(PanelBar, "Panel3", {311, 0, 90, 31});
  PanelExit = MakePanel(PanelBar, "PanelExit", {400, 0, 70, 31});

  LabelMsg01 = MakeLabel(Panel1, "LabelMsg01", {8, 10, 64, 12}, "元ﾌｧｲﾙ選択");
  SpButtonAllSelect = MakeSpeedButton(Panel1, "SpButtonAllSelect", {80, 3, 62, 25}, "全選択");
  SetHint(SpButtonAllSelect, "すべての元ファイルを選択する", true);
  SpButtonAllClear = MakeSpeedButton(Panel1, "SpButtonAllClear", {148, 3, 62, 25}, "選択解除");
  SetHint(SpButtonAllClear, "すべての選択をクリアする", true);

  SpButtonCipher = MakeSpeedButton(Panel2, "SpButtonCipher", {15, 3, 60, 25}, "暗号化");
  SetTextColour(SpButtonCipher, Red);
  SpButtonCipher->setEnabled(false);

  SpButtonRestor = MakeSpeedButton(Panel3, "SpButtonRestor", {15, 3, 60, 25}, "復元");
  SetTextColour(SpButtonRestor, Blue);
  SetHint(SpButtonRestor, "暗号化ファイルを復元する", false);
  SpButtonRestor->setEnabled(false);

  SpButtonExit = MakeSpeedButton(PanelExit, "SpButtonExit", {10, 3, 49, 25}, "");
  SpButtonExit->setToolButtonStyle(Qt::ToolButtonIconOnly);
  SpButtonExit->setIcon(ExitButtonIcon());
  SpButtonExit->setIconSize({20, 20});
  SetHint(SpButtonExit, "終了", true);

  LabelMsg02 = MakeLabel(this, "LabelMsg02", {4, 40, 58, 12}, "Password");
  SetTextColour(LabelMsg02, Red);
  SetFontStyle(LabelMsg02, true, false);

  EditPassword = MakeEdit(this, "EditPassword", {72, 36, 49, 20});
  EditPassword->setValidator(new Cp932LimitValidator(EditPassword));
  EditPassword->setEchoMode(QLineEdit::Password);
  // Styles pick their own password character (often a bullet); this field
  // shows an asterisk on every style.
  EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

  LabelMsg07 =
      MakeLabel(this, "LabelMsg07", {4, 60, 179, 12}, " < 半角（英・数・符号）で７桁入力 > ");
  SetBackground(LabelMsg07, Yellow);
  LabelMsg08 = MakeLabel(this, "LabelMsg08", {4, 73, 176, 12}, " < 大文字と小文字は区別される > ");
  SetBackground(LabelMsg08, Lime);

  LabelMsg03 = MakeLabel(this, "LabelMsg03", {296, 35, 65, 12}, "元ファイル名");
  auto* list = new FileListBox(this);
  list->onClick = [this] { ListBox1Click(); };
  ListBox1 = list;
  ListBox1->setObjectName("ListBox1");
  ListBox1->setGeometry(296, 50, 169, 245);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setItemDelegate(new FixedRowHeight(ListBox1));
  for (int row = 0; row < FileLimit; ++row) {
    auto* item = new QListWidgetItem(ListBox1);
    item->setData(Qt::UserRole, QByteArray());
  }
  // No row is current until the user picks one; without this, the list would
  // make its first row current when it first gets the focus.
  ListBox1->setCurrentIndex(QModelIndex());

  LabelMsg04 = MakeLabel(this, "LabelMsg04", {230, 322, 95, 12}, "元ﾌｧｲﾙのフォルダ");
  Edit1 = MakeEdit(this, "Edit1", {230, 336, 235, 20});

  GroupBox1 = MakeGroupBox(this, "GroupBox1", {4, 92, 285, 108}, " ファイルの準備 ");
  SetTextColour(GroupBox1, Maroon);
  LabelMsg21 = MakeLabel(GroupBox1, "LabelMsg21", {8, 16, 261, 12},
                         "事前に、変換したい元ファイルをフォルダに保存する");
  SetTextColour(LabelMsg21, Black);
  LabelMsg22 = MakeLabel(GroupBox1, "LabelMsg22", {8, 32, 82, 12}, "暗号化する場合");
  SetTextColour(LabelMsg22, Red);
  LabelMsg23 =
      MakeLabel(GroupBox1, "LabelMsg23", {96, 32, 175, 12}, "： ﾃｷｽﾄ・ﾌｧｲﾙを \\Txtﾌｫﾙﾀﾞに保存");
  SetTextColour(LabelMsg23, Black);
  LabelMsg24 = MakeLabel(GroupBox1, "LabelMsg24", {8, 48, 82, 12}, "復　 元する場合");
  SetTextColour(LabelMsg24, Blue);
  LabelMsg25 =
      MakeLabel(GroupBox1, "LabelMsg25", {96, 48, 176, 12}, "： 暗号化ﾌｧｲﾙを \\Cipﾌｫﾙﾀﾞに保存");
  SetTextColour(LabelMsg25, Black);
  LabelMsg27 =
      MakeLabel(GroupBox1, "LabelMsg27", {8, 86, 202, 12}, "《注意》保存ﾌｫﾙﾀﾞ以外は空にすること！");
  SetTextColour(LabelMsg27, Maroon);
  SetFontStyle(LabelMsg27, false, true);
  LabelMsg26 = MakeLabel(GroupBox1, "LabelMsg26", {8, 68, 196, 12},
                         "【参考】保存ﾌｧｲﾙ数は複数可（１～２０）");
  SetTextColour(LabelMsg26, Maroon);
  SetFontStyle(LabelMsg26, false, true);

  GroupBox2 = MakeGroupBox(this, "GroupBox2", {4, 208, 285, 89}, " 操作の手順 ");
  SetTextColour(GroupBox2, Blue);
  LabelMsg09 = MakeLabel(GroupBox2, "LabelMsg09", {8, 16, 141, 12}, "①Passwordをキー入力する");
  SetTextColour(LabelMsg09, Black);
  LabelMsg10 =
      MakeLabel(GroupBox2, "LabelMsg10", {8, 34, 182, 12}, "②元ﾌｧｲﾙを選択する（* 選択ﾌｧｲﾙ）");
  SetTextColour(LabelMsg10, Black);
  LabelMsg12 =
      MakeLabel(GroupBox2, "LabelMsg12", {8, 68, 176, 12}, "③「暗号化」／｢復元｣をクリックする");
  SetTextColour(LabelMsg12, Black);
  // Takes its group's colour.
  LabelMsg11 = MakeLabel(GroupBox2, "LabelMsg11", {12, 52, 260, 12},
                         "個々のﾌｧｲﾙを選択／解除する時はﾏｳｽでｸﾘｯｸする");

  GroupBox3 = MakeGroupBox(this, "GroupBox3", {4, 308, 210, 54}, " 作成ﾌｧｲﾙ／残るﾌｧｲﾙ ");
  LabelMsg32 =
      MakeLabel(GroupBox3, "LabelMsg32", {8, 32, 174, 12}, "◆元ﾌｧｲﾙは保存したﾌｫﾙﾀﾞﾞに残る");
  LabelMsg30 =
      MakeLabel(GroupBox3, "LabelMsg30", {8, 16, 188, 12}, "◎変換ﾌｧｲﾙの作成先は \\Destﾌｫﾙﾀﾞ");

  setTabOrder(EditPassword, Edit1);
  setTabOrder(Edit1, ListBox1);
  EditPassword->setFocus();
}

void TForm1::ConnectEvents() {
  connect(SpButtonExit, &QToolButton::clicked, this, [this] { SpButtonExitClick(); });
  connect(SpButtonAllSelect, &QToolButton::clicked, this, [this] { SpButtonAllSelectClick(); });
  connect(SpButtonAllClear, &QToolButton::clicked, this, [this] { SpButtonAllClearClick(); });
  connect(SpButtonCipher, &QToolButton::clicked, this, [this] { SpButtonCipherClick(); });
  connect(SpButtonRestor, &QToolButton::clicked, this, [this] { SpButtonRestorClick(); });
}

void TForm1::FormCreate() {
  // The design position is replaced: centred across the primary screen, a
  // fixed distance below its top. The screen's own origin counts, since with
  // several monitors the primary one need not be the desktop's top left.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.x() + WindowLeft(area.width(), frameGeometry().width()), area.y() + WindowTop);
  }
  ::FormCreate(state_, *this, files_);
}

void TForm1::InitForm() { ::InitForm(state_, *this, files_); }
void TForm1::GetDirectory() { ::GetDirectory(state_, files_); }
void TForm1::CheckMakeSubDir() { ::CheckMakeSubDir(state_, files_); }
void TForm1::InitTxtArray() { ::InitTxtArray(state_); }
void TForm1::InitCipArray() { ::InitCipArray(state_); }
void TForm1::TxtCheck() { ::TxtCheck(state_, *this, files_); }
void TForm1::CipCheck() { ::CipCheck(state_, *this, files_); }
void TForm1::IconOff() { ::IconOff(*this); }
void TForm1::SpButtonExitClick() { Close(); }
void TForm1::SpButtonAllSelectClick() { SelectAllRows(state_, *this); }
void TForm1::SpButtonAllClearClick() { ClearAllRows(state_, *this); }
void TForm1::ListBox1Click() { ToggleCurrentRow(state_, *this); }
void TForm1::SpButtonCipherClick() { EncryptionRun(state_, *this, files_); }
void TForm1::InitDFArray() { ::InitDFArray(state_); }
void TForm1::SpButtonRestorClick() { RestorationRun(state_, *this, files_); }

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
  item->setData(Qt::UserRole, bytes);
  item->setText(QString::fromUtf8(bytes));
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
}

void TForm1::EnableControl(WindowControl control) {
  if (control == WindowControl::EditPassword) {
    EditPassword->setEnabled(true);
  } else {
    LabelMsg02->setEnabled(true);
  }
}

int TForm1::AskUser(QMessageBox::Icon icon, const QString& caption, const std::string& text,
                    const QStringList& buttons) {
  QApplication::beep();
  QMessageBox box(icon, caption, FromUtf8(text), QMessageBox::NoButton, this);
  // File names in a report are shown as they are, never read as markup.
  box.setTextFormat(Qt::PlainText);
  QList<QPushButton*> added;
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    // The last of several buttons is the one that backs out.
    const bool backsOut = i > 0 && i + 1 == buttons.size();
    added.append(
        box.addButton(buttons[i], backsOut ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
  }
  box.setDefaultButton(added.front());
  box.setEscapeButton(added.back());
  box.exec();
  for (qsizetype i = 0; i < added.size(); ++i) {
    if (box.clickedButton() == added[i]) return static_cast<int>(i);
  }
  return static_cast<int>(added.size() - 1);
}

void TForm1::ShowMessage(const std::string& text) {
  // An information message shows its text alone, without an icon.
  AskUser(QMessageBox::NoIcon, FromUtf8(Messages::AppTitle), text, {QStringLiteral("OK")});
}

ConfirmAnswer TForm1::Confirm(const std::string& text) {
  const int chosen = AskUser(QMessageBox::Question, QString::fromUtf8("確認"), text,
                             {QString::fromUtf8("はい(&Y)"), QString::fromUtf8("ｷｬﾝｾﾙ")});
  return chosen == 0 ? ConfirmAnswer::Yes : ConfirmAnswer::Cancel;
}

void TForm1::ShowError(const std::string& text) {
  AskUser(QMessageBox::Critical, FromUtf8(Messages::AppTitle), text, {QStringLiteral("OK")});
}

void TForm1::Close() { close(); }

#include "qt/window_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <vector>

namespace {

QAccessible::UpdateHandler earlier = nullptr;
bool installed = false;
// Set while the window tells of a change of a mark.
bool tellingMark = false;
void Masking(QAccessibleEvent* event);

// The field's own mask character, as it draws it.
QString MaskOf(const QLineEdit& field, qsizetype length) {
  QStyleOptionFrame option;
  option.initFrom(&field);
  const int mask = field.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, &field);
  return QString(length, mask > 0 ? QChar(mask) : QChar(u'*'));
}

// The password field an event is about, or null.
const QLineEdit* HiddenField(const QAccessibleEvent& event) {
  const auto* field = qobject_cast<const QLineEdit*>(event.object());
  if (field == nullptr || field->echoMode() == QLineEdit::Normal) return nullptr;
  return field;
}

// Hands `event` on as Qt would have without this filter.
void Pass(QAccessibleEvent* event) {
  if (earlier != nullptr) {
    earlier(event);
    return;
  }
  // Qt's own delivery runs when no handler is installed: this one steps
  // aside for the moment of the call.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(Masking);
}

// Whether `event` is one of the file list's own selection events. The list
// is one of many choices whose selection is its marks; its view's selection
// follows the current row instead, and a reader told of it would hear
// "selected" and "unselected" for rows whose mark did not change.
bool IsListSelection(const QAccessibleEvent& event) {
  switch (event.type()) {
    case QAccessible::Selection:
    case QAccessible::SelectionAdd:
    case QAccessible::SelectionRemove:
    case QAccessible::SelectionWithin:
      break;
    default:
      return false;
  }
  const QObject* object = event.object();
  return object != nullptr && qobject_cast<const QListWidget*>(object) != nullptr &&
         object->objectName() == QLatin1String("ListBox1");
}

void Masking(QAccessibleEvent* event) {
  if (!tellingMark && IsListSelection(*event)) return;
  const QLineEdit* field = HiddenField(*event);
  if (field == nullptr) {
    Pass(event);
    return;
  }
  QObject* object = event->object();
  switch (event->type()) {
    case QAccessible::TextInserted: {
      const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
      QAccessibleTextInsertEvent masked(object, inserted->changePosition(),
                                        MaskOf(*field, inserted->textInserted().size()));
      Pass(&masked);
      return;
    }
    case QAccessible::TextRemoved: {
      const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
      QAccessibleTextRemoveEvent masked(object, removed->changePosition(),
                                        MaskOf(*field, removed->textRemoved().size()));
      Pass(&masked);
      return;
    }
    case QAccessible::TextUpdated: {
      const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
      QAccessibleTextUpdateEvent masked(object, updated->changePosition(),
                                        MaskOf(*field, updated->textRemoved().size()),
                                        MaskOf(*field, updated->textInserted().size()));
      Pass(&masked);
      return;
    }
    default:
      Pass(event);
      return;
  }
}

// Whether a row of the file list holds a file: its bytes, kept in the
// item, are not empty.
bool HoldsFile(const QListWidget& list, int row) {
  const QListWidgetItem* item = list.item(row);
  return item != nullptr && !item->data(Qt::UserRole).toByteArray().isEmpty();
}

// One file row of the list, as a reader hears it: its reading (the file
// name and its mark), and whether it is the current row.
class FileRowAccessible : public QAccessibleInterface {
 public:
  FileRowAccessible(QListWidget* list, int row) : list_(list), row_(row) {}

  bool isValid() const override { return list_ != nullptr && HoldsFile(*list_, row_); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return list_ != nullptr ? list_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(list_);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name || !isValid()) return {};
    return list_->item(row_)->data(Qt::AccessibleTextRole).toString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect place = list_->visualItemRect(list_->item(row_));
    return {list_->viewport()->mapToGlobal(place.topLeft()), place.size()};
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.selectable = true;
    state.focusable = true;
    // The list is one of many choices: a marked row is a selected one, and
    // a reader tells its change on the row that has the focus as Space
    // makes it. The current row is the focused one.
    state.selected =
        isValid() && list_->item(row_)->data(Qt::UserRole).toByteArray().startsWith('*');
    state.focused = isValid() && list_->currentRow() == row_ && list_->hasFocus();
    if (!list_->isVisible()) state.invisible = true;
    return state;
  }

 private:
  QPointer<QListWidget> list_;
  int row_;
};

// The file list as a reader hears it: as many rows as it holds files, the
// empty rows drawn below them none. Its rows are made once each and kept
// until the list goes.
class FileListAccessible : public QAccessibleWidget {
 public:
  explicit FileListAccessible(QListWidget* list) : QAccessibleWidget(list, QAccessible::List) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiSelectable = true;
    return state;
  }

  ~FileListAccessible() override {
    for (QAccessibleInterface* row : rows_)
      if (row != nullptr) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(row));
  }

  int childCount() const override {
    int count = 0;
    while (HoldsFile(*List(), count)) ++count;
    return count;
  }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (rows_.size() <= static_cast<std::size_t>(index)) rows_.resize(index + 1, nullptr);
    if (rows_[index] == nullptr) {
      rows_[index] = new FileRowAccessible(List(), index);
      QAccessible::registerAccessibleInterface(rows_[index]);
    }
    return rows_[index];
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i] == child) return static_cast<int>(i);
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint at = List()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = List()->indexAt(at);
    return index.isValid() ? child(index.row()) : nullptr;
  }
  // The current row, when the list has the focus and that row holds a file.
  QAccessibleInterface* focusChild() const override {
    if (!List()->hasFocus()) return nullptr;
    return child(List()->currentRow());
  }

 private:
  QListWidget* List() const { return static_cast<QListWidget*>(widget()); }
  mutable std::vector<QAccessibleInterface*> rows_;
};

// A one-line field as a reader hears it. Qt's own interface for a line edit
// hands the text of a password field out as nothing at all, so that a
// reader moving the cursor there hears "blank" where the field shows its
// asterisks, and calls a read-only field editable as well. This one hands
// out what the field shows: for the password field its mask characters,
// one for each character typed, never the characters themselves.
class LineFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit LineFieldAccessible(QLineEdit* field)
      : QAccessibleWidget(field, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return Field()->displayText();
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const QLineEdit* field = Field();
    state.readOnly = field->isReadOnly();
    state.editable = !field->isReadOnly();
    state.passwordEdit = field->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
  }

  void selection(int index, int* start, int* end) const override {
    *start = 0;
    *end = 0;
    if (index != 0 || !Field()->hasSelectedText()) return;
    *start = Field()->selectionStart();
    *end = Field()->selectionEnd();
  }
  int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) Field()->deselect();
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) Field()->setSelection(start, end - start);
  }
  int cursorPosition() const override { return Field()->cursorPosition(); }
  void setCursorPosition(int position) override { Field()->setCursorPosition(position); }
  QString text(int start, int end) const override {
    const QString shown = Field()->displayText();
    if (start < 0 || end < start || start > shown.size()) return {};
    return shown.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(Field()->displayText().size()); }
  // Measured from the cursor, the one place the field tells: the shown
  // text scrolls within the field.
  QRect characterRect(int offset) const override {
    const QLineEdit* field = Field();
    const QString shown = field->displayText();
    if (offset < 0 || offset >= shown.size()) return {};
    const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QFontMetrics metrics = field->fontMetrics();
    const int at = field->cursorPosition();
    const int left = offset >= at
                         ? cursor.x() + metrics.horizontalAdvance(shown.mid(at, offset - at))
                         : cursor.x() - metrics.horizontalAdvance(shown.mid(offset, at - offset));
    const QRect place(left, cursor.y(), metrics.horizontalAdvance(shown.at(offset)),
                      cursor.height());
    return {field->mapToGlobal(place.topLeft()), place.size()};
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Field()->cursorPositionAt(Field()->mapFromGlobal(point));
  }
  void scrollToSubstring(int start, int) override { Field()->setCursorPosition(start); }
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  QLineEdit* Field() const { return static_cast<QLineEdit*>(widget()); }
};

// The window's own class is answered as a top-level window, its file list as
// the list of its files, its two fields as they show, and the panels of its
// tool bar as panels a reader passes over, not as unnamed frames.
QAccessibleInterface* WindowParts(const QString& className, QObject* object) {
  if (!object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1String("TForm1"))
    return new QAccessibleWidget(widget, QAccessible::Window);
  if (className == QLatin1String("QListWidget") &&
      object->objectName() == QLatin1String("ListBox1"))
    return new FileListAccessible(static_cast<QListWidget*>(object));
  if (auto* field = qobject_cast<QLineEdit*>(object);
      field != nullptr && field->window()->objectName() == QLatin1String("Form1"))
    return new LineFieldAccessible(field);
  if (className == QLatin1String("QFrame") &&
      widget->window()->objectName() == QLatin1String("Form1"))
    return new QAccessibleWidget(widget, QAccessible::Pane);
  return nullptr;
}

// A notice for a reader's ears alone: no control shows it. Readers speak a
// notification as it shows.
class NoticeAccessible : public QAccessibleInterface {
 public:
  explicit NoticeAccessible(QWidget* window) : window_(window) {}

  void SetText(const QString& text) { text_ = text; }
  void SetWindow(QWidget* window) { window_ = window; }

  bool isValid() const override { return window_ != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return window_ != nullptr ? window_->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(window_);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? text_ : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override { return {}; }

 private:
  QPointer<QWidget> window_;
  QString text_;
};

}  // namespace

void TellReader(QWidget* window, const QString& text) {
  if (!QAccessible::isActive()) return;
  // One notice for the process, made once, kept by Qt's registry; it
  // belongs to the window that tells.
  static NoticeAccessible* notice = [window] {
    auto* made = new NoticeAccessible(window);
    QAccessible::registerAccessibleInterface(made);
    return made;
  }();
  notice->SetWindow(window);
  // Hidden first, so that a reader hears each notice as a new one.
  QAccessibleEvent hidden(notice, QAccessible::ObjectHide);
  QAccessible::updateAccessibility(&hidden);
  notice->SetText(text);
  QAccessibleEvent shown(notice, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

void TellRowMarkChanged(QListWidget* list, int row, bool marked) {
  if (!QAccessible::isActive()) return;
  tellingMark = true;
  QAccessibleEvent event(list, marked ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
  event.setChild(row);
  QAccessible::updateAccessibility(&event);
  tellingMark = false;
  // The row's reading names its mark too.
  QAccessibleEvent renamed(list, QAccessible::NameChanged);
  renamed.setChild(row);
  QAccessible::updateAccessibility(&renamed);
}

void TellCurrentRow(QListWidget* list) {
  if (!QAccessible::isActive() || !list->hasFocus() || list->currentRow() < 0) return;
  QAccessibleEvent event(list, QAccessible::Focus);
  event.setChild(list->currentRow());
  QAccessible::updateAccessibility(&event);
}

void InstallWindowAccessibility() {
  if (installed) return;
  installed = true;
  earlier = QAccessible::installUpdateHandler(Masking);
  QAccessible::installFactory(WindowParts);
}

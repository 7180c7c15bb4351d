#include "qt/window_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

QAccessible::UpdateHandler earlier = nullptr;
bool installed = false;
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

void Masking(QAccessibleEvent* event) {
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

// The window's own class is answered as a top-level window.
QAccessibleInterface* WindowAsFrame(const QString& className, QObject* object) {
  if (className != QLatin1String("TForm1") || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

void InstallWindowAccessibility() {
  if (installed) return;
  installed = true;
  earlier = QAccessible::installUpdateHandler(Masking);
  QAccessible::installFactory(WindowAsFrame);
}

#pragma once

// Answers the modal boxes the window opens while a test drives it. A box runs
// its own event loop, so the call that opens it returns only once it is
// closed; BoxAnswerer therefore watches QApplication::activeModalWidget() from
// a timer that runs inside that loop, checks each box against the next
// expected one and clicks the expected button. A box that does not match, or
// that comes when none is expected, is recorded and closed all the same, so
// that a fault makes the test fail instead of hang.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <utility>

struct ExpectedBox {
  QString caption;
  QStringList buttons;  // every button's text, in any order
  QString click;        // the button to click; empty to close the box instead
};

struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  Qt::TextFormat format = Qt::AutoText;
  // What only assistive technology reads of the box.
  QString accessibleName;
  QString accessibleDescription;
};

class BoxAnswerer : public QObject {
 public:
  explicit BoxAnswerer(QList<ExpectedBox> expected) : expected_(std::move(expected)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start(5);
  }

  // Every expected box came, matched and was answered, and no other box came.
  bool AllAnswered() const { return expected_.isEmpty() && problems_.isEmpty(); }
  // What went wrong, one line per fault; empty when nothing did.
  QString Problems() const {
    QStringList all = problems_;
    for (const ExpectedBox& box : expected_) all << "no box came for " + box.caption;
    return all.join('\n');
  }
  const QList<SeenBox>& Seen() const { return seen_; }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;

    SeenBox seen{box->windowTitle(),
                 box->text(),
                 box->icon(),
                 {},
                 box->textFormat(),
                 box->accessibleName(),
                 box->accessibleDescription()};
    for (const QAbstractButton* button : box->buttons()) seen.buttons << button->text();
    seen_ << seen;

    if (expected_.isEmpty()) {
      problems_ << "unexpected box: " + seen.caption + ": " + seen.text;
      box->reject();
      return;
    }
    const ExpectedBox expected = expected_.takeFirst();
    QStringList want = expected.buttons;
    QStringList got = seen.buttons;
    want.sort();
    got.sort();
    if (seen.caption != expected.caption) {
      problems_ << "caption " + seen.caption + ", expected " + expected.caption;
    }
    if (got != want) {
      problems_ << "buttons " + got.join(", ") + ", expected " + want.join(", ");
    }
    if (expected.click.isEmpty()) {
      box->close();  // as the box's own close box does
      return;
    }
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == expected.click) {
        button->click();
        return;
      }
    }
    problems_ << "no button " + expected.click;
    box->reject();
  }

  QList<ExpectedBox> expected_;
  QList<SeenBox> seen_;
  QStringList problems_;
  QTimer timer_;
};

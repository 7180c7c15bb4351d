// The window at the scale of the screen (QT_SCALE_FACTOR, which CTest sets
// to 1, 1.5 and 2 for this program): its size in device pixels is the
// design's times the scale, its texts are drawn at that scale rather than
// enlarged as a picture, and the exit button and the icon show drawings
// made for twice the density.

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <memory>

#include "qt/form1.h"
#include "support/form_driver.h"
#include "support/label_text.h"
#include "support/offscreen_screens.h"
#include "support/start_folder.h"
#include "window_reference.h"

namespace {

// The scale this run was started at.
qreal RequestedScale() { return qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble(); }

// The rows between the first and the last that hold a pixel other than the
// background's.
int InkHeight(const QImage& image) {
  const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
  int first = -1;
  int last = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) {
        if (first < 0) first = y;
        last = y;
      }
  return first < 0 ? 0 : last - first + 1;
}

// The widget drawn into an image of `ratio` device pixels per design pixel.
QImage Rendered(QWidget* widget, qreal ratio) {
  QImage image(widget->size() * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  widget->render(&image);
  image.setDevicePixelRatio(1);
  return image;
}

}  // namespace

class WindowScale : public QObject {
  Q_OBJECT

 public:
  // A screen large enough for the window at twice the design's size, which
  // is drawn smaller only where it would not fit (window_fit.cpp).
  static void initMain() {
    UseOffscreenScreens(
        R"({"screens": [{"name": "large", "x": 0, "y": 0, "width": 2560, "height": 1600}]})");
  }

 private slots:
  void init() {
    folder_ = std::make_unique<StartFolder>();
    QVERIFY(folder_->IsValid());
    QVERIFY(folder_->Add("Txt/memo.txt"));
    state_ = SharedState();
    QString problem;
    form_ = OpenWithoutBoxes(state_, *folder_, problem);
    QVERIFY2(form_ != nullptr, qPrintable(problem));
  }
  void cleanup() {
    form_.reset();
    folder_.reset();
  }

  void windowIsTheDesignTimesTheScale() {
    const qreal scale = RequestedScale();
    QCOMPARE(form_->devicePixelRatio(), scale);
    const QImage shot = form_->grab().toImage();
    QCOMPARE(shot.width(), qRound(Reference::ClientWidth * scale));
    QCOMPARE(shot.height(), qRound(Reference::ClientHeight * scale));
    // Places stay in the design's pixels; Qt scales them for the screen. A
    // label whose text is wider than its design is as wide as its text.
    for (const Reference::Control& control : Reference::Controls) {
      const QWidget* widget = form_->findChild<QWidget*>(control.name);
      QVERIFY2(widget != nullptr, control.name);
      QRect place(control.left, control.top, control.width, control.height);
      if (const auto* label = qobject_cast<const QLabel*>(widget))
        place.setWidth(std::max(place.width(), TextWidth(label)));
      QCOMPARE(widget->geometry(), place);
    }
  }

  // Texts are drawn by the font at the scale: their letters reach the
  // scaled height and have detail that an enlarged picture of the text at
  // 96 dots per inch lacks.
  void textsAreDrawnAtTheScale_data() {
    QTest::addColumn<QString>("label");
    QTest::newRow("kanji and kana") << "LabelMsg21";
    QTest::newRow("half-width kana") << "LabelMsg23";
    QTest::newRow("bold") << "LabelMsg02";
  }
  void textsAreDrawnAtTheScale() {
    QFETCH(QString, label);
    const qreal scale = RequestedScale();
    if (scale == 1) QSKIP("at 1 x the design's pixels are the screen's");
    auto* widget = form_->findChild<QLabel*>(label);
    const QImage small = Rendered(widget, 1);
    const QImage large = Rendered(widget, scale);
    const QImage enlarged =
        small.scaled(large.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QImage smoothed =
        small.scaled(large.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY(large != enlarged);
    QVERIFY(large != smoothed);
    const qreal ratio = qreal(InkHeight(large)) / InkHeight(small);
    QVERIFY2(std::abs(ratio - scale) <= 0.25, qPrintable(QString::number(ratio)));
    if (scale == 2) {
      // An enlarged picture repeats each pixel in a block of two by two.
      bool finer = false;
      for (int y = 0; y + 1 < large.height() && !finer; y += 2)
        for (int x = 0; x + 1 < large.width() && !finer; x += 2)
          finer = large.pixel(x, y) != large.pixel(x + 1, y) ||
                  large.pixel(x, y) != large.pixel(x, y + 1) ||
                  large.pixel(x, y) != large.pixel(x + 1, y + 1);
      QVERIFY(finer);
    }
  }

  // At twice the density the exit button shows the drawing made for it, not
  // the small one enlarged; at the design's density the small one.
  void exitPictureIsDrawnForTheDensity_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("picture");
    QTest::newRow("1 x") << qreal(1) << ":/pictures/exit_button.bmp";
    QTest::newRow("2 x") << qreal(2) << ":/pictures/exit_button_2x.bmp";
  }
  void exitPictureIsDrawnForTheDensity() {
    QFETCH(qreal, ratio);
    QFETCH(QString, picture);
    const QImage drawn(picture);
    QCOMPARE(drawn.size(), QSize(40, 20) * ratio);
    const int half = drawn.width() / 2;
    const QIcon icon = form_->findChild<QToolButton*>("SpButtonExit")->icon();
    const QImage::Format format = QImage::Format_RGB32;
    QImage normal = icon.pixmap(QSize(20, 20), ratio, QIcon::Normal).toImage();
    QImage disabled = icon.pixmap(QSize(20, 20), ratio, QIcon::Disabled).toImage();
    // Only the pixels count: the pixmaps say which density they are for.
    normal.setDevicePixelRatio(1);
    disabled.setDevicePixelRatio(1);
    QCOMPARE(normal.convertToFormat(format), drawn.copy(0, 0, half, half).convertToFormat(format));
    QCOMPARE(disabled.convertToFormat(format),
             drawn.copy(half, 0, half, half).convertToFormat(format));
    // The large drawing is no block copy of the small one.
    if (ratio == 2) {
      const QImage small = QImage(":/pictures/exit_button.bmp").convertToFormat(format);
      QVERIFY(drawn.convertToFormat(format) != small.scaled(drawn.size()));
    }
  }

  void iconHasADrawingForTwiceTheDensity() {
    const QList<QSize> sizes = form_->windowIcon().availableSizes();
    QVERIFY(sizes.contains(QSize(32, 32)));
    QVERIFY(sizes.contains(QSize(64, 64)));
  }

 private:
  SharedState state_;
  std::unique_ptr<StartFolder> folder_;
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(WindowScale)
#include "window_scale.moc"

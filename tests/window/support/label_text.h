#pragma once

// How wide a label's own font draws its text, for the tests of the places
// and sizes of the labels: a label whose text is wider than its design
// grows to that width.

#include <QFontMetricsF>
#include <QLabel>
#include <cmath>

// The width of the label's text in its font, to the next whole pixel.
inline int TextWidth(const QLabel* label) {
  const QFontMetricsF metrics(label->font(), label);
  return static_cast<int>(std::ceil(metrics.horizontalAdvance(label->text())));
}

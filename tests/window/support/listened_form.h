#pragma once

// The window as a listener hears it beyond its controls: a TForm1 that keeps
// every notice it tells (the words no control shows), in order, and tells
// it as the window does. Window tests run on Qt's offscreen platform, where
// no accessibility client listens, so the notices are kept here.

#include <QStringList>
#include <string>

#include "qt/form1.h"

class ListenedForm : public TForm1 {
 public:
  using TForm1::TForm1;

  QStringList notices;

 protected:
  void Announce(const std::string& text) override {
    notices << QString::fromStdString(text);
    TForm1::Announce(text);
  }
};

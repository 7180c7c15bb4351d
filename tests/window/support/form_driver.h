#pragma once

// Small steps that window tests take on the real TForm1: opening it over a
// start folder whose scan shows no box, and clicking a row of the list as a
// user would.

#include <QListWidget>
#include <QString>
#include <QTest>
#include <memory>

#include "qt/form1.h"
#include "support/modal_box.h"
#include "support/start_folder.h"

// Builds the window (a TForm1, or a class derived from it) started in
// `folder`, expecting start-up to show no box, shows it and waits until it
// is on the screen. Null, with the reason in `problem`, otherwise.
template <typename Form = TForm1>
std::unique_ptr<Form> OpenWithoutBoxes(SharedState& state, StartFolder& folder, QString& problem) {
  std::unique_ptr<Form> form;
  {
    BoxAnswerer none({});
    form = std::make_unique<Form>(state, folder.Services(), folder.PathBytes());
    if (!none.AllAnswered()) {
      problem = none.Problems();
      return nullptr;
    }
  }
  form->show();
  if (!QTest::qWaitForWindowExposed(form.get())) {
    problem = "the window was never exposed";
    return nullptr;
  }
  return form;
}

// A left click in the middle of `row`.
inline void ClickRow(QListWidget* list, int row) {
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(row)).center());
}

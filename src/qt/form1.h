#pragma once

// TForm1 is the program's one window: the tool bar, the password field, the
// file list, the folder field and the instruction texts, built with Qt. It
// holds no logic of its own; every event and helper is a thin call into the
// core with the shared state, the window itself and the file services.

#include <QMessageBox>
#include <QWidget>
#include <memory>
#include <string>

#include "app/form1_shape.h"
#include "app/shared_state.h"
#include "app/window_design.h"
#include "platform/file_services.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QKeyEvent;
class QListWidget;
class QStyle;
class QToolButton;

class TForm1 : public QWidget, public Form1Shape {
  Q_OBJECT

 public:
  // Builds the window and runs its creation event, FormCreate, so that the
  // scan's messages appear before the window does. Both references must
  // outlive the window.
  TForm1(SharedState& state, FileServices& files, std::optional<std::string> startFolder,
         QWidget* parent = nullptr);
  ~TForm1() override;

  void FormCreate() override;
  void SpButtonAllSelectClick() override;
  void SpButtonAllClearClick() override;

  using WindowOperations::Confirm;
  using WindowOperations::ShowError;
  using WindowOperations::ShowMessage;

  std::string RowText(int row) override;
  void SetRowText(int row, const std::string& text) override;
  int CurrentRow() override;
  void SetFolderText(const std::string& text) override;
  std::string PasswordText() override;
  void EnableRunButton(RunButton button, bool enabled) override;
  void EnableControl(WindowControl control) override;
  void ShowMessage(const std::string& text, const std::string& description) override;
  ConfirmAnswer Confirm(const std::string& text, const std::string& description) override;
  void ShowError(const std::string& text, const std::string& description) override;
  void FocusControl(WindowControl control) override;
  void Close() override;

  // The factor, at most 1, by which the window is drawn smaller than its
  // design so that it fits the screen's work area; 1 where it fits.
  double FitScale() const { return fitScale_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool IsRunButtonEnabled(RunButton button) override;
  void MakeRowCurrent(int row) override;
  void Announce(const std::string& text) override;

 private:
  void BuildControls();
  QWidget* MakeControl(const ControlDesign& design, QWidget* parent);
  QListWidget* MakeFileList(QWidget* parent);
  template <typename Widget>
  Widget* Find(const char* name);
  void ConnectEvents();
  // The design's place of a control at the window's scale.
  QRect Placed(const ControlDesign& design) const;
  // The descriptions a listener hears of the window, the list and the
  // password field, told anew as marks, runs and the password change.
  void UpdateDescriptions();
  // The one place that opens a message box: beeps, shows the box modally and
  // returns the index of the button chosen. Closing the box counts as its
  // last button. `description` is what only assistive technology reads of
  // it, on the box and on the button that has the focus.
  int AskUser(QMessageBox::Icon icon, const QString& caption, const std::string& text,
              const std::string& description, const QStringList& buttons);

  double fitScale_ = 1;
  // The style of the boxes' buttons, which shows their focus plainly.
  std::unique_ptr<QStyle> boxButtonStyle_;

  QFrame* PanelBar = nullptr;
  QFrame* Panel1 = nullptr;
  QFrame* Panel2 = nullptr;
  QFrame* Panel3 = nullptr;
  QFrame* PanelExit = nullptr;
  QToolButton* SpButtonExit = nullptr;
  QToolButton* SpButtonAllSelect = nullptr;
  QToolButton* SpButtonAllClear = nullptr;
  QToolButton* SpButtonCipher = nullptr;
  QToolButton* SpButtonRestor = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QLineEdit* EditPassword = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* LabelMsg01 = nullptr;
  QLabel* LabelMsg02 = nullptr;
  QLabel* LabelMsg03 = nullptr;
  QLabel* LabelMsg04 = nullptr;
  QLabel* LabelMsg07 = nullptr;
  QLabel* LabelMsg08 = nullptr;
  QLabel* LabelMsg09 = nullptr;
  QLabel* LabelMsg10 = nullptr;
  QLabel* LabelMsg12 = nullptr;
  QLabel* LabelMsg21 = nullptr;
  QLabel* LabelMsg22 = nullptr;
  QLabel* LabelMsg23 = nullptr;
  QLabel* LabelMsg24 = nullptr;
  QLabel* LabelMsg25 = nullptr;
  QLabel* LabelMsg27 = nullptr;
  QLabel* LabelMsg26 = nullptr;
  QLabel* LabelMsg32 = nullptr;
  QLabel* LabelMsg30 = nullptr;
  QLabel* LabelMsg11 = nullptr;
};

#pragma once

// A stand-in for the main window in core tests: it holds 20 row texts, a
// current row, a password and the state of the controls, records every box
// it was asked to show, and answers confirmations from a script.

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "app/window_operations.h"

class FakeWindow : public WindowOperations {
 public:
  enum class BoxKind { Message, Confirm, Error };
  struct Box {
    BoxKind kind;
    std::string text;
    std::string description;  // what only assistive technology reads
  };

  std::array<std::string, FileLimit> rows;
  int currentRow = -1;
  std::string folderText;
  std::string password;  // CP932 bytes
  bool cipherEnabled = false;
  bool restorEnabled = false;
  bool passwordEnabled = false;
  bool labelEnabled = false;
  bool closed = false;
  std::vector<Box> boxes;
  // Every control given the focus, in order.
  std::vector<WindowControl> focused;
  // Answers for Confirm in order; Yes when the script has run out.
  std::deque<ConfirmAnswer> answers;

  std::string RowText(int row) override { return rows.at(static_cast<std::size_t>(row)); }
  void SetRowText(int row, const std::string& text) override {
    rows.at(static_cast<std::size_t>(row)) = text;
  }
  int CurrentRow() override { return currentRow; }
  void SetFolderText(const std::string& text) override { folderText = text; }
  std::string PasswordText() override { return password; }
  void EnableRunButton(RunButton button, bool enabled) override {
    (button == RunButton::Cipher ? cipherEnabled : restorEnabled) = enabled;
  }
  void EnableControl(WindowControl control) override {
    (control == WindowControl::EditPassword ? passwordEnabled : labelEnabled) = true;
  }
  using WindowOperations::Confirm;
  using WindowOperations::ShowError;
  using WindowOperations::ShowMessage;
  void ShowMessage(const std::string& text, const std::string& description) override {
    boxes.push_back({BoxKind::Message, text, description});
  }
  ConfirmAnswer Confirm(const std::string& text, const std::string& description) override {
    boxes.push_back({BoxKind::Confirm, text, description});
    if (answers.empty()) return ConfirmAnswer::Yes;
    ConfirmAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowError(const std::string& text, const std::string& description) override {
    boxes.push_back({BoxKind::Error, text, description});
  }
  void FocusControl(WindowControl control) override { focused.push_back(control); }
  void Close() override { closed = true; }

  // The texts of the information messages, in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const Box& box : boxes)
      if (box.kind == BoxKind::Message) texts.push_back(box.text);
    return texts;
  }
};

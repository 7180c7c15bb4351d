#pragma once

// The operations the logic needs of the main window, and nothing more. TForm1
// implements them with Qt; the core tests implement them with a fake that
// records what it was told.

#include <string>

enum class RunButton { Cipher, Restor };
enum class WindowControl { EditPassword, LabelMsg02 };
enum class ConfirmAnswer { Yes, Cancel };

class WindowOperations {
 public:
  virtual ~WindowOperations() = default;

  // Row texts are a mark byte followed by the file name in the host's
  // file-name bytes, kept byte for byte whatever the window shows.
  virtual std::string RowText(int row) = 0;
  // The current row stays current.
  virtual void SetRowText(int row, const std::string& text) = 0;
  // -1 when there is none.
  virtual int CurrentRow() = 0;

  virtual void SetFolderText(const std::string& text) = 0;
  // The password field's text as CP932 bytes.
  virtual std::string PasswordText() = 0;

  virtual void EnableRunButton(RunButton button, bool enabled) = 0;
  virtual void EnableControl(WindowControl control) = 0;

  // Each of the three boxes is preceded by the default beep. Texts are UTF-8.
  // `description` is what only assistive technology reads of the box, for a
  // listener whom its text leaves asking which run or which file; empty
  // where the text says all.
  virtual void ShowMessage(const std::string& text, const std::string& description) = 0;
  virtual ConfirmAnswer Confirm(const std::string& text, const std::string& description) = 0;
  virtual void ShowError(const std::string& text, const std::string& description) = 0;
  // The boxes whose text says all.
  void ShowMessage(const std::string& text) { ShowMessage(text, std::string()); }
  ConfirmAnswer Confirm(const std::string& text) { return Confirm(text, std::string()); }
  void ShowError(const std::string& text) { ShowError(text, std::string()); }

  // Gives `control` the keyboard focus, for the user to mend what a box
  // spoke of.
  virtual void FocusControl(WindowControl control) = 0;

  virtual void Close() = 0;
};

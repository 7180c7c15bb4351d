#pragma once

// TForm1 is the program's one window on plain Win32: the tool bar, the
// password field, the file list, the folder field and the instruction texts.
// It holds no logic of its own; every event and helper is a thin call into
// the core with the shared state, the window itself and the file services.
// Each control's identifier is its given name in ControlId.

#include <windows.h>

#include <array>
#include <map>
#include <optional>
#include <string>

#include "app/shared_state.h"
#include "app/window_operations.h"
#include "platform/file_services.h"

class TForm1 : public WindowOperations {
 public:
  // Builds the window and runs its creation event, FormCreate, so that the
  // scan's messages appear before the window does; the window is shown by
  // Show. Both references must outlive the window.
  TForm1(SharedState& state, FileServices& files, HINSTANCE instance = GetModuleHandleW(nullptr));
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The window, or null once it is closed.
  HWND Handle() const { return Form1; }
  void Show(int showCommand = SW_SHOWNORMAL);
  // Closing the window then ends the thread's message loop.
  void EndProgramWhenClosed() { endsProgram_ = true; }

  void FormCreate();
  void InitForm();
  void GetDirectory();
  void CheckMakeSubDir();
  void InitTxtArray();
  void InitCipArray();
  void TxtCheck();
  void CipCheck();
  void IconOff();
  void SpButtonExitClick();
  void SpButtonAllSelectClick();
  void SpButtonAllClearClick();
  void ListBox1Click();
  void SpButtonCipherClick();
  void InitDFArray();
  void SpButtonRestorClick();

  std::string RowText(int row) override;
  void SetRowText(int row, const std::string& text) override;
  int CurrentRow() override;
  void SetFolderText(const std::string& text) override;
  std::string PasswordText() override;
  void EnableRunButton(RunButton button, bool enabled) override;
  void EnableControl(WindowControl control) override;
  void ShowMessage(const std::string& text) override;
  ConfirmAnswer Confirm(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void Close() override;

 private:
  // How a label or a group box is drawn: its text colour (the window-text
  // colour when none) and its background (the window's when none).
  struct Colours {
    std::optional<COLORREF> text;
    std::optional<COLORREF> background;
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT ColoursFor(HDC dc, HWND control);
  void Command(int id);

  void CreateFonts();
  void BuildControls();
  HWND MakeLabel(HWND parent, int id, const RECT& bounds, const char* text, Colours colours,
                 HFONT font = nullptr);
  HWND MakeGroupBox(int id, const RECT& bounds, const char* title, Colours colours);
  HWND MakeEdit(int id, const RECT& bounds);
  HWND MakeSpeedButton(HWND parent, int id, const RECT& bounds, const char* caption,
                       std::optional<COLORREF> colour, const char* hint, bool hintShown);
  void AddTooltip(HWND button);

  SharedState& state_;
  FileServices& files_;
  HINSTANCE instance_;
  bool endsProgram_ = false;

  HFONT font_ = nullptr;
  HFONT boldFont_ = nullptr;
  HFONT underlinedFont_ = nullptr;
  HBITMAP exitPicture_ = nullptr;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HWND tooltip_ = nullptr;
  std::map<HWND, Colours> colours_;
  std::map<COLORREF, HBRUSH> brushes_;
  // The rows' exact bytes, whatever the list shows.
  std::array<std::string, FileLimit> rows_;

  HWND Form1 = nullptr;
  HWND PanelBar = nullptr;
  HWND Panel1 = nullptr;
  HWND Panel2 = nullptr;
  HWND Panel3 = nullptr;
  HWND PanelExit = nullptr;
  HWND SpButtonExit = nullptr;
  HWND SpButtonAllSelect = nullptr;
  HWND SpButtonAllClear = nullptr;
  HWND SpButtonCipher = nullptr;
  HWND SpButtonRestor = nullptr;
  HWND GroupBox1 = nullptr;
  HWND GroupBox2 = nullptr;
  HWND GroupBox3 = nullptr;
  HWND ListBox1 = nullptr;
  HWND EditPassword = nullptr;
  HWND Edit1 = nullptr;
  HWND LabelMsg01 = nullptr;
  HWND LabelMsg02 = nullptr;
  HWND LabelMsg03 = nullptr;
  HWND LabelMsg04 = nullptr;
  HWND LabelMsg07 = nullptr;
  HWND LabelMsg08 = nullptr;
  HWND LabelMsg09 = nullptr;
  HWND LabelMsg10 = nullptr;
  HWND LabelMsg12 = nullptr;
  HWND LabelMsg21 = nullptr;
  HWND LabelMsg22 = nullptr;
  HWND LabelMsg23 = nullptr;
  HWND LabelMsg24 = nullptr;
  HWND LabelMsg25 = nullptr;
  HWND LabelMsg27 = nullptr;
  HWND LabelMsg26 = nullptr;
  HWND LabelMsg32 = nullptr;
  HWND LabelMsg30 = nullptr;
  HWND LabelMsg11 = nullptr;
};

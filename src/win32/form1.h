#pragma once

// TForm1 on plain Win32 is the program's one window on Windows: the tool bar,
// the password field, the file list, the folder field and the instruction
// texts, with the same places, texts and colours as the Qt window. It holds
// no logic of its own; every event and helper is a thin call into the core
// with the shared state, the window itself and the file services.

#include <windows.h>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/form1_shape.h"
#include "app/shared_state.h"
#include "app/window_design.h"
#include "platform/file_services.h"

class TForm1 : public Form1Shape {
 public:
  // Builds the window, hidden, and runs its creation event, FormCreate, so
  // that the scan's messages appear before the window does. Both references
  // must outlive the window.
  TForm1(SharedState& state, FileServices& files, std::optional<std::string> startFolder);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The top-level window, shown by the caller.
  HWND Handle() const { return Form1; }
  // A control by its given name ("ListBox1", "LabelMsg21", ...), the window
  // itself by "Form1"; null for any other name.
  HWND Control(std::string_view name) const;
  // Runs the message loop until the window is closed; the keyboard moves
  // between the three fields with Tab.
  static int RunMessageLoop(HWND window);

  // What a screen reader is told of the password field, the folder field or
  // the list: the answer to their WM_GETOBJECT.
  LRESULT AnswerGetObject(HWND control, WPARAM wParam, LPARAM lParam);
  // The list took the focus or lost it: its current row's highlight and
  // the tool tip of its name follow.
  void ListFocusChanged();

  void FormCreate() override;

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

  // The dots per inch the window's controls are laid out for: the
  // monitor's, or fewer where the window would not fit its work area.
  UINT LayoutDpi() const { return dpi_; }
  // The tool tip that shows the current row's whole name, for tests.
  HWND NameTip() const { return nameTip_; }

 protected:
  bool IsRunButtonEnabled(RunButton button) override;
  void MakeRowCurrent(int row) override;
  void Announce(const std::string& text) override;

 private:
  static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  struct Member;
  static std::span<const Member> Members();
  void BuildControls();
  HWND MakeControl(const ControlDesign& design, HWND parent, int id);
  // Places every control and gives it its font for `dpi`.
  void ApplyScale(UINT dpi);
  // Sizes the window so that its client area is the design's at its scale.
  void FitClientArea();
  // The dots per inch at which the window, on a monitor of `monitorDpi`,
  // fits the work area of the monitor `window` is on, placed as the
  // program places it: `monitorDpi` itself where it fits.
  static UINT FittingDpi(HWND window, UINT monitorDpi);
  // Draws a row of the list: a mark is its "*" alone, and only the current
  // row of the list that has the focus is highlighted and framed.
  void DrawRow(const DRAWITEMSTRUCT& item);
  // Shows the current row's whole name beside it while the list has the
  // focus, where the list's edge cuts it; hides it otherwise.
  void ShowCurrentName();
  // What a reader learns of the list's rows and of the marks as they change.
  void TellMarkChanged(int row, bool marked);
  void DeleteFonts();
  HBRUSH BrushOf(COLORREF colour);
  const ControlDesign* DesignOf(HWND control) const;
  void AddTooltip(HWND control, const wchar_t* hint);

  // The rows' exact bytes; the list shows their UTF-8 reading.
  std::array<std::string, FileLimit> rows_;
  HFONT font_ = nullptr;
  HFONT boldFont_ = nullptr;
  HFONT underlinedFont_ = nullptr;
  HBITMAP exitPicture_ = nullptr;
  // The exit button's picture drawn for twice the density.
  HBITMAP exitPicture2x_ = nullptr;
  // The monitor's dots per inch the window is scaled for.
  UINT dpi_ = 96;
  // Every control with the row of the design it was built from.
  std::vector<std::pair<HWND, const ControlDesign*>> built_;
  // The brushes of the labels' own backgrounds.
  std::vector<std::pair<COLORREF, HBRUSH>> brushes_;
  HWND tooltips_ = nullptr;
  // The tool tip of the current row's name, which the list shows by itself.
  HWND nameTip_ = nullptr;
  // The name it shows.
  std::wstring tipText_;
  // The control that had the focus when the window was last deactivated.
  HWND focused_ = nullptr;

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

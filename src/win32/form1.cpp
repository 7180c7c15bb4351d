#include "win32/form1.h"

#include <commctrl.h>

#include "app/start_up.h"
#include "app/window_placement.h"
#include "cipher/encryption_run.h"
#include "cipher/restoration_run.h"
#include "filelist/folder_scan.h"
#include "filelist/row_marks.h"
#include "platform/text_encoding.h"
#include "win32/control_ids.h"
#include "win32/file_list_box.h"
#include "win32/message_boxes.h"
#include "win32/panels.h"
#include "win32/password_field.h"
#include "win32/resource_ids.h"
#include "win32/shown_text.h"
#include "win32/speed_button.h"
#include "win32/window_class.h"

namespace {

constexpr wchar_t FormClass[] = L"TForm1";
constexpr DWORD FormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr int ClientWidth = 472;
constexpr int ClientHeight = 368;
constexpr int RowHeight = 12;

constexpr COLORREF Red = RGB(0xFF, 0x00, 0x00);
constexpr COLORREF Blue = RGB(0x00, 0x00, 0xFF);
constexpr COLORREF Maroon = RGB(0x80, 0x00, 0x00);
constexpr COLORREF Black = RGB(0x00, 0x00, 0x00);
constexpr COLORREF Yellow = RGB(0xFF, 0xFF, 0x00);
constexpr COLORREF Lime = RGB(0x00, 0xFF, 0x00);

RECT Bounds(int left, int top, int width, int height) {
  return RECT{left, top, left + width, top + height};
}

HMENU IdOf(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

// The window's font: "ＭＳ Ｐゴシック" at a character height of 12 pixels, in
// the Shift-JIS character set.
HFONT WindowFont(bool bold, bool underlined) {
  return CreateFontW(-12, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underlined ? TRUE : FALSE,
                     FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"ＭＳ Ｐゴシック");
}

void RegisterClasses(HINSTANCE instance) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterSpeedButtonClass(instance);
  RegisterPanelClass(instance);
  RegisterWindowClass(instance, FormClass, DefWindowProcW,
                      LoadIconW(instance, MAKEINTRESOURCEW(IDI_TXTCIP)));
}

}  // namespace

TForm1::TForm1(SharedState& state, FileServices& files, HINSTANCE instance)
    : state_(state), files_(files), instance_(instance) {
  RegisterClasses(instance_);
  CreateFonts();
  icon_ = static_cast<HICON>(
      LoadImageW(instance_, MAKEINTRESOURCEW(IDI_TXTCIP), IMAGE_ICON, 32, 32, 0));
  smallIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_TXTCIP), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  exitPicture_ = static_cast<HBITMAP>(
      LoadImageW(instance_, MAKEINTRESOURCEW(IDB_EXIT_BUTTON), IMAGE_BITMAP, 0, 0, 0));

  RECT outer = Bounds(0, 0, ClientWidth, ClientHeight);
  AdjustWindowRectEx(&outer, FormStyle, FALSE, 0);
  const std::wstring caption = ShownText(" ファイルの暗号化／復元　Ver 1.40");
  // The window procedure is set once the window knows its TForm1, so that
  // no message of the creation reaches it without one.
  Form1 = CreateWindowExW(0, FormClass, caption.c_str(), FormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                          outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                          instance_, nullptr);
  if (Form1 == nullptr) return;
  SetWindowLongPtrW(Form1, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(Form1, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TForm1::WindowProc));
  SendMessageW(Form1, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SendMessageW(Form1, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(Form1, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  BuildControls();
  FormCreate();
}

TForm1::~TForm1() {
  if (Form1 != nullptr) DestroyWindow(Form1);
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(font_), static_cast<HGDIOBJ>(boldFont_),
                         static_cast<HGDIOBJ>(underlinedFont_), static_cast<HGDIOBJ>(exitPicture_)})
    if (object != nullptr) DeleteObject(object);
  for (const auto& [colour, brush] : brushes_) DeleteObject(brush);
  if (icon_ != nullptr) DestroyIcon(icon_);
  if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

void TForm1::Show(int showCommand) {
  if (Form1 == nullptr) return;
  ShowWindow(Form1, showCommand);
  UpdateWindow(Form1);
  SetFocus(EditPassword);
}

void TForm1::CreateFonts() {
  font_ = WindowFont(false, false);
  boldFont_ = WindowFont(true, false);
  underlinedFont_ = WindowFont(false, true);
}

HWND TForm1::MakeLabel(HWND parent, int id, const RECT& bounds, const char* text, Colours colours,
                       HFONT font) {
  const HWND label = CreateWindowExW(
      0, L"STATIC", ShownText(text).c_str(),
      WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, bounds.left, bounds.top,
      bounds.right - bounds.left, bounds.bottom - bounds.top, parent, IdOf(id), instance_, nullptr);
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : font_), FALSE);
  colours_[label] = colours;
  return label;
}

HWND TForm1::MakeGroupBox(int id, const RECT& bounds, const char* title, Colours colours) {
  const HWND group =
      CreateWindowExW(0, L"BUTTON", ShownText(title).c_str(), WS_CHILD | WS_VISIBLE | BS_GROUPBOX,
                      bounds.left, bounds.top, bounds.right - bounds.left,
                      bounds.bottom - bounds.top, Form1, IdOf(id), instance_, nullptr);
  SendMessageW(group, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  PassNotificationsUp(group);
  colours_[group] = colours;
  return group;
}

HWND TForm1::MakeEdit(int id, const RECT& bounds) {
  const HWND edit = CreateWindowExW(
      WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
      bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, Form1,
      IdOf(id), instance_, nullptr);
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return edit;
}

HWND TForm1::MakeSpeedButton(HWND parent, int id, const RECT& bounds, const char* caption,
                             std::optional<COLORREF> colour, const char* hint, bool hintShown) {
  const HWND button =
      CreateSpeedButton(parent, id, bounds, {ShownText(caption), colour, nullptr, ShownText(hint)});
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (hintShown) AddTooltip(button);
  return button;
}

void TForm1::AddTooltip(HWND button) {
  std::wstring hint = SpeedButtonHint(button);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = Form1;
  tool.uId = reinterpret_cast<UINT_PTR>(button);
  tool.lpszText = hint.data();
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm1::BuildControls() {
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, Form1, nullptr, instance_, nullptr);
  SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

  PanelBar = CreatePanel(Form1, ControlId::PanelBar, Bounds(0, 0, 472, 31));
  Panel1 = CreatePanel(PanelBar, ControlId::Panel1, Bounds(0, 0, 219, 31));
  Panel2 = CreatePanel(PanelBar, ControlId::Panel2, Bounds(220, 0, 90, 31));
  Panel3 = CreatePanel(PanelBar, ControlId::Panel3, Bounds(311, 0, 90, 31));
  PanelExit = CreatePanel(PanelBar, ControlId::PanelExit, Bounds(400, 0, 70, 31));

  LabelMsg01 = MakeLabel(Panel1, ControlId::LabelMsg01, Bounds(8, 10, 64, 12), "元ﾌｧｲﾙ選択", {});
  SpButtonAllSelect = MakeSpeedButton(Panel1, ControlId::SpButtonAllSelect, Bounds(80, 3, 62, 25),
                                      "全選択", std::nullopt, "すべての元ファイルを選択する", true);
  SpButtonAllClear = MakeSpeedButton(Panel1, ControlId::SpButtonAllClear, Bounds(148, 3, 62, 25),
                                     "選択解除", std::nullopt, "すべての選択をクリアする", true);
  SpButtonCipher = MakeSpeedButton(Panel2, ControlId::SpButtonCipher, Bounds(15, 3, 60, 25),
                                   "暗号化", Red, "", false);
  EnableWindow(SpButtonCipher, FALSE);
  SpButtonRestor = MakeSpeedButton(Panel3, ControlId::SpButtonRestor, Bounds(15, 3, 60, 25), "復元",
                                   Blue, "暗号化ファイルを復元する", false);
  EnableWindow(SpButtonRestor, FALSE);
  SpButtonExit = CreateSpeedButton(PanelExit, ControlId::SpButtonExit, Bounds(10, 3, 49, 25),
                                   {L"", std::nullopt, exitPicture_, ShownText("終了")});
  SendMessageW(SpButtonExit, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  AddTooltip(SpButtonExit);

  LabelMsg02 = MakeLabel(Form1, ControlId::LabelMsg02, Bounds(4, 40, 58, 12), "Password",
                         {Red, std::nullopt}, boldFont_);
  EditPassword = MakeEdit(ControlId::EditPassword, Bounds(72, 36, 49, 20));
  MakePasswordField(EditPassword);
  LabelMsg07 = MakeLabel(Form1, ControlId::LabelMsg07, Bounds(4, 60, 179, 12),
                         " < 半角（英・数・符号）で７桁入力 > ", {std::nullopt, Yellow});
  LabelMsg08 = MakeLabel(Form1, ControlId::LabelMsg08, Bounds(4, 73, 176, 12),
                         " < 大文字と小文字は区別される > ", {std::nullopt, Lime});

  LabelMsg03 = MakeLabel(Form1, ControlId::LabelMsg03, Bounds(296, 35, 65, 12), "元ファイル名", {});
  ListBox1 =
      CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", nullptr,
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 296,
                      50, 169, 245, Form1, IdOf(ControlId::ListBox1), instance_, nullptr);
  SendMessageW(ListBox1, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  for (int row = 0; row < FileLimit; ++row)
    SendMessageW(ListBox1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
  // A new font sets the row height from the font's; the rows are exactly
  // 12 pixels, so that all 20 fit without scrolling.
  SendMessageW(ListBox1, LB_SETITEMHEIGHT, 0, RowHeight);
  MakeFileListBox(ListBox1, [this] { ListBox1Click(); });

  LabelMsg04 =
      MakeLabel(Form1, ControlId::LabelMsg04, Bounds(230, 322, 95, 12), "元ﾌｧｲﾙのフォルダ", {});
  Edit1 = MakeEdit(ControlId::Edit1, Bounds(230, 336, 235, 20));

  GroupBox1 = MakeGroupBox(ControlId::GroupBox1, Bounds(4, 92, 285, 108), " ファイルの準備 ",
                           {Maroon, std::nullopt});
  LabelMsg21 = MakeLabel(GroupBox1, ControlId::LabelMsg21, Bounds(8, 16, 261, 12),
                         "事前に、変換したい元ファイルをフォルダに保存する", {Black, std::nullopt});
  LabelMsg22 = MakeLabel(GroupBox1, ControlId::LabelMsg22, Bounds(8, 32, 82, 12), "暗号化する場合",
                         {Red, std::nullopt});
  LabelMsg23 = MakeLabel(GroupBox1, ControlId::LabelMsg23, Bounds(96, 32, 175, 12),
                         "： ﾃｷｽﾄ・ﾌｧｲﾙを \\Txtﾌｫﾙﾀﾞに保存", {Black, std::nullopt});
  LabelMsg24 = MakeLabel(GroupBox1, ControlId::LabelMsg24, Bounds(8, 48, 82, 12), "復　 元する場合",
                         {Blue, std::nullopt});
  LabelMsg25 = MakeLabel(GroupBox1, ControlId::LabelMsg25, Bounds(96, 48, 176, 12),
                         "： 暗号化ﾌｧｲﾙを \\Cipﾌｫﾙﾀﾞに保存", {Black, std::nullopt});
  LabelMsg27 =
      MakeLabel(GroupBox1, ControlId::LabelMsg27, Bounds(8, 86, 202, 12),
                "《注意》保存ﾌｫﾙﾀﾞ以外は空にすること！", {Maroon, std::nullopt}, underlinedFont_);
  LabelMsg26 =
      MakeLabel(GroupBox1, ControlId::LabelMsg26, Bounds(8, 68, 196, 12),
                "【参考】保存ﾌｧｲﾙ数は複数可（１～２０）", {Maroon, std::nullopt}, underlinedFont_);

  GroupBox2 = MakeGroupBox(ControlId::GroupBox2, Bounds(4, 208, 285, 89), " 操作の手順 ",
                           {Blue, std::nullopt});
  LabelMsg09 = MakeLabel(GroupBox2, ControlId::LabelMsg09, Bounds(8, 16, 141, 12),
                         "①Passwordをキー入力する", {Black, std::nullopt});
  LabelMsg10 = MakeLabel(GroupBox2, ControlId::LabelMsg10, Bounds(8, 34, 182, 12),
                         "②元ﾌｧｲﾙを選択する（* 選択ﾌｧｲﾙ）", {Black, std::nullopt});
  LabelMsg12 = MakeLabel(GroupBox2, ControlId::LabelMsg12, Bounds(8, 68, 176, 12),
                         "③「暗号化」／｢復元｣をクリックする", {Black, std::nullopt});
  // Takes its group's colour.
  LabelMsg11 = MakeLabel(GroupBox2, ControlId::LabelMsg11, Bounds(12, 52, 260, 12),
                         "個々のﾌｧｲﾙを選択／解除する時はﾏｳｽでｸﾘｯｸする", {Blue, std::nullopt});

  GroupBox3 =
      MakeGroupBox(ControlId::GroupBox3, Bounds(4, 308, 210, 54), " 作成ﾌｧｲﾙ／残るﾌｧｲﾙ ", {});
  LabelMsg32 = MakeLabel(GroupBox3, ControlId::LabelMsg32, Bounds(8, 32, 174, 12),
                         "◆元ﾌｧｲﾙは保存したﾌｫﾙﾀﾞﾞに残る", {});
  LabelMsg30 = MakeLabel(GroupBox3, ControlId::LabelMsg30, Bounds(8, 16, 188, 12),
                         "◎変換ﾌｧｲﾙの作成先は \\Destﾌｫﾙﾀﾞ", {});

  // The focus goes EditPassword, Edit1, ListBox1: the order of the three
  // among the window's children.
  SetWindowPos(Edit1, EditPassword, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = Form1;
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) Command(LOWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      return ColoursFor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (endsProgram_) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      Form1 = nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TForm1::ColoursFor(HDC dc, HWND control) {
  const auto found = colours_.find(control);
  if (found == colours_.end())
    return DefWindowProcW(Form1, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                          reinterpret_cast<LPARAM>(control));
  const Colours& colours = found->second;
  SetTextColor(dc, colours.text.value_or(GetSysColor(COLOR_WINDOWTEXT)));
  if (!colours.background) {
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  }
  SetBkColor(dc, *colours.background);
  HBRUSH& brush = brushes_[*colours.background];
  if (brush == nullptr) brush = CreateSolidBrush(*colours.background);
  return reinterpret_cast<LRESULT>(brush);
}

void TForm1::Command(int id) {
  switch (id) {
    case ControlId::SpButtonExit:
      SpButtonExitClick();
      break;
    case ControlId::SpButtonAllSelect:
      SpButtonAllSelectClick();
      break;
    case ControlId::SpButtonAllClear:
      SpButtonAllClearClick();
      break;
    case ControlId::SpButtonCipher:
      SpButtonCipherClick();
      break;
    case ControlId::SpButtonRestor:
      SpButtonRestorClick();
      break;
    default:
      break;
  }
}

void TForm1::FormCreate() {
  // The design position is replaced: centred across the primary screen, a
  // fixed distance below its top.
  RECT outer;
  GetWindowRect(Form1, &outer);
  SetWindowPos(Form1, nullptr, WindowLeft(GetSystemMetrics(SM_CXSCREEN), outer.right - outer.left),
               WindowTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::FormCreate(state_, *this, files_);
}

void TForm1::InitForm() { ::InitForm(state_, *this, files_); }
void TForm1::GetDirectory() { ::GetDirectory(state_, files_); }
void TForm1::CheckMakeSubDir() { ::CheckMakeSubDir(state_, files_); }
void TForm1::InitTxtArray() { ::InitTxtArray(state_); }
void TForm1::InitCipArray() { ::InitCipArray(state_); }
void TForm1::TxtCheck() { ::TxtCheck(state_, *this, files_); }
void TForm1::CipCheck() { ::CipCheck(state_, *this, files_); }
void TForm1::IconOff() { ::IconOff(*this); }
void TForm1::SpButtonExitClick() { Close(); }
void TForm1::SpButtonAllSelectClick() { SelectAllRows(state_, *this); }
void TForm1::SpButtonAllClearClick() { ClearAllRows(state_, *this); }
void TForm1::ListBox1Click() { ToggleCurrentRow(state_, *this); }
void TForm1::SpButtonCipherClick() { EncryptionRun(state_, *this, files_); }
void TForm1::InitDFArray() { ::InitDFArray(state_); }
void TForm1::SpButtonRestorClick() { RestorationRun(state_, *this, files_); }

std::string TForm1::RowText(int row) {
  if (row < 0 || row >= FileLimit) return {};
  return rows_[static_cast<std::size_t>(row)];
}

void TForm1::SetRowText(int row, const std::string& text) {
  if (row < 0 || row >= FileLimit) return;
  rows_[static_cast<std::size_t>(row)] = text;
  // A row's text is replaced by taking the row out and putting it back,
  // which would lose the current row and the scroll position.
  const LRESULT current = SendMessageW(ListBox1, LB_GETCURSEL, 0, 0);
  const LRESULT top = SendMessageW(ListBox1, LB_GETTOPINDEX, 0, 0);
  const std::wstring shown = ShownText(text);
  SendMessageW(ListBox1, WM_SETREDRAW, FALSE, 0);
  SendMessageW(ListBox1, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
  SendMessageW(ListBox1, LB_INSERTSTRING, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(shown.c_str()));
  if (current != LB_ERR) SendMessageW(ListBox1, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
  SendMessageW(ListBox1, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  SendMessageW(ListBox1, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(ListBox1, nullptr, TRUE);
}

int TForm1::CurrentRow() {
  const LRESULT current = SendMessageW(ListBox1, LB_GETCURSEL, 0, 0);
  return current == LB_ERR ? -1 : static_cast<int>(current);
}

void TForm1::SetFolderText(const std::string& text) {
  SetWindowTextW(Edit1, ShownText(text).c_str());
  // A long folder shows from its beginning.
  SendMessageW(Edit1, EM_SETSEL, 0, 0);
  SendMessageW(Edit1, EM_SCROLLCARET, 0, 0);
}

std::string TForm1::PasswordText() {
  return HostToCp932(ControlText(EditPassword)).value_or(std::string());
}

void TForm1::EnableRunButton(RunButton button, bool enabled) {
  EnableWindow(button == RunButton::Cipher ? SpButtonCipher : SpButtonRestor, enabled);
}

void TForm1::EnableControl(WindowControl control) {
  EnableWindow(control == WindowControl::EditPassword ? EditPassword : LabelMsg02, TRUE);
}

void TForm1::ShowMessage(const std::string& text) { ShowInformationBox(Form1, text); }

ConfirmAnswer TForm1::Confirm(const std::string& text) {
  return ShowConfirmationBox(Form1, text) ? ConfirmAnswer::Yes : ConfirmAnswer::Cancel;
}

void TForm1::ShowError(const std::string& text) { ShowErrorBox(Form1, text); }

void TForm1::Close() {
  if (Form1 != nullptr) SendMessageW(Form1, WM_CLOSE, 0, 0);
}

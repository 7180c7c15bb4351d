#include "win32/form1.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "app/messages.h"
#include "app/password_limit.h"
#include "app/window_placement.h"
#include "app/start_up.h"
#include "cipher/encryption_run.h"
#include "cipher/restoration_run.h"
#include "filelist/folder_scan.h"
#include "filelist/row_marks.h"
#include "platform/text_encoding.h"
#include "win32/resource_ids.h"
#include "win32/wide_text.h"
#include "win32/window_classes.h"

namespace {

constexpr wchar_t FormClass[] = L"TxtcipForm1";
constexpr wchar_t FormProperty[] = L"TxtcipForm";

constexpr int ClientWidth = 472;
constexpr int ClientHeight = 368;
constexpr int RowHeight = 12;
constexpr DWORD FormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

constexpr COLORREF Red = RGB(0xFF, 0x00, 0x00);
constexpr COLORREF Blue = RGB(0x00, 0x00, 0xFF);
constexpr COLORREF Maroon = RGB(0x80, 0x00, 0x00);
constexpr COLORREF Black = RGB(0x00, 0x00, 0x00);
constexpr COLORREF Yellow = RGB(0xFF, 0xFF, 0x00);
constexpr COLORREF Lime = RGB(0x00, 0xFF, 0x00);

// Control identifiers, in the order of the controls' declaration.
enum ControlId : int {
  IdPanelBar = 100,
  IdPanel1,
  IdPanel2,
  IdPanel3,
  IdPanelExit,
  IdSpButtonExit,
  IdSpButtonAllSelect,
  IdSpButtonAllClear,
  IdSpButtonCipher,
  IdSpButtonRestor,
  IdGroupBox1,
  IdGroupBox2,
  IdGroupBox3,
  IdListBox1,
  IdEditPassword,
  IdEdit1,
  IdLabel,  // every label; the logic never asks for one by its identifier
};

// The colours a label or a group box draws its text in, and its background
// where it has one of its own.
struct Look {
  COLORREF text;
  std::optional<COLORREF> background;
};

RECT Box(int left, int top, int width, int height) { return RECT{left, top, width, height}; }

HWND CreateControl(DWORD exStyle, const wchar_t* className, const std::wstring& text, DWORD style,
                   HWND parent, int id, RECT geometry) {
  return CreateWindowExW(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                         geometry.left, geometry.top, geometry.right, geometry.bottom, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

// A label is one line that never wraps: a text a little wider than its
// label loses its last pixels, not its last word.
HWND MakeLabel(HWND parent, RECT geometry, std::string_view text) {
  return CreateControl(0, L"STATIC", WideFromUtf8(text), SS_LEFTNOWORDWRAP | SS_NOPREFIX, parent, IdLabel,
                       geometry);
}

TForm1* FormOf(HWND window) {
  return static_cast<TForm1*>(GetPropW(GetAncestor(window, GA_ROOT), FormProperty));
}

// The list raises one click notification for each left press on a row, when
// its button comes up (the row the press or its drag ended on is current by
// then), and one for every key that moves the current row. The list box's
// own LBN_SELCHANGE comes neither for a click on the current row nor for
// every key.
LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static bool pressedOnRow = false;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const auto hit = static_cast<DWORD>(SendMessageW(window, LB_ITEMFROMPOINT, 0, lParam));
      const auto count = static_cast<DWORD>(SendMessageW(window, LB_GETCOUNT, 0, 0));
      pressedOnRow = HIWORD(hit) == 0 && LOWORD(hit) < count;
      // A press below the rows changes nothing.
      if (!pressedOnRow) {
        SetFocus(window);
        return 0;
      }
      break;
    }
    case WM_LBUTTONUP: {
      const LRESULT result = CallBase(window, message, wParam, lParam);
      if (pressedOnRow) {
        pressedOnRow = false;
        if (TForm1* form = FormOf(window)) form->ListBox1Click();
      }
      return result;
    }
    case WM_KEYDOWN: {
      const LRESULT before = SendMessageW(window, LB_GETCURSEL, 0, 0);
      const LRESULT result = CallBase(window, message, wParam, lParam);
      if (SendMessageW(window, LB_GETCURSEL, 0, 0) != before) {
        if (TForm1* form = FormOf(window)) form->ListBox1Click();
      }
      return result;
    }
    default:
      break;
  }
  return CallBase(window, message, wParam, lParam);
}

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

// Puts what fits of `inserted` in place of the password field's selection.
// The edit box's own limit counts UTF-16 units, not CP932 bytes, so the
// field keeps its limit here.
void InsertWhatFits(HWND edit, const std::wstring& inserted) {
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const std::wstring text = WindowText(edit);
  start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
  end = std::clamp<DWORD>(end, start, static_cast<DWORD>(text.size()));
  const std::string kept = FittingInsertion(Utf8FromWide(text.substr(0, start)),
                                            Utf8FromWide(inserted), Utf8FromWide(text.substr(end)));
  if (kept.empty()) return;
  const std::wstring wide = WideFromUtf8(kept);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
}

std::wstring ClipboardText(HWND owner) {
  std::wstring text;
  if (!OpenClipboard(owner)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* characters = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = characters;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

LRESULT CALLBACK PasswordProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
    case WM_IME_CHAR: {
      const auto character = static_cast<wchar_t>(wParam);
      // Backspace and the control keys (copy, paste, select all) are the
      // edit box's own business.
      if (character < 32) break;
      // A character outside the basic plane arrives in two halves; CP932
      // holds none of them.
      if (character >= 0xD800 && character <= 0xDFFF) return 0;
      InsertWhatFits(window, std::wstring(1, character));
      return 0;
    }
    case WM_PASTE:
      InsertWhatFits(window, ClipboardText(window));
      return 0;
    default:
      break;
  }
  return CallBase(window, message, wParam, lParam);
}

// Gives one control the font of `font`; for EnumChildWindows, which calls
// back with the system's calling convention (a lambda has another on i686).
BOOL CALLBACK SetFontOf(HWND control, LPARAM font) {
  SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  return TRUE;
}

// The buttons of the next message box, renamed as the box opens: MessageBox
// names its buttons in the system's language, and the confirmation's are
// "はい(&Y)" and "ｷｬﾝｾﾙ".
struct ButtonTexts {
  std::wstring ok;
  std::wstring cancel;
};
ButtonTexts* pendingButtons = nullptr;
HHOOK buttonHook = nullptr;

LRESULT CALLBACK RenameButtons(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && pendingButtons != nullptr) {
    const auto box = reinterpret_cast<HWND>(wParam);
    SetDlgItemTextW(box, IDOK, pendingButtons->ok.c_str());
    if (!pendingButtons->cancel.empty()) SetDlgItemTextW(box, IDCANCEL, pendingButtons->cancel.c_str());
    pendingButtons = nullptr;
  }
  return CallNextHookEx(buttonHook, code, wParam, lParam);
}

}  // namespace

TForm1::TForm1(SharedState& state, FileServices& files) : state_(state), files_(files) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterWindowClasses();
  static const ATOM formClass = [] {
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = FormProc;
    form.hInstance = GetModuleHandleW(nullptr);
    form.hIcon = LoadIconW(form.hInstance, MAKEINTRESOURCEW(IconId));
    form.hIconSm = form.hIcon;
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = FormClass;
    return RegisterClassExW(&form);
  }();
  (void)formClass;

  RECT outer{0, 0, ClientWidth, ClientHeight};
  AdjustWindowRectEx(&outer, FormStyle, FALSE, 0);
  Form1 = CreateWindowExW(0, FormClass, WideFromUtf8(" ファイルの暗号化／復元　Ver 1.40").c_str(),
                          FormStyle, CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                          outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                          nullptr);
  SetPropW(Form1, FormProperty, this);
  BuildControls();
  FormCreate();
}

TForm1::~TForm1() {
  if (IsWindow(Form1)) {
    RemovePropW(Form1, FormProperty);
    DestroyWindow(Form1);
  }
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(font_), static_cast<HGDIOBJ>(boldFont_),
                         static_cast<HGDIOBJ>(underlinedFont_), static_cast<HGDIOBJ>(exitPicture_)})
    if (object != nullptr) DeleteObject(object);
}

HWND TForm1::Control(std::string_view name) const {
  static const std::pair<std::string_view, HWND TForm1::*> controls[] = {
      {"Form1", &TForm1::Form1},
      {"PanelBar", &TForm1::PanelBar},
      {"Panel1", &TForm1::Panel1},
      {"Panel2", &TForm1::Panel2},
      {"Panel3", &TForm1::Panel3},
      {"PanelExit", &TForm1::PanelExit},
      {"SpButtonExit", &TForm1::SpButtonExit},
      {"SpButtonAllSelect", &TForm1::SpButtonAllSelect},
      {"SpButtonAllClear", &TForm1::SpButtonAllClear},
      {"SpButtonCipher", &TForm1::SpButtonCipher},
      {"SpButtonRestor", &TForm1::SpButtonRestor},
      {"GroupBox1", &TForm1::GroupBox1},
      {"GroupBox2", &TForm1::GroupBox2},
      {"GroupBox3", &TForm1::GroupBox3},
      {"ListBox1", &TForm1::ListBox1},
      {"EditPassword", &TForm1::EditPassword},
      {"Edit1", &TForm1::Edit1},
      {"LabelMsg01", &TForm1::LabelMsg01},
      {"LabelMsg02", &TForm1::LabelMsg02},
      {"LabelMsg03", &TForm1::LabelMsg03},
      {"LabelMsg04", &TForm1::LabelMsg04},
      {"LabelMsg07", &TForm1::LabelMsg07},
      {"LabelMsg08", &TForm1::LabelMsg08},
      {"LabelMsg09", &TForm1::LabelMsg09},
      {"LabelMsg10", &TForm1::LabelMsg10},
      {"LabelMsg12", &TForm1::LabelMsg12},
      {"LabelMsg21", &TForm1::LabelMsg21},
      {"LabelMsg22", &TForm1::LabelMsg22},
      {"LabelMsg23", &TForm1::LabelMsg23},
      {"LabelMsg24", &TForm1::LabelMsg24},
      {"LabelMsg25", &TForm1::LabelMsg25},
      {"LabelMsg27", &TForm1::LabelMsg27},
      {"LabelMsg26", &TForm1::LabelMsg26},
      {"LabelMsg32", &TForm1::LabelMsg32},
      {"LabelMsg30", &TForm1::LabelMsg30},
      {"LabelMsg11", &TForm1::LabelMsg11},
  };
  for (const auto& [controlName, member] : controls)
    if (controlName == name) return this->*member;
  return nullptr;
}

int TForm1::RunMessageLoop(HWND window) {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab and Shift+Tab move between the three fields, as in a dialog.
    if (IsWindow(window) && IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

void TForm1::BuildControls() {
  // The window's font: "ＭＳ Ｐゴシック" at a character height of 12
  // pixels, with the Shift-JIS character set, and its bold and underlined
  // kinds for the labels that ask for them.
  LOGFONTW face{};
  face.lfHeight = -12;
  face.lfWeight = FW_NORMAL;
  face.lfCharSet = SHIFTJIS_CHARSET;
  const std::wstring faceName = WideFromUtf8("ＭＳ Ｐゴシック");
  faceName.copy(face.lfFaceName, LF_FACESIZE - 1);
  font_ = CreateFontIndirectW(&face);
  LOGFONTW bold = face;
  bold.lfWeight = FW_BOLD;
  boldFont_ = CreateFontIndirectW(&bold);
  LOGFONTW underlined = face;
  underlined.lfUnderline = TRUE;
  underlinedFont_ = CreateFontIndirectW(&underlined);
  exitPicture_ = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr),
                                                 MAKEINTRESOURCEW(ExitPictureId), IMAGE_BITMAP, 0,
                                                 0, LR_DEFAULTCOLOR));

  PanelBar = CreatePanel(Form1, IdPanelBar, Box(0, 0, 472, 31));
  Panel1 = CreatePanel(PanelBar, IdPanel1, Box(0, 0, 219, 31));
  Panel2 = CreatePanel(PanelBar, IdPanel2, Box(220, 0, 90, 31));
  Panel3 = CreatePanel(PanelBar, IdPanel3, Box(311, 0, 90, 31));
  PanelExit = CreatePanel(PanelBar, IdPanelExit, Box(400, 0, 70, 31));

  LabelMsg01 = MakeLabel(Panel1, Box(8, 10, 64, 12), "元ﾌｧｲﾙ選択");
  const auto caption = [](std::string_view text) { return WideFromUtf8(text); };
  SpButtonAllSelect = CreateSpeedButton(Panel1, IdSpButtonAllSelect, Box(80, 3, 62, 25),
                                        caption("全選択").c_str(), Black);
  SpButtonAllClear = CreateSpeedButton(Panel1, IdSpButtonAllClear, Box(148, 3, 62, 25),
                                       caption("選択解除").c_str(), Black);
  SpButtonCipher = CreateSpeedButton(Panel2, IdSpButtonCipher, Box(15, 3, 60, 25),
                                     caption("暗号化").c_str(), Red);
  SpButtonRestor = CreateSpeedButton(Panel3, IdSpButtonRestor, Box(15, 3, 60, 25),
                                     caption("復元").c_str(), Blue);
  SpButtonExit =
      CreateSpeedButton(PanelExit, IdSpButtonExit, Box(10, 3, 49, 25), L"", Black, exitPicture_);
  EnableWindow(SpButtonCipher, FALSE);
  EnableWindow(SpButtonRestor, FALSE);

  LabelMsg02 = MakeLabel(Form1, Box(4, 40, 58, 12), "Password");
  // The three fields are made in their keyboard order: the Tab key follows
  // the order in which the window's children were made.
  EditPassword = CreateControl(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD,
                               Form1, IdEditPassword, Box(72, 36, 49, 20));
  SendMessageW(EditPassword, EM_SETPASSWORDCHAR, L'*', 0);
  Subclass(EditPassword, PasswordProc);
  LabelMsg07 = MakeLabel(Form1, Box(4, 60, 179, 12), " < 半角（英・数・符号）で７桁入力 > ");
  LabelMsg08 = MakeLabel(Form1, Box(4, 73, 176, 12), " < 大文字と小文字は区別される > ");
  LabelMsg03 = MakeLabel(Form1, Box(296, 35, 65, 12), "元ファイル名");
  LabelMsg04 = MakeLabel(Form1, Box(230, 322, 95, 12), "元ﾌｧｲﾙのフォルダ");
  Edit1 = CreateControl(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, Form1, IdEdit1,
                        Box(230, 336, 235, 20));
  ListBox1 = CreateControl(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                           WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, Form1,
                           IdListBox1, Box(296, 50, 169, 245));
  Subclass(ListBox1, ListProc);

  GroupBox1 = CreateControl(0, L"BUTTON", WideFromUtf8(" ファイルの準備 "), BS_GROUPBOX, Form1,
                            IdGroupBox1, Box(4, 92, 285, 108));
  LabelMsg21 = MakeLabel(GroupBox1, Box(8, 16, 261, 12),
                         "事前に、変換したい元ファイルをフォルダに保存する");
  LabelMsg22 = MakeLabel(GroupBox1, Box(8, 32, 82, 12), "暗号化する場合");
  LabelMsg23 = MakeLabel(GroupBox1, Box(96, 32, 175, 12), "： ﾃｷｽﾄ・ﾌｧｲﾙを \\Txtﾌｫﾙﾀﾞに保存");
  LabelMsg24 = MakeLabel(GroupBox1, Box(8, 48, 82, 12), "復　 元する場合");
  LabelMsg25 = MakeLabel(GroupBox1, Box(96, 48, 176, 12), "： 暗号化ﾌｧｲﾙを \\Cipﾌｫﾙﾀﾞに保存");
  LabelMsg27 = MakeLabel(GroupBox1, Box(8, 86, 202, 12), "《注意》保存ﾌｫﾙﾀﾞ以外は空にすること！");
  LabelMsg26 = MakeLabel(GroupBox1, Box(8, 68, 196, 12), "【参考】保存ﾌｧｲﾙ数は複数可（１～２０）");
  GroupBox2 = CreateControl(0, L"BUTTON", WideFromUtf8(" 操作の手順 "), BS_GROUPBOX, Form1,
                            IdGroupBox2, Box(4, 208, 285, 89));
  LabelMsg09 = MakeLabel(GroupBox2, Box(8, 16, 141, 12), "①Passwordをキー入力する");
  LabelMsg10 = MakeLabel(GroupBox2, Box(8, 34, 182, 12), "②元ﾌｧｲﾙを選択する（* 選択ﾌｧｲﾙ）");
  LabelMsg12 = MakeLabel(GroupBox2, Box(8, 68, 176, 12), "③「暗号化」／｢復元｣をクリックする");
  LabelMsg11 = MakeLabel(GroupBox2, Box(12, 52, 260, 12),
                         "個々のﾌｧｲﾙを選択／解除する時はﾏｳｽでｸﾘｯｸする");
  GroupBox3 = CreateControl(0, L"BUTTON", WideFromUtf8(" 作成ﾌｧｲﾙ／残るﾌｧｲﾙ "), BS_GROUPBOX, Form1,
                            IdGroupBox3, Box(4, 308, 210, 54));
  LabelMsg32 = MakeLabel(GroupBox3, Box(8, 32, 174, 12), "◆元ﾌｧｲﾙは保存したﾌｫﾙﾀﾞﾞに残る");
  LabelMsg30 = MakeLabel(GroupBox3, Box(8, 16, 188, 12), "◎変換ﾌｧｲﾙの作成先は \\Destﾌｫﾙﾀﾞ");
  // A group box of the common controls 6 draws its caption in the theme's
  // colour, whatever WM_CTLCOLORSTATIC says; given a theme class that no
  // theme has (a space: Wine takes an empty name for none at all), it is
  // drawn unthemed, in the window's colours, maroon and blue.
  for (HWND group : {GroupBox1, GroupBox2, GroupBox3}) {
    ForwardChildNotifications(group);
    SetWindowTheme(group, L" ", L" ");
  }

  // Every control takes the window's font; three labels take its bold or
  // underlined kind.
  EnumChildWindows(Form1, SetFontOf, reinterpret_cast<LPARAM>(font_));
  SendMessageW(LabelMsg02, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_), FALSE);
  for (HWND label : {LabelMsg26, LabelMsg27})
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(underlinedFont_), FALSE);

  SendMessageW(ListBox1, LB_SETITEMHEIGHT, 0, RowHeight);
  for (int row = 0; row < FileLimit; ++row)
    SendMessageW(ListBox1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));

  tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Form1, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  AddTooltip(SpButtonAllSelect, WideFromUtf8("すべての元ファイルを選択する").c_str());
  AddTooltip(SpButtonAllClear, WideFromUtf8("すべての選択をクリアする").c_str());
  AddTooltip(SpButtonExit, WideFromUtf8("終了").c_str());
  // The restore button carries the hint "暗号化ファイルを復元する" with its
  // display off, so it gets no tooltip at all.
}

void TForm1::AddTooltip(HWND control, const wchar_t* hint) {
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = Form1;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<wchar_t*>(hint);
  SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

LRESULT CALLBACK TForm1::FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto* form = static_cast<TForm1*>(GetPropW(window, FormProperty)))
    return form->HandleMessage(message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) break;
      switch (LOWORD(wParam)) {
        case IdSpButtonExit:
          SpButtonExitClick();
          return 0;
        case IdSpButtonAllSelect:
          SpButtonAllSelectClick();
          return 0;
        case IdSpButtonAllClear:
          SpButtonAllClearClick();
          return 0;
        case IdSpButtonCipher:
          SpButtonCipherClick();
          return 0;
        case IdSpButtonRestor:
          SpButtonRestorClick();
          return 0;
        default:
          break;
      }
      break;
    case WM_CTLCOLORSTATIC: {
      static const std::pair<HWND TForm1::*, Look> looks[] = {
          {&TForm1::LabelMsg02, {Red, std::nullopt}},     {&TForm1::LabelMsg07, {Black, Yellow}},
          {&TForm1::LabelMsg08, {Black, Lime}},           {&TForm1::GroupBox1, {Maroon, std::nullopt}},
          {&TForm1::LabelMsg21, {Black, std::nullopt}},   {&TForm1::LabelMsg22, {Red, std::nullopt}},
          {&TForm1::LabelMsg23, {Black, std::nullopt}},   {&TForm1::LabelMsg24, {Blue, std::nullopt}},
          {&TForm1::LabelMsg25, {Black, std::nullopt}},   {&TForm1::LabelMsg26, {Maroon, std::nullopt}},
          {&TForm1::LabelMsg27, {Maroon, std::nullopt}},  {&TForm1::GroupBox2, {Blue, std::nullopt}},
          {&TForm1::LabelMsg09, {Black, std::nullopt}},   {&TForm1::LabelMsg10, {Black, std::nullopt}},
          {&TForm1::LabelMsg12, {Black, std::nullopt}},   {&TForm1::LabelMsg11, {Blue, std::nullopt}},
      };
      static HBRUSH yellow = CreateSolidBrush(Yellow);
      static HBRUSH lime = CreateSolidBrush(Lime);
      const auto dc = reinterpret_cast<HDC>(wParam);
      const auto control = reinterpret_cast<HWND>(lParam);
      COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
      COLORREF background = GetSysColor(COLOR_BTNFACE);
      HBRUSH brush = GetSysColorBrush(COLOR_BTNFACE);
      for (const auto& [member, look] : looks) {
        if (this->*member != control) continue;
        text = look.text;
        if (look.background) {
          background = *look.background;
          brush = *look.background == Yellow ? yellow : lime;
        }
      }
      SetTextColor(dc, text);
      SetBkColor(dc, background);
      return reinterpret_cast<LRESULT>(brush);
    }
    case WM_ACTIVATE:
      // The field that had the focus gets it back when the window is
      // activated again; at first that is the password field.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(Form1, focus)) focused_ = focus;
      } else {
        SetFocus(focused_ != nullptr ? focused_ : EditPassword);
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(Form1);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Form1, message, wParam, lParam);
}

void TForm1::FormCreate() {
  // The design position is replaced: centred across the primary screen, a
  // fixed distance below its top.
  RECT outer;
  GetWindowRect(Form1, &outer);
  const int left = WindowLeft(GetSystemMetrics(SM_CXSCREEN), outer.right - outer.left);
  SetWindowPos(Form1, nullptr, left, WindowTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
  // A list box row cannot be changed in place: it is replaced, and the
  // current row is made current again, without a notification.
  const LRESULT current = SendMessageW(ListBox1, LB_GETCURSEL, 0, 0);
  const std::wstring shown = WideFromUtf8(text);
  SendMessageW(ListBox1, WM_SETREDRAW, FALSE, 0);
  SendMessageW(ListBox1, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
  SendMessageW(ListBox1, LB_INSERTSTRING, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(shown.c_str()));
  SendMessageW(ListBox1, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
  SendMessageW(ListBox1, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(ListBox1, nullptr, TRUE);
}

int TForm1::CurrentRow() {
  const LRESULT current = SendMessageW(ListBox1, LB_GETCURSEL, 0, 0);
  return current == LB_ERR ? -1 : static_cast<int>(current);
}

void TForm1::SetFolderText(const std::string& text) {
  SetWindowTextW(Edit1, WideFromUtf8(text).c_str());
}

std::string TForm1::PasswordText() {
  return HostToCp932(Utf8FromWide(WindowText(EditPassword))).value_or(std::string());
}

void TForm1::EnableRunButton(RunButton button, bool enabled) {
  EnableWindow(button == RunButton::Cipher ? SpButtonCipher : SpButtonRestor, enabled ? TRUE : FALSE);
}

void TForm1::EnableControl(WindowControl control) {
  EnableWindow(control == WindowControl::EditPassword ? EditPassword : LabelMsg02, TRUE);
}

namespace {

// The one place that opens a message box: beeps, renames its buttons as the
// box opens, and returns the box's answer.
int AskUser(HWND owner, UINT type, std::string_view caption, const std::string& text,
            ButtonTexts buttons) {
  MessageBeep(MB_OK);
  pendingButtons = &buttons;
  buttonHook = SetWindowsHookExW(WH_CBT, RenameButtons, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(owner, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(),
                                 type | MB_SETFOREGROUND);
  if (buttonHook != nullptr) UnhookWindowsHookEx(buttonHook);
  buttonHook = nullptr;
  pendingButtons = nullptr;
  return answer;
}

}  // namespace

void TForm1::ShowMessage(const std::string& text) {
  // An information message shows its text alone, without an icon.
  AskUser(Form1, MB_OK, Messages::AppTitle, text, {L"OK", L""});
}

ConfirmAnswer TForm1::Confirm(const std::string& text) {
  // Closing the box without an answer counts as Cancel, as MessageBox
  // reports it.
  const int answer = AskUser(Form1, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1, "確認", text,
                             {WideFromUtf8("はい(&Y)"), WideFromUtf8("ｷｬﾝｾﾙ")});
  return answer == IDOK ? ConfirmAnswer::Yes : ConfirmAnswer::Cancel;
}

void TForm1::ShowError(const std::string& text) {
  AskUser(Form1, MB_OK | MB_ICONERROR, Messages::AppTitle, text, {L"OK", L""});
}

void TForm1::Close() {
  // The close comes after the click that asked for it has been handled, so
  // that no control is destroyed while its own message is still running.
  PostMessageW(Form1, WM_CLOSE, 0, 0);
}

#include "win32/form1.h"

#include <commctrl.h>
#include <oleacc.h>
#include <uxtheme.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "app/list_keys.h"
#include "app/messages.h"
#include "app/password_limit.h"
#include "app/row_marks.h"
#include "app/spoken_readings.h"
#include "app/start_up.h"
#include "app/window_design.h"
#include "app/window_placement.h"
#include "platform/text_encoding.h"
#include "win32/control_accessible.h"
#include "win32/resource_ids.h"
#include "win32/screen_scale.h"
#include "win32/wide_text.h"
#include "win32/window_classes.h"

namespace {

constexpr wchar_t FormClass[] = L"TxtcipForm1";

constexpr DWORD FormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

COLORREF ToColorRef(DesignColour colour) { return RGB(colour.red, colour.green, colour.blue); }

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

// A control's place at `dpi`, as left, top, width, height: its edges are
// scaled, so that controls that touch at 96 dots per inch still touch.
RECT Place(const ControlDesign& design, UINT dpi) {
  const int left = Scaled(design.left, dpi);
  const int top = Scaled(design.top, dpi);
  return RECT{left, top, Scaled(design.left + design.width, dpi) - left,
              Scaled(design.top + design.height, dpi) - top};
}

HWND CreateControl(DWORD exStyle, const wchar_t* className, const std::wstring& text, DWORD style,
                   HWND parent, int id, RECT geometry) {
  return CreateWindowExW(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                         geometry.left, geometry.top, geometry.right, geometry.bottom, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

// A label is one line that never wraps; a text wider than its design
// widens the label (ApplyScale).
HWND MakeLabel(HWND parent, RECT geometry, std::string_view text) {
  return CreateControl(0, L"STATIC", WideFromUtf8(text), SS_LEFTNOWORDWRAP | SS_NOPREFIX, parent,
                       IdLabel, geometry);
}

bool ControlKeyDown() { return GetKeyState(VK_CONTROL) < 0; }
bool ShiftKeyDown() { return GetKeyState(VK_SHIFT) < 0; }
bool AltKeyDown() { return GetKeyState(VK_MENU) < 0; }

KeyModifiers HeldModifiers() {
  return {.control = ControlKeyDown(), .shift = ShiftKeyDown(), .alt = AltKeyDown()};
}

TForm1* FormOf(DWORD_PTR subclassData) { return reinterpret_cast<TForm1*>(subclassData); }

// The dialog manager of the message loop takes Enter for the default button
// of a dialog; a field that starts a run on Enter asks for the key itself.
LRESULT WantEnter(HWND window, WPARAM wParam, LPARAM lParam) {
  LRESULT code = DefSubclassProc(window, WM_GETDLGCODE, wParam, lParam);
  const auto* message = reinterpret_cast<const MSG*>(lParam);
  if (message != nullptr && message->message == WM_KEYDOWN && message->wParam == VK_RETURN)
    code |= DLGC_WANTMESSAGE;
  return code;
}

// The list's name for a virtual key. The list box takes Left and Right for
// Up and Down.
ListKey ListKeyOf(WPARAM key) {
  switch (key) {
    case VK_UP:
    case VK_LEFT:
      return ListKey::Up;
    case VK_DOWN:
    case VK_RIGHT:
      return ListKey::Down;
    case VK_HOME:
      return ListKey::Home;
    case VK_END:
      return ListKey::End;
    case VK_PRIOR:
      return ListKey::PageUp;
    case VK_NEXT:
      return ListKey::PageDown;
    case VK_SPACE:
      return ListKey::Space;
    case 'A':
      return ListKey::A;
    case VK_RETURN:
      return ListKey::Enter;
    default:
      return ListKey::Other;
  }
}

// What the list's subclass keeps between messages: the window it belongs to
// and the press being handled. The subclass owns it and deletes it as the
// list goes.
struct ListPress {
  TForm1* form;
  bool onRow = false;
  // Set while a press is handled: the press picks its own row, and a press
  // below the rows leaves the list without one.
  bool pressing = false;
};

// The list raises one click notification for each left press on a row, when
// its button comes up (the row the press or its drag ended on is current by
// then). Its keys are the window's (Form1Shape::PressListKey). The list box's
// own LBN_SELCHANGE comes neither for a click on the current row nor for
// every key.
//
// The list that takes the focus other than by a press starts at its first
// file, so that the first key already acts on the row the list box frames:
// left to itself, the list box frames its first row without making it
// current.
LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                          DWORD_PTR data) {
  auto* press = reinterpret_cast<ListPress*>(data);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const auto hit = static_cast<DWORD>(SendMessageW(window, LB_ITEMFROMPOINT, 0, lParam));
      const auto count = static_cast<DWORD>(SendMessageW(window, LB_GETCOUNT, 0, 0));
      press->onRow = HIWORD(hit) == 0 && LOWORD(hit) < count;
      press->pressing = true;
      // A press below the rows changes nothing.
      if (!press->onRow) {
        SetFocus(window);
        press->pressing = false;
        return 0;
      }
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      press->pressing = false;
      return result;
    }
    case WM_SETFOCUS: {
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      if (!press->pressing) press->form->ShowStartRow();
      press->form->ListFocusChanged();
      return result;
    }
    case WM_KILLFOCUS: {
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      press->form->ListFocusChanged();
      return result;
    }
    case WM_LBUTTONUP: {
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      if (press->onRow) {
        press->onRow = false;
        press->form->ListBox1Click();
      }
      return result;
    }
    case WM_GETDLGCODE:
      return WantEnter(window, wParam, lParam);
    case WM_GETOBJECT:
      return press->form->AnswerGetObject(window, wParam, lParam);
    case WM_CHAR:
      // Space, Enter and Ctrl+A are keys of their own here; as characters
      // they would make the list jump to a row that begins with them.
      if (wParam == L' ' || wParam == L'\r' || wParam == 0x01) return 0;
      break;
    case WM_KEYDOWN:
      if (press->form->PressListKey(ListKeyOf(wParam), HeldModifiers())) return 0;
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, ListProc, id);
      delete press;
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

// How wide and how tall `font` draws the text of `control`, its descenders
// and its underline included.
SIZE TextSize(HWND control, HFONT font) {
  const std::wstring text = WindowText(control);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size;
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
  const FittedInsertion fitted = FittingInsertion(
      Utf8FromWide(text.substr(0, start)), Utf8FromWide(inserted), Utf8FromWide(text.substr(end)));
  // A full field beeps at what it cuts, as the edit box's own limit does.
  if (fitted.full) MessageBeep(MB_OK);
  if (fitted.kept.empty()) return;
  const std::wstring wide = WideFromUtf8(fitted.kept);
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

LRESULT CALLBACK PasswordProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR data) {
  switch (message) {
    case WM_GETDLGCODE:
      return WantEnter(window, wParam, lParam);
    case WM_GETOBJECT:
      return FormOf(data)->AnswerGetObject(window, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_RETURN && !ControlKeyDown() && !ShiftKeyDown() && !AltKeyDown()) {
        FormOf(data)->StartEnabledRun();
        return 0;
      }
      break;
    case WM_CHAR:
    case WM_IME_CHAR: {
      const auto character = static_cast<wchar_t>(wParam);
      // Enter has started a run already; a single-line field would beep.
      if (character == L'\r') return 0;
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
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, PasswordProc, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// The folder field: an edit box that screen readers know by its caption.
LRESULT CALLBACK FolderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                            DWORD_PTR data) {
  if (message == WM_GETOBJECT) return FormOf(data)->AnswerGetObject(window, wParam, lParam);
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, FolderProc, id);
  return DefSubclassProc(window, message, wParam, lParam);
}

// The buttons of the next message box, renamed as the box opens: MessageBox
// names its buttons in the system's language, and the program's boxes have
// buttons of their own words. A task dialog (TaskDialogIndirect) would take
// the words without a hook, but under Wine 8 it lays the box out otherwise
// (wider, its text wrapped elsewhere, the button at the right rather than
// centred) and Escape does not close it, so the boxes stay MessageBox's.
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
    if (!pendingButtons->cancel.empty())
      SetDlgItemTextW(box, IDCANCEL, pendingButtons->cancel.c_str());
    pendingButtons = nullptr;
  }
  return CallNextHookEx(buttonHook, code, wParam, lParam);
}

}  // namespace

TForm1::TForm1(SharedState& state, FileServices& files, std::optional<std::string> startFolder)
    : Form1Shape(state, files, std::move(startFolder)) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterWindowClasses();
  static const ATOM formClass = [] {
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = FormProc;
    form.hInstance = GetModuleHandleW(nullptr);
    // Each at the size the system draws it, taken from the icon's own
    // images rather than scaled from another.
    form.hIcon = static_cast<HICON>(LoadImageW(form.hInstance, MAKEINTRESOURCEW(IconId), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXICON),
                                               GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    form.hIconSm = static_cast<HICON>(LoadImageW(form.hInstance, MAKEINTRESOURCEW(IconId),
                                                 IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = FormClass;
    return RegisterClassExW(&form);
  }();
  (void)formClass;

  // The window is made at the design's size, then sized for the monitor it
  // lands on, whose scale only the window can tell.
  const SIZE designSize =
      OuterSize(WindowDesign::ClientWidth, WindowDesign::ClientHeight, FormStyle, 96);
  // The window knows this TForm1 from its first message on (FormProc).
  CreateWindowExW(0, FormClass, WideFromUtf8(WindowDesign::Caption).c_str(), FormStyle,
                  CW_USEDEFAULT, CW_USEDEFAULT, designSize.cx, designSize.cy, nullptr, nullptr,
                  GetModuleHandleW(nullptr), this);
  dpi_ = FittingDpi(Form1, DpiOf(Form1));
  const SIZE outer = OuterSize(Scaled(WindowDesign::ClientWidth, dpi_),
                               Scaled(WindowDesign::ClientHeight, dpi_), FormStyle, dpi_);
  SetWindowPos(Form1, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  FitClientArea();
  BuildControls();
  FormCreate();
}

TForm1::~TForm1() {
  if (IsWindow(Form1)) {
    // The window goes without this TForm1, which is going too: its
    // destruction ends no message loop.
    SetWindowLongPtrW(Form1, GWLP_USERDATA, 0);
    DestroyWindow(Form1);
  }
  DeleteFonts();
  for (HBITMAP picture : {exitPicture_, exitPicture2x_})
    if (picture != nullptr) DeleteObject(picture);
  for (const auto& [colour, brush] : brushes_) DeleteObject(brush);
}

// Each control's given name, its field and its identifier.
struct TForm1::Member {
  std::string_view name;
  HWND TForm1::*field;
  int id;
};

std::span<const TForm1::Member> TForm1::Members() {
  static const Member members[] = {
      {"Form1", &TForm1::Form1, 0},
      {"PanelBar", &TForm1::PanelBar, IdPanelBar},
      {"Panel1", &TForm1::Panel1, IdPanel1},
      {"Panel2", &TForm1::Panel2, IdPanel2},
      {"Panel3", &TForm1::Panel3, IdPanel3},
      {"PanelExit", &TForm1::PanelExit, IdPanelExit},
      {"SpButtonExit", &TForm1::SpButtonExit, IdSpButtonExit},
      {"SpButtonAllSelect", &TForm1::SpButtonAllSelect, IdSpButtonAllSelect},
      {"SpButtonAllClear", &TForm1::SpButtonAllClear, IdSpButtonAllClear},
      {"SpButtonCipher", &TForm1::SpButtonCipher, IdSpButtonCipher},
      {"SpButtonRestor", &TForm1::SpButtonRestor, IdSpButtonRestor},
      {"GroupBox1", &TForm1::GroupBox1, IdGroupBox1},
      {"GroupBox2", &TForm1::GroupBox2, IdGroupBox2},
      {"GroupBox3", &TForm1::GroupBox3, IdGroupBox3},
      {"ListBox1", &TForm1::ListBox1, IdListBox1},
      {"EditPassword", &TForm1::EditPassword, IdEditPassword},
      {"Edit1", &TForm1::Edit1, IdEdit1},
      {"LabelMsg01", &TForm1::LabelMsg01, IdLabel},
      {"LabelMsg02", &TForm1::LabelMsg02, IdLabel},
      {"LabelMsg03", &TForm1::LabelMsg03, IdLabel},
      {"LabelMsg04", &TForm1::LabelMsg04, IdLabel},
      {"LabelMsg07", &TForm1::LabelMsg07, IdLabel},
      {"LabelMsg08", &TForm1::LabelMsg08, IdLabel},
      {"LabelMsg09", &TForm1::LabelMsg09, IdLabel},
      {"LabelMsg10", &TForm1::LabelMsg10, IdLabel},
      {"LabelMsg12", &TForm1::LabelMsg12, IdLabel},
      {"LabelMsg21", &TForm1::LabelMsg21, IdLabel},
      {"LabelMsg22", &TForm1::LabelMsg22, IdLabel},
      {"LabelMsg23", &TForm1::LabelMsg23, IdLabel},
      {"LabelMsg24", &TForm1::LabelMsg24, IdLabel},
      {"LabelMsg25", &TForm1::LabelMsg25, IdLabel},
      {"LabelMsg27", &TForm1::LabelMsg27, IdLabel},
      {"LabelMsg26", &TForm1::LabelMsg26, IdLabel},
      {"LabelMsg32", &TForm1::LabelMsg32, IdLabel},
      {"LabelMsg30", &TForm1::LabelMsg30, IdLabel},
      {"LabelMsg11", &TForm1::LabelMsg11, IdLabel},
  };
  return members;
}

HWND TForm1::Control(std::string_view name) const {
  for (const Member& member : Members())
    if (member.name == name) return this->*member.field;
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
  exitPicture_ =
      static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ExitPictureId),
                                      IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  exitPicture2x_ =
      static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ExitPicture2xId),
                                      IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  for (const ControlDesign& design : WindowDesign::Controls) {
    const Member* member = nullptr;
    for (const Member& candidate : Members())
      if (candidate.name == design.name) member = &candidate;
    HWND parent = Control(design.parent);
    if (member == nullptr || parent == nullptr) continue;
    HWND control = MakeControl(design, parent, member->id);
    this->*member->field = control;
    built_.emplace_back(control, &design);
    if (design.background) BrushOf(ToColorRef(*design.background));
    if (!design.enabledAtStart) EnableWindow(control, FALSE);
  }
  // A group box of the common controls 6 draws its caption in the theme's
  // colour, whatever WM_CTLCOLORSTATIC says; given a theme class that no
  // theme has (a space: Wine takes an empty name for none at all), it is
  // drawn unthemed, in the window's colours, maroon and blue.
  for (HWND group : {GroupBox1, GroupBox2, GroupBox3}) {
    ForwardChildNotifications(group);
    SetWindowTheme(group, L" ", L" ");
  }
  for (int row = 0; row < FileLimit; ++row)
    SendMessageW(ListBox1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));

  tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, Form1, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  // A button whose hint is not shown (the restore button's) gets no tooltip
  // at all.
  for (const auto& [control, design] : built_)
    if (design->hintShown) AddTooltip(control, WideFromUtf8(design->hint).c_str());
  // The current row's whole name shows beside the row as the row becomes
  // current, not where the mouse happens to be: a tool tip that the window
  // places and shows itself.
  nameTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, Form1, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  TTTOOLINFOW name{};
  name.cbSize = TTTOOLINFOW_V2_SIZE;
  name.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  name.hwnd = ListBox1;
  name.uId = 1;
  name.lpszText = tipText_.data();
  SendMessageW(nameTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&name));
  ApplyScale(dpi_);
}

HWND TForm1::MakeControl(const ControlDesign& design, HWND parent, int id) {
  const RECT place = Place(design, dpi_);
  switch (design.kind) {
    case ControlKind::Panel:
      return CreatePanel(parent, id, place);
    case ControlKind::Label:
      return MakeLabel(parent, place, design.text);
    case ControlKind::GroupBox:
      return CreateControl(0, L"BUTTON", WideFromUtf8(design.text), BS_GROUPBOX, parent, id, place);
    case ControlKind::SpeedButton: {
      const auto colour = WindowDesign::TextColourOf(design);
      const bool exit = design.name == "SpButtonExit";
      return CreateSpeedButton(parent, id, place, WideFromUtf8(design.text).c_str(),
                               colour ? ToColorRef(*colour) : GetSysColor(COLOR_BTNTEXT),
                               WideFromUtf8(WindowDesign::SpokenName(design)),
                               exit ? exitPicture_ : nullptr, exit ? exitPicture2x_ : nullptr);
    }
    case ControlKind::Edit: {
      // The fields are made in their keyboard order: the Tab key follows
      // the order in which the window's children were made.
      const bool password = design.name == "EditPassword";
      // The folder field shows where the run reads; nothing typed there is
      // ever read back.
      HWND edit = CreateControl(
          WS_EX_CLIENTEDGE, L"EDIT", L"",
          WS_TABSTOP | ES_AUTOHSCROLL | (password ? ES_PASSWORD : ES_READONLY), parent, id, place);
      const auto form = reinterpret_cast<DWORD_PTR>(this);
      if (password) {
        SendMessageW(edit, EM_SETPASSWORDCHAR, L'*', 0);
        SetWindowSubclass(edit, PasswordProc, 0, form);
      } else {
        SetWindowSubclass(edit, FolderProc, 0, form);
      }
      return edit;
    }
    case ControlKind::ListBox: {
      HWND list = CreateControl(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                                    LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                                parent, id, place);
      if (list != nullptr) {
        auto press = std::make_unique<ListPress>(ListPress{this});
        if (SetWindowSubclass(list, ListProc, 0, reinterpret_cast<DWORD_PTR>(press.get())))
          press.release();
      }
      return list;
    }
  }
  return nullptr;
}

HBRUSH TForm1::BrushOf(COLORREF colour) {
  for (const auto& [known, brush] : brushes_)
    if (known == colour) return brush;
  HBRUSH brush = CreateSolidBrush(colour);
  brushes_.emplace_back(colour, brush);
  return brush;
}

void TForm1::DeleteFonts() {
  for (HFONT* font : {&font_, &boldFont_, &underlinedFont_}) {
    if (*font != nullptr) DeleteObject(*font);
    *font = nullptr;
  }
}

void TForm1::ApplyScale(UINT dpi) {
  dpi_ = dpi;
  // The window's font: "ＭＳ Ｐゴシック" at a character height of 12 design
  // pixels, with the Shift-JIS character set, and its bold and underlined
  // kinds for the labels that ask for them. The fonts of the old scale go
  // once every control has the new ones.
  LOGFONTW face{};
  face.lfHeight = -Scaled(WindowDesign::FontPixelHeight, dpi);
  face.lfWeight = FW_NORMAL;
  face.lfCharSet = SHIFTJIS_CHARSET;
  const std::wstring faceName = WideFromUtf8(WindowDesign::FontFaces.front());
  faceName.copy(face.lfFaceName, LF_FACESIZE - 1);
  HFONT oldFonts[] = {font_, boldFont_, underlinedFont_};
  font_ = CreateFontIndirectW(&face);
  LOGFONTW bold = face;
  bold.lfWeight = FW_BOLD;
  boldFont_ = CreateFontIndirectW(&bold);
  LOGFONTW underlined = face;
  underlined.lfUnderline = TRUE;
  underlinedFont_ = CreateFontIndirectW(&underlined);

  SendMessageW(Form1, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  for (const auto& [control, design] : built_) {
    RECT place = Place(*design, dpi);
    HFONT font = design->bold ? boldFont_ : design->underlined ? underlinedFont_ : font_;
    // A label is as wide as its design unless the font draws its text wider:
    // then it grows rightwards to its text, so that no label cuts its last
    // letters. One on the window's ground also grows downwards to the
    // text's height, so that no descender or underline is cut; the coloured
    // bands keep their height, which keeps them apart.
    if (design->kind == ControlKind::Label) {
      const SIZE text = TextSize(control, font);
      place.right = std::max<LONG>(place.right, text.cx);
      if (!design->background) place.bottom = std::max<LONG>(place.bottom, text.cy);
    }
    SetWindowPos(control, nullptr, place.left, place.top, place.right, place.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  SendMessageW(SpButtonExit, SpeedButtonSetDpi, dpi, 0);
  SendMessageW(ListBox1, LB_SETITEMHEIGHT, 0, Scaled(WindowDesign::RowHeight, dpi));
  for (HFONT old : oldFonts)
    if (old != nullptr) DeleteObject(old);
  InvalidateRect(Form1, nullptr, TRUE);
}

namespace {

// The work area of the primary monitor, where the window is placed.
RECT PrimaryWorkArea() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
    return info.rcWork;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}  // namespace

UINT TForm1::FittingDpi(HWND window, UINT monitorDpi) {
  const RECT area = PrimaryWorkArea();
  // The frame is drawn at the monitor's scale whatever the controls' is.
  const SIZE frame =
      OuterSize(0, 0, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), monitorDpi);
  const double scale = FitScale({.areaWidth = area.right - area.left,
                                 .areaHeight = area.bottom - area.top,
                                 .top = Scaled(WindowTop, monitorDpi),
                                 .clientWidth = Scaled(WindowDesign::ClientWidth, monitorDpi),
                                 .clientHeight = Scaled(WindowDesign::ClientHeight, monitorDpi),
                                 .frameWidth = frame.cx,
                                 .frameHeight = frame.cy});
  if (scale >= 1) return monitorDpi;
  return static_cast<UINT>(std::max(1.0, monitorDpi * scale));
}

void TForm1::FitClientArea() {
  // The frame's size at a scale is the system's business, and a frame drawn
  // at another scale than the one asked for (the window not yet on the new
  // monitor) would leave the client area off by its difference.
  RECT client;
  RECT outer;
  GetClientRect(Form1, &client);
  GetWindowRect(Form1, &outer);
  const int wider = Scaled(WindowDesign::ClientWidth, dpi_) - client.right;
  const int taller = Scaled(WindowDesign::ClientHeight, dpi_) - client.bottom;
  if (wider == 0 && taller == 0) return;
  SetWindowPos(Form1, nullptr, 0, 0, outer.right - outer.left + wider,
               outer.bottom - outer.top + taller, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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

const ControlDesign* TForm1::DesignOf(HWND control) const {
  for (const auto& [built, design] : built_)
    if (built == control) return design;
  return nullptr;
}

LRESULT TForm1::AnswerGetObject(HWND control, WPARAM wParam, LPARAM lParam) {
  const ControlDesign* design = DesignOf(control);
  if (design == nullptr) return 0;
  AccessibleFacts facts;
  const std::wstring caption = WideFromUtf8(WindowDesign::CaptionOf(design->name));
  facts.name = [caption] { return caption; };
  if (control == EditPassword) {
    facts.role = ROLE_SYSTEM_TEXT;
    facts.protectedText = true;
    // How much is typed, asked anew each time, and the field's rules.
    facts.description = [this] { return WideFromUtf8(PasswordDescription(PasswordText().size())); };
  } else if (control == ListBox1) {
    facts.role = ROLE_SYSTEM_LIST;
    // The list's keys and what Enter starts now.
    facts.description = [this] {
      return WideFromUtf8(ListDescription(RunForEnter(), MarkedRows()));
    };
    // A reader hears as many rows as there are files; the empty rows drawn
    // below them are none.
    facts.rowCount = [this] { return state_.FileCount; };
    facts.rowReading = [this](int row) { return WideFromUtf8(RowReading(RowText(row))); };
    facts.rowCurrent = [this](int row) { return CurrentRow() == row; };
    facts.rowMarked = [this](int row) { return IsMarked(RowText(row)); };
  } else {
    facts.role = ROLE_SYSTEM_TEXT;
    facts.readOnly = control == Edit1;
  }
  return ::AnswerGetObject(control, wParam, lParam, facts);
}

void TForm1::MakeRowCurrent(int row) {
  SendMessageW(ListBox1, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  // The list box repaints the row it highlights without its focus
  // rectangle; the next paint draws the row whole.
  InvalidateRect(ListBox1, nullptr, TRUE);
  // A reader follows the focus to the row it lands on.
  if (GetFocus() == ListBox1 && row >= 0 && row < state_.FileCount)
    NotifyWinEvent(EVENT_OBJECT_FOCUS, ListBox1, OBJID_CLIENT, static_cast<LONG>(row) + 1);
  ShowCurrentName();
}

void TForm1::ListFocusChanged() {
  InvalidateRect(ListBox1, nullptr, TRUE);
  ShowCurrentName();
}

void TForm1::Announce(const std::string& /*text*/) {
  // Active Accessibility has no notice that a reader speaks as it comes;
  // what the notices tell is in the list's and the password field's
  // descriptions, which a reader reads when asked.
}

void TForm1::DrawRow(const DRAWITEMSTRUCT& item) {
  if (item.itemID == static_cast<UINT>(-1)) return;
  const bool focused = GetFocus() == ListBox1 && (item.itemState & ODS_SELECTED) != 0;
  HDC dc = item.hDC;
  FillRect(dc, &item.rcItem, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const auto row = static_cast<int>(item.itemID);
  const std::wstring text = WideFromUtf8(RowText(row));
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT place = item.rcItem;
  place.left += Scaled(2, dpi_);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, oldFont);
  // The focus is a frame in the text's colour, as wide as the scale's
  // pixel: the list box's own dotted one is faint on the highlight.
  if (focused) {
    HBRUSH frame = GetSysColorBrush(COLOR_WINDOWTEXT);
    RECT edge = item.rcItem;
    for (int i = 0; i < std::max(1, Scaled(1, dpi_)); ++i) {
      FrameRect(dc, &edge, frame);
      InflateRect(&edge, -1, -1);
    }
  }
}

void TForm1::ShowCurrentName() {
  const int row = CurrentRow();
  const std::string text = RowText(row);
  RECT item{};
  bool cut = false;
  if (GetFocus() == ListBox1 && row >= 0 && row < state_.FileCount && text.size() > 1 &&
      SendMessageW(ListBox1, LB_GETITEMRECT, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item)) != LB_ERR) {
    HDC dc = GetDC(ListBox1);
    HGDIOBJ old = SelectObject(dc, font_);
    const std::wstring shown = WideFromUtf8(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(ListBox1, dc);
    cut = size.cx > item.right - item.left - Scaled(2, dpi_);
  }
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = ListBox1;
  tool.uId = 1;
  if (!cut) {
    SendMessageW(nameTip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    return;
  }
  tipText_ = WideFromUtf8(text.substr(1));
  tool.lpszText = tipText_.data();
  SendMessageW(nameTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  POINT below{item.left, item.bottom};
  ClientToScreen(ListBox1, &below);
  SendMessageW(nameTip_, TTM_TRACKPOSITION, 0, MAKELPARAM(below.x, below.y));
  SendMessageW(nameTip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

bool TForm1::IsRunButtonEnabled(RunButton button) {
  return IsWindowEnabled(button == RunButton::Cipher ? SpButtonCipher : SpButtonRestor) != FALSE;
}

LRESULT CALLBACK TForm1::FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The TForm1 comes with the window's creation; the few messages before it
  // (WM_GETMINMAXINFO) are the system's alone.
  if (message == WM_NCCREATE) {
    auto* form =
        static_cast<TForm1*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->Form1 = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  if (auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return form->HandleMessage(message, wParam, lParam);
  }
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
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (item->CtlType != ODT_LISTBOX) break;
      item->itemHeight = static_cast<UINT>(Scaled(WindowDesign::RowHeight, dpi_));
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->hwndItem != ListBox1) break;
      DrawRow(*item);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      const auto dc = reinterpret_cast<HDC>(wParam);
      // The read-only folder field keeps the look of a field: the system
      // would draw it in the face colour of a label.
      if (reinterpret_cast<HWND>(lParam) == Edit1) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      const ControlDesign* design = DesignOf(reinterpret_cast<HWND>(lParam));
      const auto text = design != nullptr ? WindowDesign::TextColourOf(*design) : std::nullopt;
      SetTextColor(dc, text ? ToColorRef(*text) : GetSysColor(COLOR_WINDOWTEXT));
      if (design != nullptr && design->background) {
        const COLORREF background = ToColorRef(*design->background);
        SetBkColor(dc, background);
        return reinterpret_cast<LRESULT>(BrushOf(background));
      }
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_GETDPISCALEDSIZE: {
      // The client area keeps the design's proportions exactly at the new
      // scale, whatever the frame's size there.
      auto* size = reinterpret_cast<SIZE*>(lParam);
      const auto dpi = static_cast<UINT>(wParam);
      *size = OuterSize(Scaled(WindowDesign::ClientWidth, dpi),
                        Scaled(WindowDesign::ClientHeight, dpi), FormStyle, dpi);
      return TRUE;
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale, or the scale was changed: the
      // window takes the place the system suggests and draws itself anew.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(Form1, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      ApplyScale(HIWORD(wParam));
      FitClientArea();
      return 0;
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
  // The design position is replaced: centred across the primary screen's
  // work area, a fixed distance below its top, at the monitor's scale
  // whatever the controls' (FittingDpi).
  RECT outer;
  GetWindowRect(Form1, &outer);
  const RECT area = PrimaryWorkArea();
  const int left = area.left + WindowLeft(area.right - area.left, outer.right - outer.left);
  SetWindowPos(Form1, nullptr, left, area.top + Scaled(WindowTop, DpiOf(Form1)), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::FormCreate(state_, *this, files_, startFolder_);
}

std::string TForm1::RowText(int row) {
  if (row < 0 || row >= FileLimit) return {};
  return rows_[static_cast<std::size_t>(row)];
}

void TForm1::SetRowText(int row, const std::string& text) {
  if (row < 0 || row >= FileLimit) return;
  const std::string before = rows_[static_cast<std::size_t>(row)];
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
  // A reader that follows the row hears its new reading; a mark that
  // changed is a change of the row's selection too. A row whose text did
  // not change tells nothing.
  if (text.empty() || text == before) return;
  const auto child = static_cast<LONG>(row) + 1;
  if (!before.empty() && IsMarked(before) != IsMarked(text))
    NotifyWinEvent(IsMarked(text) ? EVENT_OBJECT_SELECTIONADD : EVENT_OBJECT_SELECTIONREMOVE,
                   ListBox1, OBJID_CLIENT, child);
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, ListBox1, OBJID_CLIENT, child);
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
  EnableWindow(button == RunButton::Cipher ? SpButtonCipher : SpButtonRestor,
               enabled ? TRUE : FALSE);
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

// A message box is the system's own, which a reader reads whole, its icon
// included; the words only assistive technology reads of the Qt window's
// boxes have no place in it.
void TForm1::ShowMessage(const std::string& text, const std::string& /*description*/) {
  // An information message shows its text alone, without an icon.
  AskUser(Form1, MB_OK, Messages::AppTitle, text, {WideFromUtf8(Messages::OkButton), L""});
}

ConfirmAnswer TForm1::Confirm(const std::string& text, const std::string& /*description*/) {
  // Closing the box without an answer counts as Cancel, as MessageBox
  // reports it.
  const int answer =
      AskUser(Form1, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1, Messages::ConfirmCaption, text,
              {WideFromUtf8(Messages::ConfirmYes), WideFromUtf8(Messages::ConfirmCancel)});
  return answer == IDOK ? ConfirmAnswer::Yes : ConfirmAnswer::Cancel;
}

void TForm1::ShowError(const std::string& text, const std::string& /*description*/) {
  AskUser(Form1, MB_OK | MB_ICONERROR, Messages::AppTitle, text,
          {WideFromUtf8(Messages::OkButton), L""});
}

void TForm1::FocusControl(WindowControl control) {
  HWND target = control == WindowControl::EditPassword ? EditPassword : LabelMsg02;
  // The window gives the focus back to this control whenever it is
  // activated again, as it is when a box closes.
  focused_ = target;
  SetFocus(target);
}

void TForm1::Close() {
  // The close comes after the click that asked for it has been handled, so
  // that no control is destroyed while its own message is still running.
  PostMessageW(Form1, WM_CLOSE, 0, 0);
}

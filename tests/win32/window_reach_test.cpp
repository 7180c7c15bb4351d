// The Win32 window for people who do not use a mouse or do not see the
// screen, and on screens of other densities: each key against the click it
// stands for, the objects a screen reader gets through
// AccessibleObjectFromWindow, and the window at another scale.

#include <windows.h>
// clang-format off: the accessibility header builds on windows.h.
#include <commctrl.h>
#include <oleacc.h>
// clang-format on
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/shared_state.h"
#include "support/box_answerer.h"
#include "support/label_text.h"
#include "support/listed_files.h"
#include "win32/form1.h"
#include "win32/screen_scale.h"
#include "win32/wide_text.h"
#include "window_reference.h"

namespace {

const std::string AppTitle = "暗号化/復元";

// Lets the window handle what was posted to it, through the dialog manager
// as the program's own message loop does.
void Pump(HWND window) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (IsWindow(window) && IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Holds the modifier keys down for the thread while it lives.
class Modifiers {
 public:
  Modifiers(bool control, bool shift) {
    GetKeyboardState(saved_);
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = control ? 0x80 : 0;
    keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  ~Modifiers() { SetKeyboardState(saved_); }
  Modifiers(const Modifiers&) = delete;
  Modifiers& operator=(const Modifiers&) = delete;

 private:
  BYTE saved_[256];
};

// A key pressed and let go while `control` has the focus, as the keyboard
// delivers it: through the message queue and the dialog manager.
void PressKey(HWND window, HWND control, UINT key, bool ctrl = false, bool shift = false) {
  Modifiers held(ctrl, shift);
  SetFocus(control);
  const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  PostMessageW(control, WM_KEYDOWN, key, static_cast<LPARAM>(1 | (scan << 16)));
  PostMessageW(control, WM_KEYUP, key, static_cast<LPARAM>(1 | (scan << 16) | 0xC0000000u));
  Pump(window);
}

void ClickAt(HWND control, LPARAM at) {
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(control, WM_LBUTTONUP, 0, at);
}

void ClickRow(HWND list, int row) {
  RECT item;
  SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  ClickAt(list, MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2));
}

enum class Key { Space, CtrlA, CtrlShiftA, EnterInList, EnterInPassword };

struct KeyCase {
  const char* title;
  std::vector<std::string> texts;
  std::vector<std::string> ciphers;
  const char* password;
  bool markAllFirst;
  Key key;
  const char* button;  // the click the key stands for; null for a row click
  std::vector<ExpectedBox> boxes;
  std::vector<std::string> rows;
};

struct Outcome {
  std::vector<std::string> rows;
  std::vector<std::string> boxes;
  bool answered = false;
};

// A window over the files with the password typed, every row marked first
// when asked and the second row current; then `act`.
Outcome RunCase(const KeyCase& c, const std::function<void(TForm1&)>& act) {
  SharedState state;
  ListedFiles files{c.texts, c.ciphers};
  TForm1 form(state, files, files.StartFolder());
  ShowWindow(form.Handle(), SW_SHOW);
  SetForegroundWindow(form.Handle());
  Pump(form.Handle());
  SetWindowTextW(form.Control("EditPassword"), WideFromUtf8(c.password).c_str());
  if (c.markAllFirst) form.SpButtonAllSelectClick();
  SendMessageW(form.Control("ListBox1"), LB_SETCURSEL, 1, 0);
  Outcome outcome;
  {
    BoxAnswerer answerer(c.boxes);
    act(form);
    Pump(form.Handle());
    outcome.answered = answerer.AllAnswered();
    for (const SeenBox& box : answerer.Seen())
      outcome.boxes.push_back(box.caption + ": " + box.text);
  }
  for (int row = 0; row < state.FileCount; ++row) outcome.rows.push_back(form.RowText(row));
  return outcome;
}

TEST(Win32WindowKeys, EachKeyDoesWhatItsClickDoes) {
  const std::vector<std::string> texts{".", "..", "a.txt", "b.txt", "c.txt"};
  const std::vector<std::string> ciphers{".", "..", "a.CIP", "b.CIP"};
  const std::vector<ExpectedBox> confirm{{"確認", {}, "ｷｬﾝｾﾙ", true}};
  const std::vector<ExpectedBox> shortPassword{{AppTitle, {}, "OK"}};
  const KeyCase cases[] = {
      {"Space marks the current row",
       texts,
       {},
       "",
       false,
       Key::Space,
       nullptr,
       {},
       {" a.txt", "*b.txt", " c.txt"}},
      {"Space clears a marked current row",
       texts,
       {},
       "",
       true,
       Key::Space,
       nullptr,
       {},
       {"*a.txt", " b.txt", "*c.txt"}},
      {"Ctrl+A marks every row",
       texts,
       {},
       "",
       false,
       Key::CtrlA,
       "SpButtonAllSelect",
       {},
       {"*a.txt", "*b.txt", "*c.txt"}},
      {"Ctrl+Shift+A clears every row",
       texts,
       {},
       "",
       true,
       Key::CtrlShiftA,
       "SpButtonAllClear",
       {},
       {" a.txt", " b.txt", " c.txt"}},
      {"Enter in the list encrypts after the confirmation",
       texts,
       {},
       "Pass123",
       true,
       Key::EnterInList,
       "SpButtonCipher",
       confirm,
       {"*a.txt", "*b.txt", "*c.txt"}},
      {"Enter in the password field encrypts after the confirmation",
       texts,
       {},
       "Pass123",
       true,
       Key::EnterInPassword,
       "SpButtonCipher",
       confirm,
       {"*a.txt", "*b.txt", "*c.txt"}},
      {"Enter checks the password as a click does",
       texts,
       {},
       "Pass12",
       true,
       Key::EnterInPassword,
       "SpButtonCipher",
       shortPassword,
       {"*a.txt", "*b.txt", "*c.txt"}},
      {"Enter restores where only restoring is enabled",
       {},
       ciphers,
       "Pass123",
       true,
       Key::EnterInList,
       "SpButtonRestor",
       confirm,
       {"*a.CIP", "*b.CIP"}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.title);
    const Outcome clicked = RunCase(c, [&](TForm1& form) {
      if (c.button == nullptr) {
        ClickRow(form.Control("ListBox1"), 1);
      } else {
        ClickAt(form.Control(c.button), MAKELPARAM(5, 5));
      }
    });
    EXPECT_TRUE(clicked.answered);
    EXPECT_EQ(clicked.rows, c.rows);
    const Outcome typed = RunCase(c, [&](TForm1& form) {
      HWND window = form.Handle();
      HWND list = form.Control("ListBox1");
      switch (c.key) {
        case Key::Space:
          PressKey(window, list, VK_SPACE);
          break;
        case Key::CtrlA:
          PressKey(window, list, 'A', true);
          break;
        case Key::CtrlShiftA:
          PressKey(window, list, 'A', true, true);
          break;
        case Key::EnterInList:
          PressKey(window, list, VK_RETURN);
          break;
        case Key::EnterInPassword:
          PressKey(window, form.Control("EditPassword"), VK_RETURN);
          break;
      }
    });
    EXPECT_TRUE(typed.answered);
    EXPECT_EQ(typed.rows, clicked.rows);
    EXPECT_EQ(typed.boxes, clicked.boxes);
  }
}

// Whether the list shows a focus rectangle round `row`, as it stands on the
// screen once its pending paints are done: the frame's left edge stands
// apart from the row's face just inside it somewhere along the row. (A
// picture the list paints afresh would not show a rectangle that a partial
// repaint wiped out.)
bool ShowsFocusRectangle(HWND list, int row) {
  RECT client;
  GetClientRect(list, &client);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = client.right;
  format.bmiHeader.biHeight = -client.bottom;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, picture);
  UpdateWindow(list);
  HDC screen = GetDC(list);
  BitBlt(dc, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
  ReleaseDC(list, screen);
  GdiFlush();
  RECT item;
  SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  const auto* pixels = static_cast<const DWORD*>(bits);
  bool framed = false;
  for (LONG y = item.top; y < item.bottom && !framed; ++y) {
    const DWORD* line = pixels + y * client.right;
    framed = line[item.left] != line[item.left + 1];
  }
  SelectObject(dc, old);
  DeleteObject(picture);
  DeleteDC(dc);
  return framed;
}

// From the first key on: Tab brings the list the focus with its first file
// current and its focus rectangle shown, and each key moves from there,
// never past the last file onto the empty rows below it. A move marks
// nothing; Space marks or clears the current row.
TEST(Win32WindowKeys, KeysFromATabIntoTheList) {
  const struct {
    const char* title;
    std::vector<UINT> keys;
    int current;
    std::string marks;  // of the three files afterwards
  } cases[] = {
      {"Tab alone", {}, 0, "   "},
      {"Space", {VK_SPACE}, 0, "*  "},
      {"Down", {VK_DOWN}, 1, "   "},
      {"Up", {VK_UP}, 0, "   "},
      {"End", {VK_END}, 2, "   "},
      {"Home", {VK_HOME}, 0, "   "},
      {"Down stops at the last file", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, 2, "   "},
      {"End, then Down", {VK_END, VK_DOWN}, 2, "   "},
      {"End, then Home", {VK_END, VK_HOME}, 0, "   "},
      {"Space, then Down", {VK_SPACE, VK_DOWN}, 1, "*  "},
      {"Down, then Space", {VK_DOWN, VK_SPACE}, 1, " * "},
      {"End, Space, Home, Space", {VK_END, VK_SPACE, VK_HOME, VK_SPACE}, 0, "* *"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    SharedState state;
    ListedFiles files{{".", "..", "a.txt", "b.txt", "c.txt"}, {}};
    TForm1 form(state, files, files.StartFolder());
    HWND window = form.Handle();
    HWND list = form.Control("ListBox1");
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    Pump(window);
    ASSERT_EQ(GetFocus(), form.Control("EditPassword"));
    // The window stands painted, as when the user comes to it.
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    PressKey(window, GetFocus(), VK_TAB);
    PressKey(window, GetFocus(), VK_TAB);
    ASSERT_EQ(GetFocus(), list);
    EXPECT_EQ(form.CurrentRow(), 0);
    EXPECT_TRUE(ShowsFocusRectangle(list, 0));
    EXPECT_FALSE(ShowsFocusRectangle(list, 1));

    for (UINT key : c.keys) PressKey(window, list, key);
    EXPECT_EQ(form.CurrentRow(), c.current);
    EXPECT_TRUE(ShowsFocusRectangle(list, c.current));
    std::string marks;
    for (int row = 0; row < 3; ++row) marks += form.RowText(row).substr(0, 1);
    EXPECT_EQ(marks, c.marks);
    for (int row = 3; row < 20; ++row) EXPECT_EQ(form.RowText(row), "") << row;
  }
}

// The list's rows as they stand on the screen, one colour a pixel, by row
// and column of the list's client area.
std::vector<std::vector<COLORREF>> ListPixels(HWND list) {
  RECT client;
  GetClientRect(list, &client);
  UpdateWindow(list);
  HDC screen = GetDC(list);
  std::vector<std::vector<COLORREF>> pixels(
      static_cast<std::size_t>(client.bottom),
      std::vector<COLORREF>(static_cast<std::size_t>(client.right)));
  for (LONG y = 0; y < client.bottom; ++y)
    for (LONG x = 0; x < client.right; ++x)
      pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = GetPixel(screen, x, y);
  ReleaseDC(list, screen);
  return pixels;
}

// How many pixels of `row` are `colour`.
int RowPixels(HWND list, const std::vector<std::vector<COLORREF>>& pixels, int row,
              COLORREF colour) {
  RECT item;
  SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  int count = 0;
  for (LONG y = item.top; y < item.bottom; ++y)
    for (LONG x = item.left; x < item.right; ++x)
      if (pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == colour) ++count;
  return count;
}

// Space is a key of its own in the list: the list's search by typing would
// otherwise jump to the first row that begins with a space.
TEST(Win32WindowKeys, SpaceLeavesTheCurrentRowWhereItIs) {
  SharedState state;
  ListedFiles files{{".", "..", "a.txt", "b.txt", "c.txt"}, {}};
  TForm1 form(state, files, files.StartFolder());
  ShowWindow(form.Handle(), SW_SHOW);
  HWND list = form.Control("ListBox1");
  SendMessageW(list, LB_SETCURSEL, 2, 0);
  for (int i = 0; i < 3; ++i) PressKey(form.Handle(), list, VK_SPACE);
  EXPECT_EQ(form.CurrentRow(), 2);
  EXPECT_EQ(form.RowText(2), "*c.txt");
  EXPECT_EQ(form.RowText(0), " a.txt");
}

// Alt+F4 from any field, and the close box, end the program.
TEST(Win32WindowKeys, AltF4AndTheCloseBoxCloseTheWindow) {
  for (const char* from : {"EditPassword", "Edit1", "ListBox1", "Form1"}) {
    SCOPED_TRACE(from);
    SharedState state;
    ListedFiles files{{"a.txt"}, {}};
    TForm1 form(state, files, files.StartFolder());
    ShowWindow(form.Handle(), SW_SHOW);
    HWND window = form.Handle();
    if (std::string_view(from) == "Form1") {
      // What the close box sends.
      PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else {
      HWND control = form.Control(from);
      SetFocus(control);
      // The context bit (29) says that Alt is down.
      const LPARAM altDown =
          static_cast<LPARAM>(1 | (MapVirtualKeyW(VK_F4, MAPVK_VK_TO_VSC) << 16) | (1u << 29));
      PostMessageW(control, WM_SYSKEYDOWN, VK_F4, altDown);
    }
    Pump(window);
    EXPECT_FALSE(IsWindow(window));
  }
}

// The window's objects as a screen reader gets them.
class Win32WindowAccessibility : public ::testing::Test {
 protected:
  SharedState state;
  ListedFiles files{{".", "..", "memo.txt", "a b.txt", "手紙.txt"}, {}};
  std::unique_ptr<TForm1> form;

  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    form = std::make_unique<TForm1>(state, files, files.StartFolder());
    ShowWindow(form->Handle(), SW_SHOW);
    Pump(form->Handle());
  }
  void TearDown() override {
    form.reset();
    CoUninitialize();
  }

  IAccessible* ObjectOf(const char* name) {
    IAccessible* object = nullptr;
    const HRESULT result =
        AccessibleObjectFromWindow(form->Control(name), static_cast<DWORD>(OBJID_CLIENT),
                                   __uuidof(IAccessible), reinterpret_cast<void**>(&object));
    EXPECT_TRUE(SUCCEEDED(result)) << name;
    return SUCCEEDED(result) ? object : nullptr;
  }
};

VARIANT Child(LONG id) {
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_I4;
  child.lVal = id;
  return child;
}

std::string NameOf(IAccessible* object, LONG child = CHILDID_SELF) {
  BSTR name = nullptr;
  if (FAILED(object->get_accName(Child(child), &name)) || name == nullptr) return {};
  std::string text = Utf8FromWide(std::wstring_view(name, SysStringLen(name)));
  SysFreeString(name);
  return text;
}

LONG RoleOf(IAccessible* object, LONG child = CHILDID_SELF) {
  VARIANT role;
  VariantInit(&role);
  if (FAILED(object->get_accRole(Child(child), &role)) || role.vt != VT_I4) return -1;
  return role.lVal;
}

LONG StateOf(IAccessible* object, LONG child = CHILDID_SELF) {
  VARIANT state;
  VariantInit(&state);
  if (FAILED(object->get_accState(Child(child), &state)) || state.vt != VT_I4) return 0;
  return state.lVal;
}

LONG RoleOf(Reference::Role role) {
  switch (role) {
    case Reference::Role::Label:
      return ROLE_SYSTEM_STATICTEXT;
    case Reference::Role::PushButton:
      return ROLE_SYSTEM_PUSHBUTTON;
    case Reference::Role::PasswordText:
    case Reference::Role::Text:
      return ROLE_SYSTEM_TEXT;
    case Reference::Role::List:
      return ROLE_SYSTEM_LIST;
  }
  return -1;
}

TEST_F(Win32WindowAccessibility, ControlsHaveNamesAndRoles) {
  for (const Reference::Spoken& spoken : Reference::SpokenControls) {
    SCOPED_TRACE(spoken.control);
    IAccessible* object = ObjectOf(spoken.control);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(NameOf(object), spoken.name);
    EXPECT_EQ(RoleOf(object), RoleOf(spoken.role));
    EXPECT_EQ((StateOf(object) & STATE_SYSTEM_PROTECTED) != 0,
              spoken.role == Reference::Role::PasswordText);
    object->Release();
  }
  // A run button that is off says so.
  IAccessible* restore = ObjectOf("SpButtonRestor");
  ASSERT_NE(restore, nullptr);
  EXPECT_NE(StateOf(restore) & STATE_SYSTEM_UNAVAILABLE, 0);
  restore->Release();
  // Every label reads as its text.
  for (const Reference::Control& control : Reference::Controls) {
    if (control.kind != Reference::Kind::Label) continue;
    SCOPED_TRACE(control.name);
    IAccessible* object = ObjectOf(control.name);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(NameOf(object), control.text);
    object->Release();
  }
}

TEST_F(Win32WindowAccessibility, PasswordIsNeverExposed) {
  SetWindowTextW(form->Control("EditPassword"), L"Zq7xW3k");
  IAccessible* object = ObjectOf("EditPassword");
  ASSERT_NE(object, nullptr);
  BSTR value = nullptr;
  const HRESULT result = object->get_accValue(Child(CHILDID_SELF), &value);
  const std::string told =
      value != nullptr ? Utf8FromWide(std::wstring_view(value, SysStringLen(value))) : "";
  if (value != nullptr) SysFreeString(value);
  EXPECT_TRUE(FAILED(result) || told.find_first_of("Zq7xW3k") == std::string::npos) << told;
  EXPECT_EQ(NameOf(object), "Password");
  object->Release();
}

TEST_F(Win32WindowAccessibility, RowsReadAsNameAndMark) {
  IAccessible* list = ObjectOf("ListBox1");
  ASSERT_NE(list, nullptr);
  // As many rows as files: the empty rows drawn below them are none.
  LONG count = 0;
  EXPECT_EQ(list->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(NameOf(list, 1), "memo.txt 未選択");
  EXPECT_EQ(NameOf(list, 2), "a b.txt 未選択");
  EXPECT_EQ(NameOf(list, 3), "手紙.txt 未選択");
  EXPECT_EQ(RoleOf(list, 2), ROLE_SYSTEM_LISTITEM);
  HWND box = form->Control("ListBox1");
  ClickRow(box, 1);
  EXPECT_EQ(NameOf(list, 2), "a b.txt 選択");
  // A marked row is a selected one in a list of many choices, the current
  // row the focused one: the click marked the second row, and Down makes
  // the third current.
  EXPECT_NE(StateOf(list) & STATE_SYSTEM_MULTISELECTABLE, 0);
  PressKey(form->Handle(), box, VK_DOWN);
  ASSERT_EQ(GetFocus(), box);
  EXPECT_EQ(StateOf(list, 1) & (STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED), 0);
  EXPECT_EQ(StateOf(list, 2) & (STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED),
            STATE_SYSTEM_SELECTED);
  EXPECT_EQ(StateOf(list, 3) & (STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED),
            STATE_SYSTEM_FOCUSED);
  VARIANT focus;
  EXPECT_EQ(list->get_accFocus(&focus), S_OK);
  EXPECT_EQ(focus.vt, VT_I4);
  EXPECT_EQ(focus.lVal, 3);
  // The selection is the marked rows: one, then all three, then none.
  VARIANT selection;
  EXPECT_EQ(list->get_accSelection(&selection), S_OK);
  EXPECT_EQ(selection.vt, VT_I4);
  EXPECT_EQ(selection.lVal, 2);
  form->SpButtonAllSelectClick();
  ASSERT_EQ(list->get_accSelection(&selection), S_OK);
  ASSERT_EQ(selection.vt, VT_UNKNOWN);
  IEnumVARIANT* marked = nullptr;
  ASSERT_TRUE(SUCCEEDED(selection.punkVal->QueryInterface(__uuidof(IEnumVARIANT),
                                                          reinterpret_cast<void**>(&marked))));
  selection.punkVal->Release();
  VARIANT rows[4];
  ULONG fetched = 0;
  EXPECT_EQ(marked->Next(4, rows, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 3u);
  for (ULONG i = 0; i < fetched; ++i) EXPECT_EQ(rows[i].lVal, static_cast<LONG>(i) + 1);
  marked->Release();
  form->SpButtonAllClearClick();
  EXPECT_EQ(list->get_accSelection(&selection), S_FALSE);
  EXPECT_EQ(selection.vt, VT_EMPTY);
  list->Release();
}

std::string DescriptionOf(IAccessible* object) {
  BSTR description = nullptr;
  if (FAILED(object->get_accDescription(Child(CHILDID_SELF), &description)) ||
      description == nullptr)
    return {};
  std::string text = Utf8FromWide(std::wstring_view(description, SysStringLen(description)));
  SysFreeString(description);
  return text;
}

// What the list tells a reader as it changes: every event of its rows, in
// order, as (event, row) with the rows counted from 1.
std::vector<std::pair<DWORD, LONG>> heardRows;
HWND heardList = nullptr;
void CALLBACK HeardRow(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                       DWORD) {
  if (window == heardList && object == OBJID_CLIENT && child != CHILDID_SELF)
    heardRows.emplace_back(event, child);
}

// The events of the rows of `list` that `act` raises, leaving out the
// places and states the list box tells of by itself.
std::vector<std::pair<DWORD, LONG>> HeardFromRows(HWND list, HWND window,
                                                  const std::function<void()>& act) {
  heardList = list;
  heardRows.clear();
  const HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_NAMECHANGE, nullptr, HeardRow,
                      GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  EXPECT_NE(hook, nullptr);
  act();
  Pump(window);
  UnhookWinEvent(hook);
  std::vector<std::pair<DWORD, LONG>> told;
  for (const auto& event : heardRows)
    if (event.first != EVENT_OBJECT_LOCATIONCHANGE && event.first != EVENT_OBJECT_STATECHANGE)
      told.push_back(event);
  return told;
}

// The list is one of many choices whose selection is its marks, as in the
// Qt window: a move tells the focus on the row it lands on and no change of
// selection; a mark tells its row's selection and its new name, and only
// for the rows whose mark changed.
TEST_F(Win32WindowAccessibility, MarkChangesAreToldAsSelectionAndName) {
  using Told = std::vector<std::pair<DWORD, LONG>>;
  HWND list = form->Control("ListBox1");
  HWND window = form->Handle();
  SetFocus(list);
  Pump(window);
  EXPECT_EQ(HeardFromRows(list, window, [&] { PressKey(window, list, VK_DOWN); }),
            (Told{{EVENT_OBJECT_FOCUS, 2}}));
  EXPECT_EQ(HeardFromRows(list, window, [&] { PressKey(window, list, VK_SPACE); }),
            (Told{{EVENT_OBJECT_SELECTIONADD, 2}, {EVENT_OBJECT_NAMECHANGE, 2}}));
  EXPECT_EQ(HeardFromRows(list, window, [&] { form->SpButtonAllSelectClick(); }),
            (Told{{EVENT_OBJECT_SELECTIONADD, 1},
                  {EVENT_OBJECT_NAMECHANGE, 1},
                  {EVENT_OBJECT_SELECTIONADD, 3},
                  {EVENT_OBJECT_NAMECHANGE, 3}}));
  EXPECT_EQ(HeardFromRows(list, window, [&] { PressKey(window, list, 'A', true, true); }),
            (Told{{EVENT_OBJECT_SELECTIONREMOVE, 1},
                  {EVENT_OBJECT_NAMECHANGE, 1},
                  {EVENT_OBJECT_SELECTIONREMOVE, 2},
                  {EVENT_OBJECT_NAMECHANGE, 2},
                  {EVENT_OBJECT_SELECTIONREMOVE, 3},
                  {EVENT_OBJECT_NAMECHANGE, 3}}));
}

// The password field tells its rules and the list its keys when asked; the
// folder field, which the program never reads back, is read-only, and
// keeps the look of a field.
TEST_F(Win32WindowAccessibility, FieldsDescribeThemselves) {
  IAccessible* password = ObjectOf("EditPassword");
  ASSERT_NE(password, nullptr);
  // How much is typed, then the rules; asked anew each time.
  EXPECT_EQ(DescriptionOf(password),
            "0 桁入力済み、半角（英・数・符号）で７桁入力、大文字と小文字は区別される");
  SetWindowTextW(form->Control("EditPassword"), L"abc");
  EXPECT_EQ(DescriptionOf(password),
            "3 桁入力済み、半角（英・数・符号）で７桁入力、大文字と小文字は区別される");
  password->Release();
  // The list's keys, and what Enter starts for how many marked files.
  IAccessible* list = ObjectOf("ListBox1");
  ASSERT_NE(list, nullptr);
  const std::string keys = DescriptionOf(list);
  for (const char* key : {"矢印", "Space", "Ctrl+A", "Ctrl+Shift+A"})
    EXPECT_NE(keys.find(key), std::string::npos) << key << " in " << keys;
  EXPECT_TRUE(keys.ends_with("、Enter で暗号化：0 ﾌｧｲﾙ")) << keys;
  form->SpButtonAllSelectClick();
  EXPECT_TRUE(DescriptionOf(list).ends_with("、Enter で暗号化：3 ﾌｧｲﾙ")) << DescriptionOf(list);
  list->Release();
  IAccessible* folder = ObjectOf("Edit1");
  ASSERT_NE(folder, nullptr);
  EXPECT_NE(StateOf(folder) & STATE_SYSTEM_READONLY, 0);
  EXPECT_EQ(DescriptionOf(folder), "");
  folder->Release();
  HWND edit = form->Control("Edit1");
  EXPECT_NE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY, 0);
  const int before = GetWindowTextLengthW(edit);
  SendMessageW(edit, WM_CHAR, L'x', 0);
  EXPECT_EQ(GetWindowTextLengthW(edit), before) << "typing changes nothing";
  // Drawn on the window colour of a field, not on the face colour the
  // system gives a read-only one.
  HDC dc = GetDC(edit);
  EXPECT_EQ(SendMessageW(GetParent(edit), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(edit)),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
  ReleaseDC(edit, dc);
}

// The place and size at `dpi` of a control designed at `left`, `top`,
// `width`, `height`, with each edge at its nearest pixel.
RECT ScaledPlace(const Reference::Control& control, UINT dpi) {
  auto scaled = [dpi](int value) { return MulDiv(value, static_cast<int>(dpi), 96); };
  const int left = scaled(control.left);
  const int top = scaled(control.top);
  return RECT{left, top, scaled(control.left + control.width) - left,
              scaled(control.top + control.height) - top};
}

RECT PlaceOf(HWND control) {
  RECT box;
  GetWindowRect(control, &box);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&box), 2);
  return RECT{box.left, box.top, box.right - box.left, box.bottom - box.top};
}

// The window's client area, every control and every font at `dpi`.
void ExpectScaled(const TForm1& form, UINT dpi) {
  RECT client;
  GetClientRect(form.Handle(), &client);
  EXPECT_EQ(client.right, MulDiv(Reference::ClientWidth, static_cast<int>(dpi), 96));
  EXPECT_EQ(client.bottom, MulDiv(Reference::ClientHeight, static_cast<int>(dpi), 96));
  for (const Reference::Control& control : Reference::Controls) {
    SCOPED_TRACE(control.name);
    const RECT expected = ScaledPlace(control, dpi);
    HWND built = form.Control(control.name);
    const RECT place = PlaceOf(built);
    EXPECT_EQ(place.left, expected.left);
    EXPECT_EQ(place.top, expected.top);
    // A label as wide as its design at the scale, or as its text where the
    // font draws that wider: its text is never cut.
    EXPECT_EQ(place.right, control.kind == Reference::Kind::Label
                               ? std::max<LONG>(expected.right, TextWidth(built))
                               : expected.right);
    const bool grounded =
        control.kind == Reference::Kind::Label && control.background == Reference::Parent;
    EXPECT_EQ(place.bottom,
              grounded ? std::max<LONG>(expected.bottom, TextHeight(built)) : expected.bottom);
    // The panels show no text of their own.
    if (control.kind == Reference::Kind::Panel) continue;
    LOGFONTW font{};
    HGDIOBJ handle =
        reinterpret_cast<HGDIOBJ>(SendMessageW(form.Control(control.name), WM_GETFONT, 0, 0));
    ASSERT_NE(GetObjectW(handle, sizeof font, &font), 0);
    EXPECT_EQ(font.lfHeight, -MulDiv(12, static_cast<int>(dpi), 96));
    EXPECT_EQ(font.lfWeight >= FW_BOLD, control.bold);
    EXPECT_EQ(font.lfUnderline != 0, control.underlined);
  }
  EXPECT_EQ(SendMessageW(form.Control("ListBox1"), LB_GETITEMHEIGHT, 0, 0),
            MulDiv(12, static_cast<int>(dpi), 96));
}

// Moved to a monitor of another scale, the window takes the place the system
// suggests for it and draws every control and font at the new scale, with
// its client area the design's at that scale even where the frame is drawn
// at the old one (the message here comes without a move); back at 100 % it
// is the design again.
TEST(Win32WindowScale, RescalesWhenTheDpiChanges) {
  SharedState state;
  ListedFiles files{{"a.txt"}, {}};
  TForm1 form(state, files, files.StartFolder());
  HWND window = form.Handle();
  ShowWindow(window, SW_SHOW);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  for (UINT dpi : {144u, 192u, 120u, 96u}) {
    SCOPED_TRACE(dpi);
    // The size the system asks the window for before it suggests a place.
    SIZE asked{};
    EXPECT_TRUE(SendMessageW(window, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&asked)));
    const SIZE outer =
        OuterSize(MulDiv(Reference::ClientWidth, static_cast<int>(dpi), 96),
                  MulDiv(Reference::ClientHeight, static_cast<int>(dpi), 96), style, dpi);
    EXPECT_EQ(asked.cx, outer.cx);
    EXPECT_EQ(asked.cy, outer.cy);
    RECT suggested{30, 40, 30 + asked.cx, 40 + asked.cy};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT now;
    GetWindowRect(window, &now);
    EXPECT_EQ(now.left, 30);
    EXPECT_EQ(now.top, 40);
    ExpectScaled(form, dpi);
  }
}

// The scale the Wine prefix was made for (LogPixels): TXTCIP_EXPECTED_DPI,
// 96 when unset.
UINT PrefixDpi() {
  const char* expected = std::getenv("TXTCIP_EXPECTED_DPI");
  return expected != nullptr ? static_cast<UINT>(std::atoi(expected)) : 96u;
}

// The window as the program opens it on the monitor of the Wine prefix: at
// the monitor's scale where the whole window fits the work area placed 50
// pixels below its top, else at the largest scale at which it fits (the
// prefix's screen is 1024 x 768, where 200 % does not), placed alike.
TEST(Win32WindowScale, OpensAtTheMonitorsScale) {
  DeclareDpiAwareness();
  const UINT dpi = PrefixDpi();
  SharedState state;
  ListedFiles files{{"a.txt"}, {}};
  TForm1 form(state, files, files.StartFolder());
  ASSERT_EQ(DpiOf(form.Handle()), dpi);
  RECT area;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
  const DWORD style = static_cast<DWORD>(GetWindowLongW(form.Handle(), GWL_STYLE));
  const auto outerAt = [&](UINT layout) {
    return OuterSize(MulDiv(Reference::ClientWidth, static_cast<int>(layout), 96),
                     MulDiv(Reference::ClientHeight, static_cast<int>(layout), 96), style, dpi);
  };
  const int top = MulDiv(50, static_cast<int>(dpi), 96);
  const auto fits = [&](UINT layout) {
    const SIZE outer = outerAt(layout);
    return outer.cx <= area.right - area.left && top + outer.cy <= area.bottom - area.top;
  };
  const UINT layout = form.LayoutDpi();
  if (fits(dpi)) {
    EXPECT_EQ(layout, dpi);
  } else {
    EXPECT_LT(layout, dpi);
    EXPECT_TRUE(fits(layout));
    EXPECT_FALSE(fits(layout + 4)) << "no smaller than it must be";
  }
  ExpectScaled(form, layout);
  RECT outer;
  GetWindowRect(form.Handle(), &outer);
  EXPECT_EQ(outer.top, area.top + top);
  EXPECT_GE(outer.left, area.left);
  EXPECT_LE(outer.right, area.right);
  EXPECT_LE(outer.bottom, area.bottom);
}

// The list's current row is highlighted and framed only while the list has
// the focus, at the window's scale; a mark shows as its "*" alone.
TEST(Win32WindowScale, CurrentRowShowsOnlyWithTheFocus) {
  DeclareDpiAwareness();
  SharedState state;
  ListedFiles files{{"a.txt", "b.txt", "c.txt"}, {}};
  TForm1 form(state, files, files.StartFolder());
  HWND window = form.Handle();
  HWND list = form.Control("ListBox1");
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  Pump(window);
  ClickRow(list, 0);  // marks the first file
  PressKey(window, list, VK_DOWN);
  ASSERT_EQ(GetFocus(), list);
  ASSERT_EQ(form.CurrentRow(), 1);
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  auto pixels = ListPixels(list);
  RECT item;
  SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  const int area = (item.right - item.left) * (item.bottom - item.top);
  EXPECT_GT(RowPixels(list, pixels, 1, highlight), area / 2);
  // The frame, as wide as a pixel at the scale, in the text's colour.
  const int frame = std::max(1, MulDiv(1, static_cast<int>(form.LayoutDpi()), 96));
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  const LONG middle = (item.top + item.bottom) / 2;
  const auto& line = pixels[static_cast<std::size_t>(middle)];
  for (int x = 0; x < frame; ++x) EXPECT_EQ(line[static_cast<std::size_t>(item.left + x)], text);
  EXPECT_NE(line[static_cast<std::size_t>(item.left + frame)], text);
  for (int row : {0, 2}) EXPECT_EQ(RowPixels(list, pixels, row, highlight), 0) << row;

  PressKey(window, list, VK_TAB);
  ASSERT_NE(GetFocus(), list);
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  pixels = ListPixels(list);
  for (int row : {0, 1, 2}) EXPECT_EQ(RowPixels(list, pixels, row, highlight), 0) << row;
}

// The current row's whole name shows in a tool tip beside it while the
// list has the focus, where the list's edge cuts the name.
TEST(Win32WindowKeys, CutNamesShowWholeInATooltip) {
  const std::string name = "c-name-far-too-long-for-the-list-to-show-whole-長い名前.txt";
  SharedState state;
  ListedFiles files{{"a.txt", "b.txt", name}, {}};
  TForm1 form(state, files, files.StartFolder());
  HWND window = form.Handle();
  HWND list = form.Control("ListBox1");
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  Pump(window);
  RECT before;
  GetWindowRect(list, &before);
  SetFocus(list);
  Pump(window);
  ASSERT_EQ(form.CurrentRow(), 0);
  EXPECT_FALSE(IsWindowVisible(form.NameTip()));
  PressKey(window, list, VK_END);
  ASSERT_EQ(form.CurrentRow(), 2);
  EXPECT_TRUE(IsWindowVisible(form.NameTip()));
  wchar_t shown[256] = {};
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = list;
  tool.uId = 1;
  tool.lpszText = shown;
  SendMessageW(form.NameTip(), TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(Utf8FromWide(shown), name);
  PressKey(window, list, VK_HOME);
  EXPECT_FALSE(IsWindowVisible(form.NameTip()));
  PressKey(window, list, VK_END);
  EXPECT_TRUE(IsWindowVisible(form.NameTip()));
  PressKey(window, list, VK_TAB);
  EXPECT_FALSE(IsWindowVisible(form.NameTip())) << "the list lost the focus";
  RECT after;
  GetWindowRect(list, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
}

}  // namespace

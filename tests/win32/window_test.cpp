// The Win32 window, read back through the Win32 API: its controls' places,
// texts, fonts and colours, the tooltips and the tab order, the list's click
// and key notifications, the password field's limit, and the message boxes.

#include <windows.h>
// clang-format off: the common controls build on windows.h.
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "support/box_answerer.h"
#include "support/label_text.h"
#include "support/listed_files.h"
#include "win32/form1.h"
#include "win32/wide_text.h"
#include "win32/window_classes.h"
#include "window_reference.h"

namespace {

const std::string AppTitle = "暗号化/復元";

COLORREF ToColorRef(Reference::Rgb colour) { return RGB(colour.red, colour.green, colour.blue); }
Reference::Rgb Rgb(COLORREF colour) {
  return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

std::string TextOf(HWND window) {
  wchar_t buffer[256];
  const int length = GetWindowTextW(window, buffer, 256);
  return Utf8FromWide(std::wstring_view(buffer, static_cast<std::size_t>(length)));
}

// A control's place in its parent's client area, as left, top, width, height.
RECT PlaceOf(HWND control) {
  RECT box;
  GetWindowRect(control, &box);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&box), 2);
  return RECT{box.left, box.top, box.right - box.left, box.bottom - box.top};
}

// Lets the window handle what was posted to it.
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The window over a folder of three text files; start-up shows no box.
class Win32Window : public ::testing::Test {
 protected:
  SharedState state;
  ListedFiles files{{".", "..", "a.txt", "b.txt", "c.txt"}, {}};
  std::unique_ptr<TForm1> form;

  void SetUp() override {
    form = std::make_unique<TForm1>(state, files, files.StartFolder());
    ShowWindow(form->Handle(), SW_SHOW);
    SetForegroundWindow(form->Handle());
    Pump();
  }

  HWND Get(const char* name) const {
    HWND control = form->Control(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  // A left click in the middle of a list row, as the mouse delivers it.
  void ClickRow(int row) {
    RECT item;
    SendMessageW(Get("ListBox1"), LB_GETITEMRECT, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageW(Get("ListBox1"), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(Get("ListBox1"), WM_LBUTTONUP, 0, at);
  }

  void Click(const char* button) {
    const LPARAM middle = MAKELPARAM(5, 5);
    SendMessageW(Get(button), WM_LBUTTONDOWN, MK_LBUTTON, middle);
    SendMessageW(Get(button), WM_LBUTTONUP, 0, middle);
  }

  std::string Marks() {
    std::string marks;
    for (int row = 0; row < 3; ++row) marks += form->RowText(row).substr(0, 1);
    return marks;
  }
};

TEST_F(Win32Window, ControlsSitWhereTheyWereDesigned) {
  for (const Reference::Control& expected : Reference::Controls) {
    SCOPED_TRACE(expected.name);
    HWND control = Get(expected.name);
    EXPECT_EQ(GetParent(control), Get(expected.parent));
    const RECT place = PlaceOf(control);
    EXPECT_EQ(place.left, expected.left);
    EXPECT_EQ(place.top, expected.top);
    // A label whose text the font draws wider than the design grows to it.
    EXPECT_EQ(place.right, expected.kind == Reference::Kind::Label
                               ? std::max(expected.width, TextWidth(control))
                               : expected.width);
    // One on the window's ground grows to its text's height too.
    const bool grounded =
        expected.kind == Reference::Kind::Label && expected.background == Reference::Parent;
    EXPECT_EQ(place.bottom,
              grounded ? std::max(expected.height, TextHeight(control)) : expected.height);
    // The folder field shows the folder the scan listed.
    EXPECT_EQ(TextOf(control),
              std::string_view(expected.name) == "Edit1" ? "C:\\work\\Txt\\" : expected.text);
  }
  EXPECT_EQ(form->Control("LabelMsg99"), nullptr);
}

// Every label shows the whole of its text: the label's own font draws it no
// wider than the label.
TEST_F(Win32Window, LabelsShowTheirWholeText) {
  for (const Reference::Control& expected : Reference::Controls) {
    if (expected.kind != Reference::Kind::Label) continue;
    SCOPED_TRACE(expected.name);
    HWND label = Get(expected.name);
    RECT client;
    GetClientRect(label, &client);
    EXPECT_LE(TextWidth(label), client.right);
    // Its descenders and underline too, where no coloured band bounds it.
    if (expected.background == Reference::Parent) {
      EXPECT_LE(TextHeight(label), client.bottom);
    }
  }
}

TEST_F(Win32Window, WindowIsFixedCentredAndCaptioned) {
  HWND window = form->Handle();
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, Reference::ClientWidth);
  EXPECT_EQ(client.bottom, Reference::ClientHeight);
  EXPECT_EQ(TextOf(window), Reference::Caption);
  const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME) << "the border is fixed";
  RECT outer;
  GetWindowRect(window, &outer);
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, 50);
  EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0 ||
                GetClassLongPtrW(window, GCLP_HICON) != 0,
            0)
      << "the window has its icon";
}

TEST_F(Win32Window, FontsAndColours) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF plain = GetSysColor(COLOR_WINDOWTEXT);
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Reference::Control& look : Reference::Controls) {
    if (look.kind != Reference::Kind::Label && look.kind != Reference::Kind::GroupBox) continue;
    SCOPED_TRACE(look.name);
    HWND control = Get(look.name);
    // The colours come from the parent that the control asks for them; a
    // label without a colour of its own takes its group's.
    SendMessageW(GetParent(control), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(control));
    EXPECT_EQ(GetTextColor(dc), ToColorRef(Reference::TextColour(look, Rgb(plain))));
    EXPECT_EQ(GetBkColor(dc),
              Reference::IsParent(look.background) ? face : ToColorRef(look.background));

    LOGFONTW font{};
    ASSERT_NE(GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)),
                         sizeof font, &font),
              0);
    EXPECT_EQ(Utf8FromWide(font.lfFaceName), "ＭＳ Ｐゴシック");
    EXPECT_EQ(font.lfHeight, -12);
    EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(font.lfWeight >= FW_BOLD, look.bold);
    EXPECT_EQ(font.lfUnderline != 0, look.underlined);
  }
  DeleteDC(dc);
}

TEST_F(Win32Window, TooltipsOnlyWhereHintsAreShown) {
  HWND tips = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM found) {
        wchar_t name[32];
        GetClassNameW(window, name, 32);
        if (std::wstring_view(name) == TOOLTIPS_CLASSW) *reinterpret_cast<HWND*>(found) = window;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&tips));
  ASSERT_NE(tips, nullptr);
  std::vector<std::pair<HWND, std::string>> tools;
  const auto count = SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[80] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.lpszText = text;
    ASSERT_TRUE(SendMessageW(tips, TTM_ENUMTOOLSW, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(&tool)));
    tools.emplace_back(reinterpret_cast<HWND>(tool.uId), Utf8FromWide(text));
  }
  std::vector<std::pair<HWND, std::string>> expected;
  for (const Reference::Hint& hint : Reference::Hints)
    if (hint.shown) expected.emplace_back(Get(hint.button), hint.text);
  EXPECT_EQ(tools, expected) << "the restore button shows no tooltip";
}

TEST_F(Win32Window, FocusStartsInThePasswordFieldAndTabsThroughTheFields) {
  HWND window = form->Handle();
  EXPECT_EQ(GetFocus(), Get("EditPassword"));
  HWND next = Get("EditPassword");
  for (const char* name : {"Edit1", "ListBox1", "EditPassword"}) {
    next = GetNextDlgTabItem(window, next, FALSE);
    EXPECT_EQ(next, Get(name));
  }
  // A speed button takes no focus.
  Click("SpButtonAllClear");
  EXPECT_EQ(GetFocus(), Get("EditPassword"));
}

TEST_F(Win32Window, ScanFillsTheRowsAndEnablesOneRun) {
  EXPECT_EQ(form->RowText(0), " a.txt");
  EXPECT_EQ(form->RowText(2), " c.txt");
  EXPECT_EQ(form->RowText(3), "");
  EXPECT_EQ(SendMessageW(Get("ListBox1"), LB_GETCOUNT, 0, 0), 20);
  EXPECT_EQ(SendMessageW(Get("ListBox1"), LB_GETITEMHEIGHT, 0, 0), 12);
  EXPECT_EQ(form->CurrentRow(), -1);
  EXPECT_TRUE(IsWindowEnabled(Get("SpButtonCipher")));
  EXPECT_FALSE(IsWindowEnabled(Get("SpButtonRestor")));
  // The exit button shows the left half of its picture while enabled.
  EXPECT_NE(SendMessageW(Get("SpButtonExit"), SpeedButtonGetPicture, 0, 0), 0);
}

// One notification per click, a repeat click on the current row included;
// a key that moves the current row marks nothing, and Space marks it.
TEST_F(Win32Window, ClicksToggleRowsAndKeyMovesMarkNothing) {
  ClickRow(0);
  EXPECT_EQ(Marks(), "*  ");
  ClickRow(0);
  EXPECT_EQ(Marks(), "   ");
  ClickRow(1);
  EXPECT_EQ(Marks(), " * ");
  SendMessageW(Get("ListBox1"), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Marks(), " * ");
  EXPECT_EQ(form->CurrentRow(), 2);
  SendMessageW(Get("ListBox1"), WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(Marks(), " **");
  SendMessageW(Get("ListBox1"), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(form->CurrentRow(), 2) << "the keys stop at the last file";
  EXPECT_EQ(Marks(), " **");
  SendMessageW(Get("ListBox1"), WM_KEYDOWN, VK_UP, 0);
  SendMessageW(Get("ListBox1"), WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(Marks(), "  *");
  EXPECT_EQ(form->CurrentRow(), 1);
  EXPECT_EQ(form->RowText(1), " b.txt") << "the name stays as it was";
  Click("SpButtonAllSelect");
  EXPECT_EQ(Marks(), "***");
  EXPECT_EQ(form->CurrentRow(), 1) << "the current row stays current";
  Click("SpButtonAllClear");
  EXPECT_EQ(Marks(), "   ");
}

// A press takes the focus without the first file: a press below the rows
// leaves the list without a current row, as before it had the focus.
TEST_F(Win32Window, PressBelowTheRowsGivesTheFocusAlone) {
  HWND list = Get("ListBox1");
  RECT last;
  SendMessageW(list, LB_GETITEMRECT, 19, reinterpret_cast<LPARAM>(&last));
  RECT client;
  GetClientRect(list, &client);
  ASSERT_LT(last.bottom, client.bottom) << "the list leaves no room below its rows";
  const LPARAM below = MAKELPARAM(20, last.bottom);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, below);
  SendMessageW(list, WM_LBUTTONUP, 0, below);
  EXPECT_EQ(GetFocus(), list);
  EXPECT_EQ(form->CurrentRow(), -1);
  EXPECT_EQ(Marks(), "   ");
}

TEST_F(Win32Window, PasswordFieldKeepsSevenCp932Bytes) {
  HWND edit = Get("EditPassword");
  EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), L'*');
  const struct {
    const char* title;
    std::wstring typed;
    std::string kept;   // UTF-8
    std::string cp932;  // what the logic is handed
  } typing[] = {
      {"8th half-width refused", L"abcdefgh", "abcdefg", "abcdefg"},
      {"full-width count two", WideFromUtf8("あいうえ"), "あいう", "\x82\xa0\x82\xa2\x82\xa4"},
      {"half-width katakana count one", WideFromUtf8("ｱｲｳｴｵｶｷｸ"), "ｱｲｳｴｵｶｷ",
       "\xb1\xb2\xb3\xb4\xb5\xb6\xb7"},
      {"characters CP932 cannot hold refused", WideFromUtf8("a한é\U0001F600b"), "ab", "ab"},
  };
  for (const auto& c : typing) {
    SCOPED_TRACE(c.title);
    SetWindowTextW(edit, L"");
    for (wchar_t character : c.typed) SendMessageW(edit, WM_CHAR, character, 0);
    EXPECT_EQ(TextOf(edit), c.kept);
    EXPECT_EQ(form->PasswordText(), c.cp932);
  }

  // A paste keeps what fits, where the caret is.
  const struct {
    const char* title;
    std::wstring before;
    int caret;
    std::wstring pasted;
    std::string kept;
  } pastes[] = {
      {"into the empty field", L"", 0, L"abcdefghi", "abcdefg"},
      {"between characters", L"ab", 1, L"XYZWVUT", "aXYZWVb"},
      {"full-width", L"", 0, WideFromUtf8("漢字漢字"), "漢字漢"},
      {"into a full field", L"abcdefg", 7, L"x", "abcdefg"},
      {"control characters a cipher file cannot carry dropped", L"", 0,
       L"a\x02"
       L"b\tc\x0f"
       L"d",
       "abcd"},
  };
  for (const auto& c : pastes) {
    SCOPED_TRACE(c.title);
    SetWindowTextW(edit, c.before.c_str());
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(c.caret), c.caret);
    ASSERT_TRUE(OpenClipboard(form->Handle()));
    EmptyClipboard();
    const std::size_t bytes = (c.pasted.size() + 1) * sizeof(wchar_t);
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(data), c.pasted.c_str(), bytes);
    GlobalUnlock(data);
    SetClipboardData(CF_UNICODETEXT, data);
    CloseClipboard();
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), c.kept);
  }
}

TEST_F(Win32Window, ConfirmationAsksWithItsOwnButtonsAndCancelWritesNothing) {
  SetWindowTextW(Get("EditPassword"), L"Pass123");
  ClickRow(0);
  BoxAnswerer answerer({{"確認", {}, "ｷｬﾝｾﾙ", true}});
  Click("SpButtonCipher");
  ASSERT_TRUE(answerer.AllAnswered());
  ASSERT_EQ(answerer.Seen().size(), 1u);
  const SeenBox& box = answerer.Seen()[0];
  EXPECT_EQ(box.caption, "確認");
  EXPECT_EQ(box.text, "これでよろしいか？");
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"はい(&Y)", "ｷｬﾝｾﾙ"}));
  EXPECT_TRUE(box.icon) << "the question mark";
}

TEST_F(Win32Window, MessagesAndTheErrorBox) {
  SetWindowTextW(Get("EditPassword"), L"Pass12");
  {
    BoxAnswerer answerer({{AppTitle, {}, "OK"}});
    Click("SpButtonCipher");
    ASSERT_TRUE(answerer.AllAnswered());
    const SeenBox& box = answerer.Seen()[0];
    EXPECT_EQ(box.caption, AppTitle);
    EXPECT_EQ(box.text, "Ｐａｓｓｗｏｒｄは７桁入力して下さい！");
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(box.icon) << "an information message has no icon";
  }
  {
    BoxAnswerer answerer({{AppTitle, {}, "OK"}});
    form->ShowError("'x' は整数ではありません.");
    ASSERT_TRUE(answerer.AllAnswered());
    const SeenBox& box = answerer.Seen()[0];
    EXPECT_EQ(box.caption, AppTitle);
    EXPECT_EQ(box.text, "'x' は整数ではありません.");
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(box.icon) << "the error icon";
  }
}

// Over folders with nothing to list, start-up tells so before the window
// shows, and both runs stay off.
TEST(Win32WindowStart, EmptyFoldersAreToldAtStartUp) {
  SharedState state;
  ListedFiles files{{".", ".."}, {".", "..", "notes.txt"}};
  BoxAnswerer answerer({{AppTitle, {}, "OK"}});
  TForm1 form(state, files, files.StartFolder());
  ASSERT_TRUE(answerer.AllAnswered());
  EXPECT_EQ(answerer.Seen()[0].text,
            "先にﾃｷｽﾄ･ﾌｧｲﾙをTxtﾌｫﾙﾀﾞに、または、暗号化ﾌｧｲﾙをCipﾌｫﾙﾀﾞにコピーして下さい！");
  EXPECT_FALSE(IsWindowEnabled(form.Control("SpButtonCipher")));
  EXPECT_FALSE(IsWindowEnabled(form.Control("SpButtonRestor")));
}

// A working folder that cannot be made is asked of before the scan speaks;
// ｷｬﾝｾﾙ ends the program as soon as its message loop runs.
TEST(Win32WindowStart, AFolderThatCannotBeMadeIsAskedOfFirst) {
  class DestCannotBeMade : public ListedFiles {
   public:
    using ListedFiles::ListedFiles;
    bool IsFolder(const std::string& path) override { return FileNamePart(path) != "Dest"; }
    bool MakeFolder(const std::string&) override { return false; }
  };
  for (const char* press : {"はい(&Y)", "ｷｬﾝｾﾙ"}) {
    SCOPED_TRACE(press);
    const bool goesOn = std::string(press) == "はい(&Y)";
    SharedState state;
    DestCannotBeMade files{{"a.txt"}, {}};
    BoxAnswerer answerer({{"確認", {}, press, true}});
    TForm1 form(state, files, files.StartFolder());
    ASSERT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(answerer.Seen()[0].text,
              "次の作業ﾌｫﾙﾀﾞを作成できませんでした：\nC:\\work\\Dest\n"
              "このﾌｫﾙﾀﾞのﾌｧｲﾙは読み書きできません。続行しますか？");
    HWND window = form.Handle();
    Pump();
    EXPECT_EQ(IsWindow(window) != FALSE, goesOn);
    if (goesOn) {
      EXPECT_TRUE(IsWindowEnabled(form.Control("SpButtonCipher")));
    }
  }
}

TEST(Win32WindowStart, ExitButtonClosesTheWindow) {
  SharedState state;
  ListedFiles files{{"a.txt"}, {}};
  TForm1 form(state, files, files.StartFolder());
  HWND window = form.Handle();
  HWND exit = form.Control("SpButtonExit");
  SendMessageW(exit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(exit, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  Pump();
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace

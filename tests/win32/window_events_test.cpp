// The window's events reach their handlers: clicks and key moves on the list
// toggle rows, the selection buttons mark and clear, a disabled button raises
// nothing, the password field keeps to its limit, and the exit button closes
// the window.

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "support/box_answerer.h"
#include "support/window_driver.h"
#include "win32/control_ids.h"
#include "win32/form1.h"
#include "win32/shown_text.h"

namespace {

// The window over a folder whose Txt holds three files, so that start-up
// lists them as rows 0 to 2 and asks nothing.
class WindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.txt", "b.c", "c.html"})
      WriteBytes(folder / ("Txt/" + std::string(name)), "x");
    BoxAnswerer none;
    form = std::make_unique<TForm1>(state, folder.Services());
    form->Show();
    ASSERT_TRUE(none.Seen().empty());
    ASSERT_EQ(state.FileCount, 3);
  }

  HWND Control(int id) const { return FindControl(form->Handle(), id); }

  // The marks of rows 0 to 2, one character each.
  std::string Marks() const {
    std::string marks;
    for (int row = 0; row < 3; ++row) marks += form->RowText(row).substr(0, 1);
    return marks;
  }

  StartFolder folder;
  SharedState state;
  std::unique_ptr<TForm1> form;
};

TEST_F(WindowEvents, EveryClickAndKeyMoveTogglesTheRowItMakesCurrent) {
  const HWND list = Control(ControlId::ListBox1);
  ClickRow(list, 1);
  EXPECT_EQ(Marks(), " * ");
  EXPECT_EQ(form->CurrentRow(), 1);
  ClickRow(list, 1);
  EXPECT_EQ(Marks(), "   ") << "a click on the current row counts";
  ClickRow(list, 1);
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Marks(), " **");
  EXPECT_EQ(form->CurrentRow(), 2);
  SendMessageW(list, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(Marks(), "  *");
  // A row below the files becomes current but is no file row.
  ClickRow(list, 5);
  EXPECT_EQ(Marks(), "  *");
  EXPECT_EQ(form->CurrentRow(), 5);
  EXPECT_EQ(form->RowText(5), "");
  SendMessageW(list, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(Marks(), "* *");
  EXPECT_EQ(form->RowText(0), "*a.txt") << "the file name is kept";
  // A key that moves nothing raises nothing.
  SendMessageW(list, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(Marks(), "* *");
}

TEST_F(WindowEvents, SelectionButtonsMarkAndClearEveryFileRow) {
  Click(Control(ControlId::SpButtonAllSelect));
  EXPECT_EQ(Marks(), "***");
  Click(Control(ControlId::SpButtonAllClear));
  EXPECT_EQ(Marks(), "   ");
  EXPECT_EQ(form->RowText(3), "");
}

// A disabled button raises no event: the restore button is disabled in the
// encryption mode, and a click on it asks nothing.
TEST_F(WindowEvents, ADisabledButtonRaisesNothing) {
  EXPECT_TRUE(IsWindowEnabled(Control(ControlId::SpButtonCipher)));
  const HWND restor = Control(ControlId::SpButtonRestor);
  ASSERT_FALSE(IsWindowEnabled(restor));
  BoxAnswerer none;
  Click(restor);
  EXPECT_TRUE(none.Seen().empty());
  // A press that is released off the button is no click either.
  const HWND select = Control(ControlId::SpButtonAllSelect);
  SendMessageW(select, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(select, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));
  SendMessageW(select, WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
  EXPECT_EQ(Marks(), "   ");
}

// The field takes at most 7 CP932 bytes, and only what CP932 can hold: a
// full-width character counts two.
TEST_F(WindowEvents, PasswordFieldKeepsToSevenCp932Bytes) {
  const HWND password = Control(ControlId::EditPassword);
  const struct {
    const wchar_t* typed;
    const char* kept;
    const char* bytes;  // what the logic is handed, in CP932
  } cases[] = {
      {L"abcdefgh", "abcdefg", "abcdefg"},
      {L"abcdeあx", "abcdeあ", "abcde\x82\xA0"},
      {L"abcdefあ", "abcdef", "abcdef"},
      {L"ab\u00E9cd", "abcd", "abcd"},                           // é: no CP932 character
      {L"a\U0001F600b", "ab", "ab"},                             // beyond the basic plane
      {L"ｱｲｳｴｵｶｷｸ", "ｱｲｳｴｵｶｷ", "\xB1\xB2\xB3\xB4\xB5\xB6\xB7"},  // one byte each
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    SetWindowTextW(password, L"");
    Type(password, c.typed);
    EXPECT_EQ(ControlText(password), c.kept);
    EXPECT_EQ(form->PasswordText(), c.bytes);
  }
  // A backspace makes room again.
  SetWindowTextW(password, L"");
  Type(password, L"abcdefg\bxy");
  EXPECT_EQ(ControlText(password), "abcdefx");
}

TEST_F(WindowEvents, APasteKeepsWhatFits) {
  const HWND password = Control(ControlId::EditPassword);
  const std::wstring pasted = L"abcdeあいう";
  ASSERT_TRUE(OpenClipboard(form->Handle()));
  EmptyClipboard();
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(wchar_t));
  wcscpy(static_cast<wchar_t*>(GlobalLock(memory)), pasted.c_str());
  GlobalUnlock(memory);
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, memory), nullptr);
  CloseClipboard();

  SendMessageW(password, WM_PASTE, 0, 0);
  EXPECT_EQ(ControlText(password), "abcdeあ");
}

TEST_F(WindowEvents, TheExitButtonClosesTheWindow) {
  const HWND window = form->Handle();
  Click(Control(ControlId::SpButtonExit));
  EXPECT_EQ(form->Handle(), nullptr);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowEvents, TheCloseBoxClosesTheWindow) {
  const HWND window = form->Handle();
  SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace

// The window as built, read back through the system: every control where
// the design puts it, with its kind, texts, colours and font; the window's
// size, caption, boxes and placement; the list's rows; the tooltips; the
// focus order; the pictures.

#include <gtest/gtest.h>
#include <windows.h>

// After <windows.h>, which it needs.
#include <commctrl.h>

#include <memory>
#include <optional>

#include "support/box_answerer.h"
#include "support/window_driver.h"
#include "win32/control_ids.h"
#include "win32/form1.h"
#include "win32/shown_text.h"
#include "win32/speed_button.h"

namespace {

// Design colours compared exactly with the COLORREF values the window sets on a DC or draws as
// pixels.
constexpr COLORREF Red = RGB(0xFF, 0x00, 0x00);
constexpr COLORREF Blue = RGB(0x00, 0x00, 0xFF);
constexpr COLORREF Maroon = RGB(0x80, 0x00, 0x00);
constexpr COLORREF Black = RGB(0x00, 0x00, 0x00);
constexpr COLORREF Yellow = RGB(0xFF, 0xFF, 0x00);
constexpr COLORREF Lime = RGB(0x00, 0xFF, 0x00);

// Narrows each UTF-16 unit to a char, which keeps ASCII class names such as "Static" or
// "tooltips_class32" intact for comparison.
std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  std::string text;
  for (const wchar_t* c = name; *c != 0; ++c) text += static_cast<char>(*c);
  return text;
}

// Position and size within the parent's client area.
RECT PlaceOf(HWND control) {
  RECT place;
  GetWindowRect(control, &place);
  // Passing 2 points maps both corners of the RECT from screen coordinates into the parent's
  // client coordinates.
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  // Right and bottom are reused as width and height: a control mapped to left 8, right 72 comes
  // back as width 64.
  return RECT{place.left, place.top, place.right - place.left, place.bottom - place.top};
}

LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  // A control without a font fails here and yields a zeroed LOGFONTW, so the later font checks
  // fail instead of reading garbage.
  EXPECT_NE(handle, nullptr);
  if (handle != nullptr) GetObjectW(handle, sizeof font, &font);
  return font;
}

// The text and background colours the window gives a label or a group box,
// asked as the control asks when it paints.
struct Painted {
  COLORREF text;
  COLORREF background;
};
Painted ColoursOf(HWND control) {
  const HDC dc = CreateCompatibleDC(nullptr);
  // The parent sets the text and background colours on the DC while handling the message, just as
  // it would before the control paints. The brush it returns is ignored; only the DC's colours are
  // read back.
  SendMessageW(GetParent(control), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(control));
  const Painted painted{GetTextColor(dc), GetBkColor(dc)};
  DeleteDC(dc);
  return painted;
}

// The pixels of a control as it draws itself.
class Picture {
 public:
  // The bitmap is made compatible with the screen, so GetPixel returns colours comparable to
  // COLORREF values. WM_PRINTCLIENT makes the control paint into the memory DC whether or not it
  // is visible on screen.
  explicit Picture(HWND control) {
    RECT area;
    GetClientRect(control, &area);
    width_ = area.right;
    height_ = area.bottom;
    const HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, width_, height_);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
  }
  // The old object is put back before the bitmap is deleted, because a bitmap still selected into
  // a DC cannot be deleted.
  ~Picture() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // Only exact matches count, so blended edge pixels are ignored and the tests ask only whether a
  // colour appears at all.
  int Count(COLORREF colour) const {
    int count = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) count += GetPixel(dc_, x, y) == colour ? 1 : 0;
    return count;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Over an empty folder the window keeps the look of its design: no rows, no
// folder text, both run buttons disabled. Start-up says there are no files.
class WindowLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    // Created before Show, so the watcher is already polling when start-up opens its box. The
    // single "OK" answers that box, and the count confirms that exactly one box appeared.
    BoxAnswerer noFiles({{"OK"}});
    form = std::make_unique<TForm1>(state, folder.Services());
    form->Show();
    ASSERT_EQ(noFiles.Seen().size(), 1u);
  }

  HWND Control(int id) const { return FindControl(form->Handle(), id); }

  StartFolder folder;
  SharedState state;
  std::unique_ptr<TForm1> form;
};

TEST_F(WindowLayout, EveryControlIsWhereTheDesignPutsIt) {
  // The order of these kinds must match the classes array below, which each kind indexes.
  enum Kind { Panel, Label, Button, Group, Edit, List };
  struct Case {
    const char* name;
    int id;
    Kind kind;
    // A control identifier, resolved through Control, so the expected parent handle is looked up
    // at run time.
    int parent;  // 0 for the window
    RECT place;  // left, top, width, height
    const char* text;
    // When no colour is given, the expected text colour is COLOR_WINDOWTEXT and the expected
    // background is COLOR_BTNFACE, both read from the system at check time.
    std::optional<COLORREF> colour = std::nullopt;  // the window-text colour when none
    std::optional<COLORREF> background = std::nullopt;
    bool bold = false;
    bool underlined = false;
  };
  using namespace ControlId;
  // clang-format off
  const Case cases[] = {
      {"PanelBar", PanelBar, Panel, 0, {0, 0, 472, 31}, ""},
      {"Panel1", Panel1, Panel, PanelBar, {0, 0, 219, 31}, ""},
      {"LabelMsg01", LabelMsg01, Label, Panel1, {8, 10, 64, 12}, "元ﾌｧｲﾙ選択"},
      {"SpButtonAllSelect", SpButtonAllSelect, Button, Panel1, {80, 3, 62, 25}, "全選択"},
      {"SpButtonAllClear", SpButtonAllClear, Button, Panel1, {148, 3, 62, 25}, "選択解除"},
      {"Panel2", Panel2, Panel, PanelBar, {220, 0, 90, 31}, ""},
      {"SpButtonCipher", SpButtonCipher, Button, Panel2, {15, 3, 60, 25}, "暗号化"},
      {"Panel3", Panel3, Panel, PanelBar, {311, 0, 90, 31}, ""},
      {"SpButtonRestor", SpButtonRestor, Button, Panel3, {15, 3, 60, 25}, "復元"},
      {"PanelExit", PanelExit, Panel, PanelBar, {400, 0, 70, 31}, ""},
      {"SpButtonExit", SpButtonExit, Button, PanelExit, {10, 3, 49, 25}, ""},
      {"LabelMsg02", LabelMsg02, Label, 0, {4, 40, 58, 12}, "Password", Red, std::nullopt, true},
      {"EditPassword", EditPassword, Edit, 0, {72, 36, 49, 20}, ""},
      {"LabelMsg07", LabelMsg07, Label, 0, {4, 60, 179, 12}, " < 半角（英・数・符号）で７桁入力 > ", std::nullopt, Yellow},
      {"LabelMsg08", LabelMsg08, Label, 0, {4, 73, 176, 12}, " < 大文字と小文字は区別される > ", std::nullopt, Lime},
      {"LabelMsg03", LabelMsg03, Label, 0, {296, 35, 65, 12}, "元ファイル名"},
      {"ListBox1", ListBox1, List, 0, {296, 50, 169, 245}, ""},
      {"LabelMsg04", LabelMsg04, Label, 0, {230, 322, 95, 12}, "元ﾌｧｲﾙのフォルダ"},
      {"Edit1", Edit1, Edit, 0, {230, 336, 235, 20}, ""},
      {"GroupBox1", GroupBox1, Group, 0, {4, 92, 285, 108}, " ファイルの準備 ", Maroon},
      {"LabelMsg21", LabelMsg21, Label, GroupBox1, {8, 16, 261, 12}, "事前に、変換したい元ファイルをフォルダに保存する", Black},
      {"LabelMsg22", LabelMsg22, Label, GroupBox1, {8, 32, 82, 12}, "暗号化する場合", Red},
      {"LabelMsg23", LabelMsg23, Label, GroupBox1, {96, 32, 175, 12}, "： ﾃｷｽﾄ・ﾌｧｲﾙを \\Txtﾌｫﾙﾀﾞに保存", Black},
      {"LabelMsg24", LabelMsg24, Label, GroupBox1, {8, 48, 82, 12}, "復　 元する場合", Blue},
      {"LabelMsg25", LabelMsg25, Label, GroupBox1, {96, 48, 176, 12}, "： 暗号化ﾌｧｲﾙを \\Cipﾌｫﾙﾀﾞに保存", Black},
      {"LabelMsg26", LabelMsg26, Label, GroupBox1, {8, 68, 196, 12}, "【参考】保存ﾌｧｲﾙ数は複数可（１～２０）", Maroon, std::nullopt, false, true},
      {"LabelMsg27", LabelMsg27, Label, GroupBox1, {8, 86, 202, 12}, "《注意》保存ﾌｫﾙﾀﾞ以外は空にすること！", Maroon, std::nullopt, false, true},
      {"GroupBox2", GroupBox2, Group, 0, {4, 208, 285, 89}, " 操作の手順 ", Blue},
      {"LabelMsg09", LabelMsg09, Label, GroupBox2, {8, 16, 141, 12}, "①Passwordをキー入力する", Black},
      {"LabelMsg10", LabelMsg10, Label, GroupBox2, {8, 34, 182, 12}, "②元ﾌｧｲﾙを選択する（* 選択ﾌｧｲﾙ）", Black},
      {"LabelMsg11", LabelMsg11, Label, GroupBox2, {12, 52, 260, 12}, "個々のﾌｧｲﾙを選択／解除する時はﾏｳｽでｸﾘｯｸする", Blue},
      {"LabelMsg12", LabelMsg12, Label, GroupBox2, {8, 68, 176, 12}, "③「暗号化」／｢復元｣をクリックする", Black},
      {"GroupBox3", GroupBox3, Group, 0, {4, 308, 210, 54}, " 作成ﾌｧｲﾙ／残るﾌｧｲﾙ "},
      {"LabelMsg30", LabelMsg30, Label, GroupBox3, {8, 16, 188, 12}, "◎変換ﾌｧｲﾙの作成先は \\Destﾌｫﾙﾀﾞ"},
      {"LabelMsg32", LabelMsg32, Label, GroupBox3, {8, 32, 174, 12}, "◆元ﾌｧｲﾙは保存したﾌｫﾙﾀﾞﾞに残る"},
  };
  // clang-format on
  const char* classes[] = {"TxtcipPanel", "Static", "TxtcipSpeedButton",
                           "Button",      "Edit",   "ListBox"};
  // ASSERT_NE returns from the test at the first missing control, so a final count of 35 proves
  // that every row of cases was checked.
  int found = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND control = Control(c.id);
    ASSERT_NE(control, nullptr);
    ++found;
    // Compared without regard to case, since the same class name can come back in a different
    // case.
    EXPECT_EQ(_stricmp(ClassOf(control).c_str(), classes[c.kind]), 0) << ClassOf(control);
    EXPECT_EQ(GetParent(control), c.parent == 0 ? form->Handle() : Control(c.parent));
    const RECT place = PlaceOf(control);
    EXPECT_EQ(place.left, c.place.left);
    EXPECT_EQ(place.top, c.place.top);
    EXPECT_EQ(place.right, c.place.right) << "width";
    EXPECT_EQ(place.bottom, c.place.bottom) << "height";
    EXPECT_EQ(ControlText(control), c.text);

    // A panel shows no text of its own.
    if (c.kind != Panel) {
      const LOGFONTW font = FontOf(control);
      EXPECT_STREQ(font.lfFaceName, L"ＭＳ Ｐゴシック");
      // A negative height asks for a character height of 12 pixels, excluding internal leading.
      EXPECT_EQ(font.lfHeight, -12);
      EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
      // Weights from FW_BOLD upward count as bold, so a heavier face still matches a bold case.
      EXPECT_EQ(font.lfWeight >= FW_BOLD, c.bold);
      EXPECT_EQ(font.lfUnderline != 0, c.underlined);
    }

    if (c.kind == Label || c.kind == Group) {
      const Painted painted = ColoursOf(control);
      // Labels and group boxes are the only kinds whose colours come from the parent's
      // WM_CTLCOLORSTATIC handling.
      EXPECT_EQ(painted.text, c.colour.value_or(GetSysColor(COLOR_WINDOWTEXT)));
      EXPECT_EQ(painted.background, c.background.value_or(GetSysColor(COLOR_BTNFACE)));
    }
  }
  EXPECT_EQ(found, 35);
}

TEST_F(WindowLayout, TheWindowIsFixedAndPlacedAtTheTop) {
  const HWND window = form->Handle();
  RECT client;
  GetClientRect(window, &client);
  // The client width equals PanelBar's 472, so the bar spans the whole window.
  EXPECT_EQ(client.right, 472);
  EXPECT_EQ(client.bottom, 368);
  EXPECT_EQ(ControlText(window), " ファイルの暗号化／復元　Ver 1.40");
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME) << "a single fixed border";
  EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);

  RECT outer;
  GetWindowRect(window, &outer);
  // Centred horizontally using integer division: on a 1920-pixel screen a 478-pixel window starts
  // at 721.
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, 50);
}

TEST_F(WindowLayout, TheListHasTwentyEmptyRowsOfTwelvePixels) {
  const HWND list = Control(ControlId::ListBox1);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 20);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 12);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR) << "no row is current at start";
  // Neither multiple nor extended selection, so at most one row is current at a time.
  EXPECT_FALSE(GetWindowLongPtrW(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
  for (int row = 0; row < 20; ++row) EXPECT_EQ(form->RowText(row), "");
}

TEST_F(WindowLayout, PasswordShowsStarsAndRunButtonsStartDisabled) {
  EXPECT_EQ(SendMessageW(Control(ControlId::EditPassword), EM_GETPASSWORDCHAR, 0, 0), L'*');
  EXPECT_FALSE(IsWindowEnabled(Control(ControlId::SpButtonCipher)));
  EXPECT_FALSE(IsWindowEnabled(Control(ControlId::SpButtonRestor)));
  EXPECT_TRUE(IsWindowEnabled(Control(ControlId::EditPassword)));
  EXPECT_TRUE(IsWindowEnabled(Control(ControlId::LabelMsg02)));
}

// The restore button carries its hint but shows no tooltip; the select-all,
// clear-all and exit buttons show theirs.
TEST_F(WindowLayout, TooltipsShowTheHintsThatAreShown) {
  const HWND window = form->Handle();
  HWND tooltip = nullptr;
  // Walks the top-level windows in z-order. If several tooltips are owned by the window, the last
  // one met is kept.
  for (HWND popup = GetWindow(GetDesktopWindow(), GW_CHILD); popup != nullptr;
       popup = GetWindow(popup, GW_HWNDNEXT)) {
    if (GetWindow(popup, GW_OWNER) == window && ClassOf(popup) == "tooltips_class32")
      tooltip = popup;
  }
  ASSERT_NE(tooltip, nullptr);
  const struct {
    int id;
    const char* hint;
    bool shown;
  } cases[] = {
      {ControlId::SpButtonAllSelect, "すべての元ファイルを選択する", true},
      {ControlId::SpButtonAllClear, "すべての選択をクリアする", true},
      {ControlId::SpButtonExit, "終了", true},
      {ControlId::SpButtonRestor, "暗号化ファイルを復元する", false},
      {ControlId::SpButtonCipher, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hint);
    const HWND button = Control(c.id);
    // The hint is stored on the button even when no tooltip shows it, as for the restore and
    // cipher buttons.
    EXPECT_EQ(SpeedButtonHint(button), ShownText(c.hint));
    wchar_t text[128] = {};
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    tool.lpszText = text;
    // The tool is looked up by hwnd and uId. A nonzero result means it is registered, and its text
    // is copied into the 128-unit buffer.
    const bool registered =
        SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
    EXPECT_EQ(registered, c.shown);
    if (registered) {
      EXPECT_STREQ(text, ShownText(c.hint).c_str());
    }
  }
}

TEST_F(WindowLayout, FocusStartsInThePasswordAndGoesToTheFolderThenTheList) {
  const HWND window = form->Handle();
  const HWND password = Control(ControlId::EditPassword);
  const HWND folderField = Control(ControlId::Edit1);
  const HWND list = Control(ControlId::ListBox1);
  EXPECT_EQ(GetFocus(), password);
  EXPECT_EQ(GetNextDlgTabItem(window, password, FALSE), folderField);
  EXPECT_EQ(GetNextDlgTabItem(window, folderField, FALSE), list);
  // The tab order wraps from the list back to the password field, closing the cycle of the three
  // tab stops.
  EXPECT_EQ(GetNextDlgTabItem(window, list, FALSE), password);
}

// Captions in their colours, and the exit button's picture: its normal look
// while it is enabled. The run buttons are disabled until a scan finds files.
TEST_F(WindowLayout, SpeedButtonsDrawTheirCaptionsAndPicture) {
  const HWND cipher = Control(ControlId::SpButtonCipher);
  // Each Picture renders anew, so every count reflects the enabled state set just before it.
  EXPECT_EQ(Picture(cipher).Count(Red), 0) << "a disabled caption is grey";
  EnableWindow(cipher, TRUE);
  EXPECT_GT(Picture(cipher).Count(Red), 0);
  const HWND restor = Control(ControlId::SpButtonRestor);
  EnableWindow(restor, TRUE);
  EXPECT_GT(Picture(restor).Count(Blue), 0);
  EXPECT_EQ(Picture(restor).Count(Red), 0);

  const HWND exit = Control(ControlId::SpButtonExit);
  // The exit picture's green ground counts only while the button is enabled; disabling it must
  // remove every pixel of that colour.
  EXPECT_GT(Picture(exit).Count(RGB(0x00, 0x80, 0x00)), 0) << "the green ground of the exit sign";
  EnableWindow(exit, FALSE);
  EXPECT_EQ(Picture(exit).Count(RGB(0x00, 0x80, 0x00)), 0) << "the disabled look is grey";
}

}  // namespace

// Both runs started from the window, with every box it opens answered as a
// user would: the password check, the confirmation by its "y" key or by its
// cancel button, the completion, and the error box of a bad date line; and
// the message of a start over an empty folder.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "cipher/cipher_file.h"
#include "support/box_answerer.h"
#include "support/window_driver.h"
#include "win32/control_ids.h"
#include "win32/form1.h"

namespace {

const std::string Title = "暗号化/復元";

struct ExpectedBox {
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;
  BoxIcon icon;
};

void ExpectBoxes(const std::vector<SeenBox>& seen, const std::vector<ExpectedBox>& expected) {
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(seen[i].caption, expected[i].caption);
    EXPECT_EQ(seen[i].text, expected[i].text);
    EXPECT_EQ(seen[i].buttons, expected[i].buttons);
    EXPECT_EQ(seen[i].icon, expected[i].icon);
  }
}

const ExpectedBox Confirmation{
    "確認", "これでよろしいか？", {"はい(&Y)", "ｷｬﾝｾﾙ"}, BoxIcon::Question};

std::string Scrambled(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(Scramble(static_cast<unsigned char>(c)));
  return out;
}

class WindowRuns : public ::testing::Test {
 protected:
  // Starts the window over the folder as it is, answering the boxes of
  // start-up.
  void Start(std::vector<BoxAnswer> answers = {}) {
    BoxAnswerer startUp(std::move(answers));
    form = std::make_unique<TForm1>(state, folder.Services());
    form->Show();
    startUpBoxes = startUp.Seen();
  }

  HWND Control(int id) const { return FindControl(form->Handle(), id); }

  StartFolder folder;
  SharedState state;
  std::unique_ptr<TForm1> form;
  std::vector<SeenBox> startUpBoxes;
};

TEST_F(WindowRuns, AnEmptyFolderSaysWhereFilesGo) {
  Start({{"OK"}});
  ExpectBoxes(startUpBoxes,
              {{Title,
                "先にﾃｷｽﾄ･ﾌｧｲﾙをTxtﾌｫﾙﾀﾞに、または、暗号化ﾌｧｲﾙをCipﾌｫﾙﾀﾞにコピーして下さい！",
                {"OK"},
                BoxIcon::None}});
  EXPECT_FALSE(IsWindowEnabled(Control(ControlId::SpButtonCipher)));
  EXPECT_FALSE(IsWindowEnabled(Control(ControlId::SpButtonRestor)));
}

TEST_F(WindowRuns, EncryptionAsksFirstAndTellsItsEnd) {
  WriteBytes(folder / "Txt/memo.txt", "ab\r\nc");
  Start();
  ASSERT_TRUE(startUpBoxes.empty());
  const HWND cipher = Control(ControlId::SpButtonCipher);

  {
    BoxAnswerer boxes({{"OK"}});
    Click(cipher);
    ExpectBoxes(boxes.Seen(),
                {{Title, "Ｐａｓｓｗｏｒｄを入力して下さい！", {"OK"}, BoxIcon::None}});
  }
  Type(Control(ControlId::EditPassword), L"Secret7");
  {
    BoxAnswerer boxes({{"OK"}});
    Click(cipher);
    ExpectBoxes(boxes.Seen(), {{Title, "元ファイルを選択して下さい！", {"OK"}, BoxIcon::None}});
  }
  ClickRow(Control(ControlId::ListBox1), 0);
  {
    BoxAnswerer boxes({{"", L'y'}, {"OK"}});
    Click(cipher);
    ExpectBoxes(boxes.Seen(),
                {Confirmation, {Title, "暗号化処理が完了しました！", {"OK"}, BoxIcon::None}});
  }
  EXPECT_EQ(ListNames(folder / "Dest"), "memo.CIP");
  const std::string written = ReadBytes(folder / "Dest/memo.CIP");
  EXPECT_EQ(written.substr(0, 14), Scrambled("Secret7 .txt") + "\r\n");
  EXPECT_EQ(written.substr(written.size() - 5), Scrambled("ab") + "\r\n" + Scrambled("c"));
}

TEST_F(WindowRuns, CancellingTheConfirmationWritesNothing) {
  WriteBytes(folder / "Txt/memo.txt", "text");
  Start();
  Type(Control(ControlId::EditPassword), L"Secret7");
  Click(Control(ControlId::SpButtonAllSelect));
  BoxAnswerer boxes({{"ｷｬﾝｾﾙ"}});
  Click(Control(ControlId::SpButtonCipher));
  ExpectBoxes(boxes.Seen(), {Confirmation});
  EXPECT_EQ(ListNames(folder / "Dest"), "");
}

TEST_F(WindowRuns, ABadDateLineShowsTheErrorBox) {
  WriteBytes(folder / "Cip/memo.CIP",
             Scrambled("Secret7 .txt") + "\r\n20x\r\n" + Scrambled("body"));
  Start();
  ASSERT_TRUE(IsWindowEnabled(Control(ControlId::SpButtonRestor)));
  Type(Control(ControlId::EditPassword), L"Secret7");
  ClickRow(Control(ControlId::ListBox1), 0);
  BoxAnswerer boxes({{"", L'y'}, {"OK"}});
  Click(Control(ControlId::SpButtonRestor));
  ExpectBoxes(boxes.Seen(),
              {Confirmation, {Title, "'20x' は整数ではありません.", {"OK"}, BoxIcon::Error}});
  EXPECT_EQ(ReadBytes(folder / "Dest/memo.txt"), "body");
}

}  // namespace

// Both runs started from the Win32 window over real folders, with every box
// answered as a user would: the password check, the confirmation, the
// completion, and the error box of a bad date line.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host_file_services.h"
#include "run/cipher_copy.h"
#include "support/box_answerer.h"
#include "support/temp_folder.h"
#include "win32/form1.h"
#include "win32/wide_text.h"

namespace {

const std::string AppTitle = "暗号化/復元";

std::string Scrambled(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(Scramble(static_cast<unsigned char>(c)));
  return out;
}

// The host's file services, started in a folder of the test's own.
class FilesIn : public HostFileServices {
 public:
  explicit FilesIn(std::string folder) : folder_(std::move(folder)) {}
  // The folder the program is started in.
  std::optional<std::string> StartFolder() const { return folder_; }

 private:
  std::string folder_;
};

class Win32WindowRuns : public ::testing::Test {
 protected:
  TempFolder folder;
  FilesIn files{folder.Path()};
  SharedState state;
  std::unique_ptr<TForm1> form;

  void Start() {
    form = std::make_unique<TForm1>(state, files, files.StartFolder());
    ShowWindow(form->Handle(), SW_SHOW);
  }

  void Click(const char* button) {
    HWND control = form->Control(button);
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }

  void Type(const wchar_t* text) {
    for (const wchar_t* c = text; *c != 0; ++c)
      SendMessageW(form->Control("EditPassword"), WM_CHAR, *c, 0);
  }

  // Clicks `button` with the boxes it opens answered in turn by the buttons
  // named; returns the texts of the boxes seen.
  std::vector<std::string> ClickAnswering(const char* button, std::vector<std::string> answers) {
    std::vector<ExpectedBox> expected;
    for (std::string& answer : answers) expected.push_back({"", {}, std::move(answer)});
    BoxAnswerer answerer(expected);
    Click(button);
    EXPECT_TRUE(answerer.AllAnswered());
    std::vector<std::string> texts;
    for (const SeenBox& box : answerer.Seen()) texts.push_back(box.caption + "|" + box.text);
    return texts;
  }
};

TEST_F(Win32WindowRuns, EncryptionChecksAsksAndTellsItsEnd) {
  WriteBytes(folder / "Txt/memo.txt", "ab\r\nc");
  Start();
  EXPECT_EQ(ClickAnswering("SpButtonCipher", {"OK"}),
            std::vector<std::string>{AppTitle + "|Ｐａｓｓｗｏｒｄを入力して下さい！"});
  Type(L"Secret7");
  EXPECT_EQ(ClickAnswering("SpButtonCipher", {"OK"}),
            std::vector<std::string>{AppTitle + "|元ファイルを選択して下さい！"});
  Click("SpButtonAllSelect");
  EXPECT_EQ(ClickAnswering("SpButtonCipher", {"はい(&Y)", "OK"}),
            (std::vector<std::string>{"確認|これでよろしいか？",
                                      AppTitle + "|暗号化処理が完了しました！"}));
  EXPECT_EQ(ListNames(folder / "Dest"), "memo.CIP");
  EXPECT_EQ(ReadBytes(folder / "Dest/memo.CIP").substr(0, 14), Scrambled("Secret7 .txt") + "\r\n");
}

TEST_F(Win32WindowRuns, ABadDateLineShowsTheErrorBoxAfterRestoring) {
  WriteBytes(folder / "Cip/memo.CIP",
             Scrambled("Secret7 .txt") + "\r\n20x\r\n" + Scrambled("body"));
  Start();
  Type(L"Secret7");
  Click("SpButtonAllSelect");
  EXPECT_EQ(ClickAnswering("SpButtonRestor", {"はい(&Y)", "OK"}),
            (std::vector<std::string>{"確認|これでよろしいか？",
                                      AppTitle + "|'20x' は整数ではありません."}));
  EXPECT_EQ(ReadBytes(folder / "Dest/memo.txt"), "body");
}

// After a wrong password the focus goes to the password field, to mend it,
// from the list where Enter started the run.
TEST_F(Win32WindowRuns, AWrongPasswordGivesThePasswordFieldTheFocus) {
  WriteBytes(folder / "Cip/memo.CIP", Scrambled("Other77 .txt") + "\r\n0\r\n" + Scrambled("x"));
  Start();
  SetForegroundWindow(form->Handle());
  Type(L"Secret7");
  Click("SpButtonAllSelect");
  HWND list = form->Control("ListBox1");
  SetFocus(list);
  ASSERT_EQ(GetFocus(), list);
  BoxAnswerer answerer({{"", {}, "はい(&Y)"}, {"", {}, "OK"}});
  SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(answerer.AllAnswered());
  ASSERT_EQ(answerer.Seen().size(), 2u);
  EXPECT_EQ(answerer.Seen()[1].text, "正しいPasswordを入力して下さい！");
  EXPECT_EQ(GetFocus(), form->Control("EditPassword"));
  EXPECT_EQ(ListNames(folder / "Dest"), "");
}

// Started in the Windows folder, the window says where it was started,
// makes no folder there and closes itself.
TEST(Win32WindowStart, InTheWindowsFolderItSaysSoAndCloses) {
  wchar_t system[MAX_PATH + 1];
  const UINT size = GetSystemWindowsDirectoryW(system, MAX_PATH + 1);
  ASSERT_GT(size, 0u);
  const std::string system32 = Utf8FromWide(std::wstring_view(system, size)) + "\\system32";
  FilesIn files(system32);
  SharedState state;
  BoxAnswerer answerer({{"", {}, "OK"}});
  TForm1 form(state, files, files.StartFolder());
  ASSERT_TRUE(answerer.AllAnswered());
  ASSERT_EQ(answerer.Seen().size(), 1u);
  EXPECT_EQ(answerer.Seen()[0].caption, AppTitle);
  EXPECT_NE(answerer.Seen()[0].text.find(system32), std::string::npos) << answerer.Seen()[0].text;

  const HWND handle = form.Handle();
  ShowWindow(handle, SW_SHOW);
  MSG message;
  for (int tries = 0; tries < 500 && IsWindow(handle); ++tries) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    if (IsWindow(handle)) Sleep(10);
  }
  EXPECT_FALSE(IsWindow(handle)) << "the window closes itself";
  for (const char* folder : {"\\Txt", "\\Cip", "\\Dest"})
    EXPECT_EQ(GetFileAttributesW(WideFromUtf8(system32 + folder).c_str()), INVALID_FILE_ATTRIBUTES)
        << folder;
}

}  // namespace

// The checks that open both runs, through the fake window: which one message
// ends the run, and which marks it finds.

#include "app/run_preconditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_window.h"

namespace {

using Kind = FakeWindow::BoxKind;

const std::string Ask = "これでよろしいか？";
const std::string Empty = "Ｐａｓｓｗｏｒｄを入力して下さい！";
const std::string Short = "Ｐａｓｓｗｏｒｄは７桁入力して下さい！";
const std::string NoMark = "元ファイルを選択して下さい！";
// Three double-byte characters and one letter: 7 bytes in 4 characters.
const std::string Cp932Seven =
    "\x83\x70\x83\x58\x83\x8f"
    "a";

// Every case ends with exactly one box: a message that ends the run, or the
// confirmation answered as given, which tells a listener the run and how
// many files are marked.
TEST(RunPreconditions, ChecksInOrder) {
  struct Case {
    const char* title;
    std::string password;  // CP932 bytes
    int fileCount;
    std::vector<int> markedRows;
    ConfirmAnswer answer;
    Kind kind;
    std::string text;
    std::string description;
    bool goesOn;
    int firstMarked;  // 5 before the run
    bool anyMarked;   // true before the run
  };
  using enum ConfirmAnswer;
  // clang-format off
  const Case cases[] = {
      {"empty password, even with no mark",     "",         3,  {},     Yes,    Kind::Message, Empty,  "",               false, 5, true},
      {"6 bytes",                               "abcdef",   3,  {0},    Yes,    Kind::Message, Short,  "",               false, 5, true},
      {"7 bytes and no mark keeps FirstMarked", "abcdefg",  3,  {},     Yes,    Kind::Message, NoMark, "",               false, 5, false},
      {"a mark below the file rows is no mark", "abcdefg",  4,  {5},    Yes,    Kind::Message, NoMark, "",               false, 5, false},
      {"Cancel ends the run without a message", "abcdefg",  3,  {1},    Cancel, Kind::Confirm, Ask,    "復元：1 ﾌｧｲﾙ", false, 1, true},
      {"rows 3 and 7 marked",                   "abcdefg",  10, {3, 7}, Yes,    Kind::Confirm, Ask,    "復元：2 ﾌｧｲﾙ", true,  3, true},
      {"length counted in CP932 bytes",         Cp932Seven, 1,  {0},    Yes,    Kind::Confirm, Ask,    "復元：1 ﾌｧｲﾙ", true,  0, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    SharedState state;
    state.FileCount = c.fileCount;
    state.FirstMarked = 5;
    state.AnyMarked = true;
    FakeWindow window;
    window.password = c.password;
    for (int row = 0; row < c.fileCount; ++row)
      window.rows[static_cast<std::size_t>(row)] = " file" + std::to_string(row) + ".txt";
    for (int row : c.markedRows) {
      std::string& text = window.rows[static_cast<std::size_t>(row)];
      text = text.empty() ? "*stray" : "*" + text.substr(1);
    }
    window.answers.push_back(c.answer);
    const auto rowsBefore = window.rows;

    EXPECT_EQ(RunPreconditions(state, window, RunKind::Restoration), c.goesOn);

    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].kind, c.kind);
    EXPECT_EQ(window.boxes[0].text, c.text);
    EXPECT_EQ(window.boxes[0].description, c.description);
    EXPECT_EQ(state.FirstMarked, c.firstMarked);
    EXPECT_EQ(state.AnyMarked, c.anyMarked);
    EXPECT_EQ(window.rows, rowsBefore);
  }
}

}  // namespace

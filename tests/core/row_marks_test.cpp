#include "app/row_marks.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/fake_window.h"

namespace {

// Names that a careless mark would damage: a leading space, a "*" inside,
// a "*" right after the mark, and a multibyte first character.
const std::vector<std::string> Names = {" lead.txt", "a*b.txt", "*star.c", "メモ.txt"};

struct MarksFixture {
  FakeWindow window;
  SharedState state;

  MarksFixture() {
    for (std::size_t i = 0; i < Names.size(); ++i) window.rows[i] = " " + Names[i];
    state.FileCount = static_cast<int>(Names.size());
  }
  // The rows expected when the file rows carry `marks`, one character each.
  std::array<std::string, FileLimit> RowsWith(const std::string& marks) const {
    std::array<std::string, FileLimit> rows;
    for (std::size_t i = 0; i < Names.size(); ++i) rows[i] = marks[i] + Names[i];
    return rows;
  }
};

TEST(RowMarks, TheMarkByteAloneDecides) {
  EXPECT_TRUE(IsMarked("*memo.txt"));
  EXPECT_TRUE(IsMarked("*"));
  EXPECT_FALSE(IsMarked(" memo.txt"));
  EXPECT_FALSE(IsMarked(" a*b.txt"));
  EXPECT_FALSE(IsMarked(" *star.c"));
  EXPECT_FALSE(IsMarked(""));
  EXPECT_EQ(WithMark(" a*b.txt", MarkOn), "*a*b.txt");
  EXPECT_EQ(WithMark("**star.c", MarkOff), " *star.c");
}

// A row reads as its whole file name, a "*" in the name included, then
// whether it is marked; an empty row reads as nothing.
TEST(RowMarks, ARowReadsAsItsNameAndItsMark) {
  const struct {
    const char* row;
    const char* reading;
  } cases[] = {
      {" memo.txt", "memo.txt 未選択"},
      {"*memo.txt", "memo.txt 選択"},
      {" *star.c", "*star.c 未選択"},
      {"**star.c", "*star.c 選択"},
      {"*  lead.txt", "  lead.txt 選択"},
      {"*メモ.txt", "メモ.txt 選択"},
      {"", ""},
      {" ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RowReading(c.row), c.reading) << c.row;
}

TEST(RowMarks, SelectAllThenClearAllKeepsTheNames) {
  MarksFixture marks;

  SelectAllRows(marks.state, marks.window);
  EXPECT_EQ(marks.window.rows, marks.RowsWith("****"));
  SelectAllRows(marks.state, marks.window);
  EXPECT_EQ(marks.window.rows, marks.RowsWith("****"));

  ClearAllRows(marks.state, marks.window);
  EXPECT_EQ(marks.window.rows, marks.RowsWith("    "));
  ClearAllRows(marks.state, marks.window);
  EXPECT_EQ(marks.window.rows, marks.RowsWith("    "));
}

struct ClickCase {
  std::vector<int> clicks;  // the current row at each click
  const char* marks;        // the file rows' marks afterwards
};

const ClickCase ClickCases[] = {
    {{0}, "*   "},
    {{0, 0}, "    "},
    // "a*b.txt" counts as unmarked until it is clicked.
    {{1}, " *  "},
    {{1, 1}, "    "},
    {{2, 2, 2}, "  * "},
    {{3, 0, 3}, "*   "},
    {{-1}, "    "},
    {{4}, "    "},  // the first empty row below the files
    {{19}, "    "},
};

TEST(RowMarks, AClickTogglesTheCurrentFileRow) {
  for (const ClickCase& click : ClickCases) {
    MarksFixture marks;
    std::string trace;
    for (int row : click.clicks) trace += std::to_string(row) + " ";
    SCOPED_TRACE("clicks " + trace);

    for (int row : click.clicks) {
      marks.window.currentRow = row;
      ToggleCurrentRow(marks.state, marks.window);
    }
    EXPECT_EQ(marks.window.rows, marks.RowsWith(click.marks));
  }
}

TEST(RowMarks, NothingChangesWithoutFiles) {
  FakeWindow window;
  SharedState state;
  state.FileCount = 0;
  const auto before = window.rows;

  SelectAllRows(state, window);
  ClearAllRows(state, window);
  window.currentRow = 0;
  ToggleCurrentRow(state, window);

  EXPECT_EQ(window.rows, before);
}

}  // namespace

/*
 * Tests the list's key handling in three parts: DecideListKey turns a key and its modifiers into
 * one action, RowAfterKey keeps a move inside the rows that hold files, and StartRow picks the row
 * the list begins at. Each test is a table of cases run in a loop. For the row functions, only
 * FileCount is set on a fresh SharedState, so the number of files is the only state they are
 * given. The tables expect Page Up and Page Down to act as Home and End, and Alt to pass every key
 * on.
 */
#include "app/list_keys.h"

#include <gtest/gtest.h>

namespace {

// Modifier sets built with designated initializers; fields left out stay false, so None has every
// modifier off and each other set turns on only what it names.
constexpr KeyModifiers None{};
constexpr KeyModifiers Ctrl{.control = true};
constexpr KeyModifiers Shift{.shift = true};
constexpr KeyModifiers CtrlShift{.control = true, .shift = true};
constexpr KeyModifiers Alt{.alt = true};
constexpr KeyModifiers CtrlAlt{.control = true, .alt = true};

// Expected decisions for the actions that move no row; only Move carries a RowKey.
constexpr ListKeyDecision PassOn{ListKeyAction::PassOn};
constexpr ListKeyDecision Toggle{ListKeyAction::ToggleCurrentRow};
constexpr ListKeyDecision SelectAll{ListKeyAction::SelectAll};
constexpr ListKeyDecision ClearAll{ListKeyAction::ClearAll};
constexpr ListKeyDecision StartRun{ListKeyAction::StartEnabledRun};
constexpr ListKeyDecision Move(RowKey key) { return {ListKeyAction::MoveCurrentRow, key}; }

// Each key with the modifiers that change what it does, and some that must
// not: Alt always leaves the key to the toolkit.
TEST(ListKeys, EachKeyDoesOneThing) {
  // The name goes into the failure message, so a failing expectation tells which key combination
  // went wrong.
  const struct {
    const char* name;
    ListKey key;
    KeyModifiers modifiers;
    ListKeyDecision decision;
  } cases[] = {
      {"Space", ListKey::Space, None, Toggle},
      {"Ctrl+Space", ListKey::Space, Ctrl, PassOn},
      {"Shift+Space", ListKey::Space, Shift, PassOn},
      {"Alt+Space", ListKey::Space, Alt, PassOn},
      {"A", ListKey::A, None, PassOn},
      {"Shift+A", ListKey::A, Shift, PassOn},
      {"Ctrl+A", ListKey::A, Ctrl, SelectAll},
      {"Ctrl+Shift+A", ListKey::A, CtrlShift, ClearAll},
      {"Ctrl+Alt+A", ListKey::A, CtrlAlt, PassOn},
      {"Enter", ListKey::Enter, None, StartRun},
      {"Ctrl+Enter", ListKey::Enter, Ctrl, PassOn},
      {"Shift+Enter", ListKey::Enter, Shift, PassOn},
      {"Alt+Enter", ListKey::Enter, Alt, PassOn},
      {"Up", ListKey::Up, None, Move(RowKey::Up)},
      {"Down", ListKey::Down, None, Move(RowKey::Down)},
      {"Home", ListKey::Home, None, Move(RowKey::Home)},
      {"End", ListKey::End, None, Move(RowKey::End)},
      {"Page Up goes as far as Home", ListKey::PageUp, None, Move(RowKey::Home)},
      {"Page Down goes as far as End", ListKey::PageDown, None, Move(RowKey::End)},
      {"Shift+Down only moves", ListKey::Down, Shift, Move(RowKey::Down)},
      {"Ctrl+Up only moves", ListKey::Up, Ctrl, Move(RowKey::Up)},
      {"Alt+Down", ListKey::Down, Alt, PassOn},
      {"Alt+Home", ListKey::Home, Alt, PassOn},
      {"another key", ListKey::Other, None, PassOn},
      {"another key with Ctrl", ListKey::Other, Ctrl, PassOn},
  };
  for (const auto& c : cases) {
    const ListKeyDecision decision = DecideListKey(c.key, c.modifiers);
    EXPECT_EQ(decision.action, c.decision.action) << c.name;
    // The move field is compared only when the action is a move; for any other action its value is
    // not part of the expectation.
    if (c.decision.action == ListKeyAction::MoveCurrentRow) {
      EXPECT_EQ(decision.move, c.decision.move) << c.name;
    }
  }
}

// The moving keys stay among the files, from wherever the current row is.
TEST(ListKeys, MovesStayAmongTheFiles) {
  // A current row of -1, or one past the last file, still lands inside the list: from -1 either
  // direction gives row 0, and from row 7 of 3 files either gives row 2. With no files every key
  // leaves -1, and at either end a move stays put, as 19 of 20 going down shows.
  const struct {
    int files;
    int current;
    RowKey key;
    int after;
  } cases[] = {
      {3, 0, RowKey::Down, 1},  {3, 1, RowKey::Up, 0},      {3, 0, RowKey::Up, 0},
      {3, 2, RowKey::Down, 2},  {3, 1, RowKey::Home, 0},    {3, 0, RowKey::End, 2},
      {3, -1, RowKey::Down, 0}, {3, -1, RowKey::Up, 0},     {3, 7, RowKey::Up, 2},
      {3, 7, RowKey::Down, 2},  {0, -1, RowKey::Down, -1},  {0, -1, RowKey::End, -1},
      {1, 0, RowKey::End, 0},   {20, 18, RowKey::Down, 19}, {20, 19, RowKey::Down, 19},
  };
  for (const auto& c : cases) {
    // A fresh state for each case, so that nothing set in an earlier case carries over.
    SharedState state;
    state.FileCount = c.files;
    EXPECT_EQ(RowAfterKey(state, c.current, c.key), c.after)
        << c.files << " files, from row " << c.current;
  }
}

// The list starts at its first file, unless a row is current or no file is
// listed.
TEST(ListKeys, TheListStartsAtItsFirstFile) {
  // With files and no current row (-1) the list starts at row 0, a current row is kept, and with
  // no files the start is -1.
  const struct {
    int files;
    int current;
    int start;
  } cases[] = {{3, -1, 0}, {3, 2, 2}, {0, -1, -1}, {1, 0, 0}};
  for (const auto& c : cases) {
    SharedState state;
    state.FileCount = c.files;
    EXPECT_EQ(StartRow(state, c.current), c.start) << c.files << " files, row " << c.current;
  }
}

}  // namespace

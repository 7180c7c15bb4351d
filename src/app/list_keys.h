#pragma once

// What each key does in the file list, for both windows: the keys that move
// the current row, and the keys that stand for the mouse (Space for a click
// on the current row, Ctrl+A and Ctrl+Shift+A for the select-all and
// clear-all buttons, Enter for the run button that is enabled). A window
// names its toolkit's key as a ListKey and does what the decision says; it
// decides nothing of its own.

#include "app/shared_state.h"

// The keys the list knows; every other key is Other.
enum class ListKey { Up, Down, Home, End, PageUp, PageDown, Space, A, Enter, Other };

// The modifier keys held with a key.
struct KeyModifiers {
  bool control = false;
  bool shift = false;
  bool alt = false;
};

// The keys that move the list's current row.
enum class RowKey { Up, Down, Home, End };

enum class ListKeyAction {
  // Not a key of ours: the toolkit's own list handles it.
  PassOn,
  ToggleCurrentRow,
  SelectAll,
  ClearAll,
  StartEnabledRun,
  // Moves the current row and marks nothing, so that a user who listens
  // down the list, with a screen reader or without, changes no mark.
  MoveCurrentRow,
};

struct ListKeyDecision {
  ListKeyAction action = ListKeyAction::PassOn;
  // Where the current row goes, for MoveCurrentRow.
  RowKey move = RowKey::Up;
  friend constexpr bool operator==(ListKeyDecision, ListKeyDecision) = default;
};

ListKeyDecision DecideListKey(ListKey key, KeyModifiers modifiers);

// The row that is current once the list has the focus: the current row, or
// the first file when there is none; none (-1) while no file is listed.
int StartRow(const SharedState& state, int current);
// The row `key` moves the current row to from `current`. The keys move among
// the files only, never onto the empty rows below them; without files they
// move nothing.
int RowAfterKey(const SharedState& state, int current, RowKey key);

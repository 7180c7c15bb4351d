#include "app/list_keys.h"

#include <algorithm>

ListKeyDecision DecideListKey(ListKey key, KeyModifiers modifiers) {
  // Alt belongs to the menus and the window's own keys (Alt+F4).
  if (modifiers.alt) return {};
  const bool plain = !modifiers.control && !modifiers.shift;
  switch (key) {
    case ListKey::Space:
      if (plain) return {ListKeyAction::ToggleCurrentRow};
      return {};
    case ListKey::A:
      if (!modifiers.control) return {};
      return {modifiers.shift ? ListKeyAction::ClearAll : ListKeyAction::SelectAll};
    case ListKey::Enter:
      if (plain) return {ListKeyAction::StartEnabledRun};
      return {};
    // The list shows all its rows at once, so a page up or down goes as far
    // as Home or End. Held Ctrl or Shift change nothing: the list has a
    // single selection to extend.
    case ListKey::Up:
      return {ListKeyAction::MoveCurrentRow, RowKey::Up};
    case ListKey::Down:
      return {ListKeyAction::MoveCurrentRow, RowKey::Down};
    case ListKey::Home:
    case ListKey::PageUp:
      return {ListKeyAction::MoveCurrentRow, RowKey::Home};
    case ListKey::End:
    case ListKey::PageDown:
      return {ListKeyAction::MoveCurrentRow, RowKey::End};
    case ListKey::Other:
      return {};
  }
  return {};
}

int StartRow(const SharedState& state, int current) {
  if (current >= 0 || state.FileCount <= 0) return current;
  return 0;
}

int RowAfterKey(const SharedState& state, int current, RowKey key) {
  const int last = state.FileCount - 1;
  if (last < 0) return current;
  switch (key) {
    case RowKey::Up:
      return std::clamp(current - 1, 0, last);
    case RowKey::Down:
      return std::clamp(current + 1, 0, last);
    case RowKey::Home:
      return 0;
    case RowKey::End:
      return last;
  }
  return current;
}

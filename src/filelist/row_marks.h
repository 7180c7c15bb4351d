#pragma once

// The marks by which the user chooses files: the first byte of a file row is
// "*" when it is marked and " " when it is not. Only that byte ever changes.

#include "app/shared_state.h"
#include "app/window_operations.h"

#include <string>
#include <string_view>

inline constexpr char MarkOn = '*';
inline constexpr char MarkOff = ' ';

// Reads the mark byte only, so a name holding "*" does not count.
bool IsMarked(std::string_view rowText);
// The row text with its first byte replaced by `mark`.
std::string WithMark(std::string_view rowText, char mark);

void SelectAllRows(const SharedState& state, WindowOperations& window);
void ClearAllRows(const SharedState& state, WindowOperations& window);
// Toggles the current row; nothing happens without one or below the files.
void ToggleCurrentRow(const SharedState& state, WindowOperations& window);

#pragma once

// The marks by which the user chooses files: the first byte of a file row is
// "*" when it is marked and " " when it is not. Only that byte ever changes.

#include <string>
#include <string_view>

#include "app/shared_state.h"
#include "app/window_operations.h"

inline constexpr char MarkOn = '*';
inline constexpr char MarkOff = ' ';

// Reads the mark byte only, so a name holding "*" does not count.
bool IsMarked(std::string_view rowText);
// The row text with its first byte replaced by `mark`.
std::string WithMark(std::string_view rowText, char mark);
// What a screen reader says for a row: the file name, then whether it is
// marked ("選択") or not ("未選択"); nothing for a row without a file. The
// mark byte itself is not read out, since "asterisk" or a pause says little.
std::string RowReading(std::string_view rowText);

// How many file rows are marked.
int MarkedCount(const SharedState& state, WindowOperations& window);

void SelectAllRows(const SharedState& state, WindowOperations& window);
void ClearAllRows(const SharedState& state, WindowOperations& window);
// Toggles the current row; nothing happens without one or below the files.
void ToggleCurrentRow(const SharedState& state, WindowOperations& window);

/*
 * Reads and rewrites the mark byte of the window's file rows. Every change goes through WithMark,
 * which replaces the first byte only, and every loop runs over rows 0 to FileCount - 1, so the
 * empty rows below the files are never marked.
 */
#include "app/row_marks.h"

namespace {

void MarkAllRows(const SharedState& state, WindowOperations& window, char mark) {
  for (int row = 0; row < state.FileCount; ++row)
    window.SetRowText(row, WithMark(window.RowText(row), mark));
}

}  // namespace

bool IsMarked(std::string_view rowText) {
  // On Linux a file name may hold "*", so only the mark byte can tell; looking
  // for "*" anywhere would keep such a file marked for ever.
  return !rowText.empty() && rowText.front() == MarkOn;
}

std::string WithMark(std::string_view rowText, char mark) {
  std::string text(1, mark);
  // An empty row becomes the mark alone; " a.txt" with MarkOn gives "*a.txt".
  if (!rowText.empty()) text += rowText.substr(1);
  return text;
}

std::string RowReading(std::string_view rowText) {
  // An empty row, or one holding only the mark, has no file name and reads as nothing.
  if (rowText.size() <= 1) return {};
  std::string reading(rowText.substr(1));
  reading += IsMarked(rowText) ? " 選択" : " 未選択";
  return reading;
}

int MarkedCount(const SharedState& state, WindowOperations& window) {
  int count = 0;
  for (int row = 0; row < state.FileCount; ++row)
    if (IsMarked(window.RowText(row))) ++count;
  return count;
}

void SelectAllRows(const SharedState& state, WindowOperations& window) {
  MarkAllRows(state, window, MarkOn);
}

void ClearAllRows(const SharedState& state, WindowOperations& window) {
  MarkAllRows(state, window, MarkOff);
}

void ToggleCurrentRow(const SharedState& state, WindowOperations& window) {
  const int row = window.CurrentRow();
  // Rows at or beyond FileCount hold no file, so clicks there change nothing.
  if (row < 0 || row >= state.FileCount) return;
  const std::string text = window.RowText(row);
  window.SetRowText(row, WithMark(text, IsMarked(text) ? MarkOff : MarkOn));
}

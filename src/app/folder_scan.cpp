/*
 * Scans one working folder into the shared path table and the window's rows. TxtCheck and CipCheck
 * each reset their table and fill it through FillTable with the names their filter accepts. They
 * store the count in FileCount and, when any file is listed, write the rows through ShowTable and
 * enable the matching run button. CipCheck always clears TxtFound and shows NoFiles when its
 * folder lists nothing, while TxtCheck stays silent.
 */
#include "app/folder_scan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/messages.h"
#include "app/row_marks.h"
#include "app/shared_state.h"
#include "platform/file_names.h"
#include "run/run_names.h"

namespace {

// The limit goes between the two parts as decimal digits.
std::string LimitMessage() {
  std::string text(Messages::LimitBefore);
  text += std::to_string(FileLimit);
  text += Messages::LimitAfter;
  return text;
}

// Fills `table` with the paths of the accepted entries of `folder`, in
// listing order, and returns how many it stored. A folder that cannot be
// listed holds nothing to work on.
int FillTable(const std::string& folder, bool (*accepts)(std::string_view),
              std::array<std::string, FileLimit>& table, WindowOperations& window,
              FileServices& files) {
  int count = 0;
  std::optional<std::vector<std::string>> names = files.ListFolder(folder);
  // A folder that cannot be listed returns 0, the same as an empty one, so callers cannot tell
  // them apart.
  if (!names) return count;
  for (const std::string& name : *names) {
    if (!accepts(name)) continue;
    // The check comes before storing, so the notice appears only when an accepted name beyond the
    // FileLimit-th exists, and the break shows it at most once per scan.
    if (count == FileLimit) {
      window.ShowMessage(LimitMessage());
      break;
    }
    table[static_cast<std::size_t>(count)] = JoinPath(folder, name);
    ++count;
  }
  return count;
}

// Shows the listed files as unmarked rows beneath their folder.
void ShowTable(const std::array<std::string, FileLimit>& table, int count,
               WindowOperations& window) {
  // Callers pass only a count above zero, so table[0] holds a path and gives the folder text.
  window.SetFolderText(FolderPart(table[0]));
  for (int i = 0; i < count; ++i) {
    std::string row(1, MarkOff);
    row += FileNamePart(table[static_cast<std::size_t>(i)]);
    window.SetRowText(i, row);
  }
}

}  // namespace

void TxtCheck(SharedState& state, WindowOperations& window, FileServices& files) {
  InitTxtArray(state);
  const int count = FillTable(state.TxtDir, IsSourceName, state.TxtArray, window, files);
  // FileCount is set before the empty check, so an empty folder leaves it 0 and row loops
  // elsewhere do nothing.
  state.FileCount = count;
  if (count == 0) {
    state.TxtFound = false;
    return;
  }
  state.TxtFound = true;
  ShowTable(state.TxtArray, count, window);
  window.EnableRunButton(RunButton::Cipher, true);
}

void CipCheck(SharedState& state, WindowOperations& window, FileServices& files) {
  InitCipArray(state);
  const int count = FillTable(state.CipDir, IsCipherName, state.CipArray, window, files);
  state.FileCount = count;
  // Cleared whatever the count, so after this scan TxtFound never claims the source table.
  state.TxtFound = false;
  if (count == 0) {
    window.ShowMessage(std::string(Messages::NoFiles));
    return;
  }
  ShowTable(state.CipArray, count, window);
  window.EnableRunButton(RunButton::Restor, true);
}

/*
 * Lists a folder and keeps the entries whose upper-cased extension is among the source or cipher
 * extensions. It stores their joined paths in the state's table, up to FileLimit, and puts them on
 * the window as unmarked rows. TxtCheck and CipCheck each clear their table first and set
 * FileCount and TxtFound. They enable the matching run button only when a file was found, and only
 * CipCheck shows a message for an empty folder.
 */
#include "filelist/folder_scan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/messages.h"
#include "app/start_up.h"
#include "filelist/row_marks.h"
#include "platform/file_names.h"

namespace {

constexpr std::array<std::string_view, 8> SourceExtensions = {".TXT", ".HTML", ".HTM", ".JAVA",
                                                              ".PAS", ".RTF",  ".C",   ".CPP"};
constexpr std::array<std::string_view, 1> CipherExtensions = {".CIP"};

template <std::size_t N>
bool HasExtensionOf(std::string_view name, const std::array<std::string_view, N>& accepted) {
  // AsciiUpper makes the comparison ignore ASCII case, so a lower-case extension matches the
  // upper-case entries.
  const std::string extension = AsciiUpper(FileExtension(name));
  return std::find(accepted.begin(), accepted.end(), extension) != accepted.end();
}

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
  if (!names) return count;
  for (const std::string& name : *names) {
    if (!accepts(name)) continue;
    // The limit is checked only when one more accepted name turns up, so a folder with exactly
    // FileLimit matches shows no message.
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
  // Only called with count above zero, so table[0] holds a path whose folder part heads the list.
  window.SetFolderText(FolderPart(table[0]));
  for (int i = 0; i < count; ++i) {
    std::string row(1, MarkOff);
    row += FileNamePart(table[static_cast<std::size_t>(i)]);
    window.SetRowText(i, row);
  }
}

}  // namespace

bool IsSourceName(std::string_view name) { return HasExtensionOf(name, SourceExtensions); }
bool IsCipherName(std::string_view name) { return HasExtensionOf(name, CipherExtensions); }

void TxtCheck(SharedState& state, WindowOperations& window, FileServices& files) {
  InitTxtArray(state);
  const int count = FillTable(state.TxtDir, IsSourceName, state.TxtArray, window, files);
  state.FileCount = count;
  // An empty or unlistable folder leaves TxtFound false and shows no message, unlike CipCheck.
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
  // A cipher listing always clears TxtFound, whether or not it finds anything.
  state.TxtFound = false;
  if (count == 0) {
    window.ShowMessage(std::string(Messages::NoFiles));
    return;
  }
  ShowTable(state.CipArray, count, window);
  window.EnableRunButton(RunButton::Restor, true);
}

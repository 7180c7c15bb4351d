#include "app/restoration_run.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/messages.h"
#include "app/row_marks.h"
#include "app/run_preconditions.h"
#include "app/run_report.h"
#include "app/shared_state.h"
#include "app/spoken_readings.h"
#include "app/window_reasons.h"
#include "platform/text_encoding.h"

namespace {

// The date line is CP932 text in the world the format comes from; a line
// that is not is shown by its bytes as they are.
std::string NotAnIntegerText(const std::string& line) {
  const std::string shown = Cp932ToHost(line).value_or(line);
  const std::string_view text = Messages::NotAnInteger;
  const std::size_t at = text.find("%s");
  std::string result(text.substr(0, at));
  result += shown;
  result += text.substr(at + 2);
  result += ".";
  return result;
}

}  // namespace

void RestorationRun(SharedState& state, WindowOperations& window, FileServices& files) {
  if (!RunPreconditions(state, window, RunKind::Restoration)) return;

  RunEngine run(files, RunKind::Restoration, RunPassword(window));
  // The rows each planned file came from, for DFArray.
  std::vector<std::size_t> rows;
  const int count = std::min(state.FileCount, FileLimit);
  for (int row = std::max(state.FirstMarked, 0); row < count; ++row) {
    if (!IsMarked(window.RowText(row))) continue;
    const std::string& cipher = state.CipArray[static_cast<std::size_t>(row)];
    // A link in Cip is told as a file that cannot be read, never followed.
    run.Add(cipher, state.DestDir, Links::Refuse);
    rows.push_back(static_cast<std::size_t>(row));
  }

  // Every marked row must hold the typed password before anything is
  // written, so that a wrong entry restores nothing at all; the user has
  // been asked already, before any file was opened.
  RunHooks hooks;
  // The box names, for a listener, the first file whose password differed,
  // and the focus then goes where the password is mended.
  hooks.wrongPassword = [&window, &run](const std::vector<std::size_t>& mismatches) {
    const std::string first =
        mismatches.empty() ? std::string() : run.Files()[mismatches.front()].input;
    window.ShowMessage(std::string(Messages::WrongPassword),
                       first.empty() ? std::string() : WrongPasswordDescription(first));
    window.FocusControl(WindowControl::EditPassword);
  };
  hooks.passwordsMatched = [&state] { InitDFArray(state); };
  hooks.stopped = [&window](const RunStop& stop) { TellRunStop(stop, window); };
  // DFArray names the files this run actually wrote: a row that failed
  // keeps an empty slot.
  std::size_t next = 0;
  hooks.fileDone = [&](const RunFile& file) {
    const std::size_t row = rows[next++];
    if (file.outcome == FileOutcome::Written) state.DFArray[row] = run.OutputPath(file);
  };
  // A date line that is not an integer stops the times at that file: it
  // and the files after it keep the time of their writing, and the error
  // box tells of it once every file is written.
  hooks.badDate = [&window](const RunFile& file, const std::string& line2) {
    window.ShowError(NotAnIntegerText(line2), BadDateDescription(file.input));
  };
  const RunEnd end = run.Run(RunChoices{}, hooks);
  if (!WentThrough(end)) return;
  const bool timesDone = end == RunEnd::Finished;

  const std::vector<FileFailure> failures = WindowFailures(run);
  // After a bad date line no completion follows the error box. The files
  // that were never restored are still told: the error box speaks of one
  // date only, and without this the user would take every other file for
  // restored.
  if (!failures.empty()) {
    window.ShowMessage(FailureReport(Messages::RestorationFailed, failures));
  } else if (timesDone) {
    window.ShowMessage(std::string(Messages::RestorationDone));
  }
}

#include "app/encryption_run.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/messages.h"
#include "app/row_marks.h"
#include "app/run_preconditions.h"
#include "app/run_report.h"
#include "app/window_reasons.h"
#include "run/run_engine.h"

void EncryptionRun(SharedState& state, WindowOperations& window, FileServices& files) {
  if (!CheckPasswordAndMarks(state, window)) return;

  RunEngine run(files, RunKind::Encryption, RunPassword(window));
  for (int row = state.FirstMarked; row < state.FileCount; ++row) {
    if (!IsMarked(window.RowText(row))) continue;
    const std::string& source = state.TxtArray[static_cast<std::size_t>(row)];
    // Txt and Dest are each opened once for the run, and every file is
    // named in them. A link among the sources is never read through: the
    // run reads only what stands in Txt itself.
    run.Add(source, state.DestDir, Links::Refuse);
  }

  // A cipher file never takes a source's name, but a second name of a
  // source can stand in Dest under a cipher file's name. The user is asked
  // only once the outputs are known to be sound, and each cipher file takes
  // its source's time as it takes its name.
  RunHooks hooks;
  hooks.stopped = [&window](const RunStop& stop) { TellRunStop(stop, window); };
  hooks.confirm = [&state, &window] { return AskConfirmation(state, window, RunKind::Encryption); };
  const RunEnd end = run.Run(RunChoices{}, hooks);
  if (!WentThrough(end)) return;

  const std::vector<FileFailure> failures = WindowFailures(run);
  if (failures.empty()) {
    window.ShowMessage(std::string(Messages::EncryptionDone));
  } else {
    window.ShowMessage(FailureReport(Messages::EncryptionFailed, failures));
  }
}

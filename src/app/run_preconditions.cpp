/*
 * Gates a run: the password must be non-empty and PasswordLength bytes long, at least one file row
 * must be marked, and the user must confirm. Each failed check shows its message and stops before
 * the next one is made.
 */
#include "app/run_preconditions.h"

#include <string>

#include "app/messages.h"
#include "app/row_marks.h"
#include "app/spoken_readings.h"

bool CheckPasswordAndMarks(SharedState& state, WindowOperations& window) {
  const std::string password = window.PasswordText();
  if (password.empty()) {
    window.ShowMessage(std::string(Messages::PasswordEmpty));
    return false;
  }
  // The field takes at most 7 bytes, so anything that passes here is exactly
  // one password's worth; the bytes themselves are not examined.
  if (password.size() < PasswordLength) {
    window.ShowMessage(std::string(Messages::PasswordShort));
    return false;
  }

  // FirstMarked is set only when a marked row is found, so a failed check leaves its earlier
  // value; the runs start their scan from it.
  state.AnyMarked = false;
  for (int row = 0; row < state.FileCount; ++row) {
    if (IsMarked(window.RowText(row))) {
      state.AnyMarked = true;
      state.FirstMarked = row;
      break;
    }
  }
  if (!state.AnyMarked) {
    window.ShowMessage(std::string(Messages::NoMark));
    return false;
  }
  return true;
}

bool AskConfirmation(const SharedState& state, WindowOperations& window, RunKind run) {
  const EnabledRun reading =
      run == RunKind::Encryption ? EnabledRun::Encryption : EnabledRun::Restoration;
  return window.Confirm(std::string(Messages::ConfirmRun),
                        RunReading(reading, MarkedCount(state, window))) == ConfirmAnswer::Yes;
}

bool RunPreconditions(SharedState& state, WindowOperations& window, RunKind run) {
  // The && stops at the first false, so the confirmation box appears only after the password and
  // marks pass.
  return CheckPasswordAndMarks(state, window) && AskConfirmation(state, window, run);
}

std::string RunPassword(WindowOperations& window) {
  // Takes at most the first PasswordLength bytes of the field.
  return window.PasswordText().substr(0, PasswordLength);
}

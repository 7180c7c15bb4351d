/*
 * Connects the window's events to the core: each handler forwards to a free function with the
 * shared state, this window and the file services. It also turns list keys and Enter into those
 * same handlers, using RunForEnter to choose between the cipher and restoration runs. When a key
 * finds nothing to act on, it announces the reason to a listener.
 */
#include "app/form1_shape.h"

#include "app/encryption_run.h"
#include "app/folder_scan.h"
#include "app/restoration_run.h"
#include "app/row_marks.h"
#include "app/spoken_messages.h"
#include "app/start_up.h"

void Form1Shape::InitForm() { ::InitForm(state_, *this, files_, startFolder_); }
void Form1Shape::GetDirectory() { ::GetDirectory(state_, startFolder_); }
std::vector<std::string> Form1Shape::CheckMakeSubDir() { return ::CheckMakeSubDir(state_, files_); }
void Form1Shape::InitTxtArray() { ::InitTxtArray(state_); }
void Form1Shape::InitCipArray() { ::InitCipArray(state_); }
void Form1Shape::TxtCheck() { ::TxtCheck(state_, *this, files_); }
void Form1Shape::CipCheck() { ::CipCheck(state_, *this, files_); }
void Form1Shape::IconOff() { ::IconOff(*this); }
void Form1Shape::SpButtonExitClick() { Close(); }
void Form1Shape::SpButtonAllSelectClick() { SelectAllRows(state_, *this); }
void Form1Shape::SpButtonAllClearClick() { ClearAllRows(state_, *this); }
void Form1Shape::ListBox1Click() { ToggleCurrentRow(state_, *this); }
void Form1Shape::SpButtonCipherClick() { EncryptionRun(state_, *this, files_); }
void Form1Shape::InitDFArray() { ::InitDFArray(state_); }
void Form1Shape::SpButtonRestorClick() { RestorationRun(state_, *this, files_); }

void Form1Shape::StartEnabledRun() {
  // At most one run button is ever enabled; with neither, Enter does what a
  // click on a disabled button does: nothing, which a listener would take
  // for a key that went astray.
  switch (RunForEnter()) {
    case EnabledRun::Encryption:
      SpButtonCipherClick();
      return;
    case EnabledRun::Restoration:
      SpButtonRestorClick();
      return;
    case EnabledRun::None:
      Announce(std::string(SpokenMessages::NoFiles));
      return;
  }
}

// The reading depends on which run Enter would start and how many rows are marked.
void Form1Shape::PressFolderEnter() { Announce(FolderEnterReading(RunForEnter(), MarkedRows())); }

void Form1Shape::TellListKeysOnce() {
  // The flag is set only once a row is current, so entering an empty list (CurrentRow -1) keeps
  // the hint for a later entry.
  if (listKeysTold_ || CurrentRow() < 0) return;
  listKeysTold_ = true;
  Announce(std::string(SpokenMessages::ListKeys));
}

EnabledRun Form1Shape::RunForEnter() {
  // Cipher is checked first, so if both buttons were enabled Enter would start encryption.
  if (IsRunButtonEnabled(RunButton::Cipher)) return EnabledRun::Encryption;
  if (IsRunButtonEnabled(RunButton::Restor)) return EnabledRun::Restoration;
  return EnabledRun::None;
}

int Form1Shape::MarkedRows() { return MarkedCount(state_, *this); }

bool Form1Shape::PressListKey(ListKey key, KeyModifiers modifiers) {
  const ListKeyDecision decision = DecideListKey(key, modifiers);
  // The keys that mark act on files: in an empty list a listener hears why
  // they do nothing.
  const bool marks = decision.action == ListKeyAction::ToggleCurrentRow ||
                     decision.action == ListKeyAction::SelectAll ||
                     decision.action == ListKeyAction::ClearAll;
  // Checked before the switch, so Space, Ctrl+A and Ctrl+Shift+A in an empty list announce NoFiles
  // and count as handled instead of going to the toolkit.
  if (marks && state_.FileCount <= 0) {
    Announce(std::string(SpokenMessages::NoFiles));
    return true;
  }
  switch (decision.action) {
    case ListKeyAction::PassOn:
      // Only PassOn returns false, leaving the key to the toolkit's list.
      return false;
    case ListKeyAction::ToggleCurrentRow:
      ListBox1Click();
      return true;
    case ListKeyAction::SelectAll:
      SpButtonAllSelectClick();
      return true;
    case ListKeyAction::ClearAll:
      SpButtonAllClearClick();
      return true;
    case ListKeyAction::StartEnabledRun:
      StartEnabledRun();
      return true;
    case ListKeyAction::MoveCurrentRow: {
      const int current = CurrentRow();
      // RowAfterKey clamps to the files: Down on the last of 3 rows (current 2) returns 2, and
      // MakeRowCurrent is then skipped.
      const int after = RowAfterKey(state_, current, decision.move);
      if (after != current) MakeRowCurrent(after);
      return true;
    }
  }
  // Reached only for an action value outside the enum.
  return false;
}

void Form1Shape::ShowStartRow() {
  const int current = CurrentRow();
  // With no files StartRow returns the current value unchanged, so nothing is made current.
  const int start = StartRow(state_, current);
  if (start != current) MakeRowCurrent(start);
}

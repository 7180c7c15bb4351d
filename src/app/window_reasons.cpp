#include "app/window_reasons.h"

#include "app/messages.h"

std::string_view WindowReason(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::Unreadable:
      return Messages::ReasonUnreadable;
    case FileOutcome::Changed:
      return Messages::ReasonChanged;
    case FileOutcome::CannotCarry:
      return Messages::ReasonCannotCarry;
    case FileOutcome::HeaderTooLong:
      return Messages::ReasonHeaderTooLong;
    case FileOutcome::BadExtension:
      return Messages::ReasonBadExtension;
    case FileOutcome::AlreadyWritten:
      return Messages::ReasonSameFileWritten;
    case FileOutcome::OtherName:
      return Messages::ReasonOtherName;
    case FileOutcome::ReadOnly:
      return Messages::ReasonReadOnly;
    case FileOutcome::NotAtName:
      return Messages::ReasonNotAtName;
    case FileOutcome::SwappedMeanwhile:
      return Messages::ReasonSwappedMeanwhile;
    // The window's runs always replace an earlier output, so Exists never
    // reaches it; a file still pending was never written either.
    case FileOutcome::Exists:
    // Dest is never beneath a link of the run's own making: it is opened
    // as the user's folder, links and all.
    case FileOutcome::FolderRefused:
    // The scan lists only the extensions it knows, which hold no such byte.
    case FileOutcome::NameNotStored:
    case FileOutcome::CannotWrite:
    case FileOutcome::Pending:
    case FileOutcome::Written:
      break;
  }
  return Messages::ReasonCannotWrite;
}

void TellRunStop(const RunStop& stop, WindowOperations& window) {
  if (!stop.clashes.empty()) {
    window.ShowMessage(ClashReport(stop.clashes));
  } else if (!stop.overwrites.empty()) {
    window.ShowMessage(OverwriteReport(stop.overwrites));
  }
}

std::vector<FileFailure> WindowFailures(const RunEngine& run) {
  std::vector<FileFailure> failures;
  for (const RunFile* file : run.NotWritten())
    failures.push_back(FileFailure{run.ShownInput(*file), WindowReason(file->outcome)});
  return failures;
}

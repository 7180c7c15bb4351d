#include "cipher/restoration_run.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/messages.h"
#include "app/start_up.h"
#include "cipher/abandoned_temporaries.h"
#include "cipher/cipher_file.h"
#include "cipher/overwritten_inputs.h"
#include "cipher/run_preconditions.h"
#include "cipher/run_report.h"
#include "cipher/written_files.h"
#include "filelist/row_marks.h"
#include "platform/file_names.h"
#include "platform/text_encoding.h"

// A cipher file is outside input, so its stored extension may be made to
// reach out of DestDir or to name something the host cannot create, or
// would create under another name. Only an extension that keeps the name a
// plain file name inside DestDir, kept as it is, is used; anything else
// about it, letter case or a type the scan would not list, is the user's
// business.
std::optional<std::string> RestoredName(const std::string& cipherPath,
                                        std::string_view storedExtension) {
  // The system calls cut a path at a NUL, and a control byte in a name (DEL
  // among them) is never what the writer of a text file meant. All are
  // looked for in the stored bytes, since the conversion keeps them as they
  // are.
  for (char c : storedExtension)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) == 127)
      return std::nullopt;
  // The name is judged after the conversion: a CP932 trail byte can be a
  // "\" that is no separator at all ("ソ" is 83 5C).
  const std::optional<std::string> extension = Cp932ToHost(storedExtension);
  if (!extension) return std::nullopt;
  // A conversion may turn a byte into one of the C1 control characters
  // (U+0080 to U+009F, C2 80 to C2 9F in UTF-8), which are no more meant
  // in a name than the control bytes above. Windows' code page 932 turns
  // 0x80 into U+0080, while glibc's refuses it: both hosts refuse the name.
  for (std::size_t at = 0; at + 1 < extension->size(); ++at)
    if (static_cast<unsigned char>((*extension)[at]) == 0xC2 &&
        static_cast<unsigned char>((*extension)[at + 1]) >= 0x80 &&
        static_cast<unsigned char>((*extension)[at + 1]) <= 0x9F)
      return std::nullopt;
  // A cipher file named ".CIP" takes the whole name from its header, which
  // must not make it DestDir itself or the folder above.
  std::string name = ReplaceExtension(FileNamePart(cipherPath), *extension);
  if (!HostKeepsName(name)) return std::nullopt;
  return name;
}

namespace {

// What the run learns of one row on its way through the passes.
struct RowPlan {
  bool marked = false;
  // The header as the password verification read it; a marked row past the
  // verification always has one.
  std::optional<HeaderLines> header;
  // The restored file's name in DestDir; none when the stored extension is
  // refused.
  std::optional<std::string> restoredName;
};

using RowPlans = std::array<RowPlan, FileLimit>;

std::size_t RowCount(const SharedState& state) {
  return static_cast<std::size_t>(std::clamp(state.FileCount, 0, FileLimit));
}

// Every marked row must hold the typed password before anything is written,
// so that a wrong entry restores nothing at all. False after the message.
bool VerifyPasswords(const SharedState& state, WindowOperations& window, FileServices& files,
                     RowPlans& plans) {
  const std::string password = RunPassword(window);
  for (std::size_t row = static_cast<std::size_t>(std::max(state.FirstMarked, 0));
       row < RowCount(state); ++row) {
    RowPlan& plan = plans[row];
    plan.marked = IsMarked(window.RowText(static_cast<int>(row)));
    if (!plan.marked) continue;
    plan.header = ReadHeaderLines(files, state.CipArray[row]);
    const std::optional<std::string> stored =
        plan.header ? StoredPassword(plan.header->line1) : std::nullopt;
    if (!stored || *stored != password) {
      window.ShowMessage(std::string(Messages::WrongPassword));
      return false;
    }
  }
  return true;
}

// The files the write pass will restore, with their restored names. A
// header with an overlong line, or an extension that is refused, restores
// nothing and is told in the failure report.
std::vector<PlannedFile> PlanNames(const SharedState& state, RowPlans& plans) {
  std::vector<PlannedFile> planned;
  for (std::size_t row = 0; row < RowCount(state); ++row) {
    RowPlan& plan = plans[row];
    if (!plan.marked || plan.header->overlong) continue;
    plan.restoredName = RestoredName(state.CipArray[row], StoredExtension(plan.header->line1));
    if (!plan.restoredName) continue;
    planned.push_back(PlannedFile{FileNamePart(state.CipArray[row]), state.CipArray[row],
                                  JoinPath(state.DestDir, *plan.restoredName)});
  }
  return planned;
}

// Two cipher files restored under one name would leave only the later one,
// and the user would never learn that the earlier one was lost.
std::vector<NameClash> Clashes(const std::vector<PlannedFile>& planned) {
  std::vector<std::string> names;
  std::vector<std::string> outputs;
  for (const PlannedFile& file : planned) {
    names.push_back(file.name);
    outputs.push_back(FileNamePart(file.output));
  }
  return FindClashes(names, outputs);
}

std::string_view ReasonFor(ExtractResult result) {
  switch (result) {
    case ExtractResult::CipherUnreadable:
      return Messages::ReasonUnreadable;
    case ExtractResult::CipherChanged:
      return Messages::ReasonChanged;
    case ExtractResult::AlreadyWritten:
      return Messages::ReasonSameFileWritten;
    case ExtractResult::OtherName:
      return Messages::ReasonOtherName;
    case ExtractResult::ReadOnly:
      return Messages::ReasonReadOnly;
    case ExtractResult::NotAtName:
      return Messages::ReasonNotAtName;
    case ExtractResult::CannotWrite:
    case ExtractResult::Extracted:
      break;
  }
  return Messages::ReasonCannotWrite;
}

// DFArray names the files this run actually wrote: a row that failed keeps
// an empty slot, so the time pass never touches an earlier file of the name.
std::vector<FileFailure> WritePass(SharedState& state, FileServices& files, const RowPlans& plans) {
  RemoveAbandonedTemporaries(files, state.DestDir);
  WrittenFiles written;
  std::vector<FileFailure> failures;
  for (std::size_t row = 0; row < RowCount(state); ++row) {
    const RowPlan& plan = plans[row];
    if (!plan.marked) continue;
    const std::string& cipher = state.CipArray[row];
    if (plan.header->overlong) {
      failures.push_back(FileFailure{FileNamePart(cipher), Messages::ReasonHeaderTooLong});
      continue;
    }
    if (!plan.restoredName) {
      failures.push_back(FileFailure{FileNamePart(cipher), Messages::ReasonBadExtension});
      continue;
    }
    const std::string output = JoinPath(state.DestDir, *plan.restoredName);
    // The body restored must be that of the header whose password was
    // checked: a file swapped in between is not restored.
    const ExtractResult result =
        ExtractBody(files, cipher, output, plan.header->stamp, std::nullopt, &written);
    if (result == ExtractResult::Extracted) {
      state.DFArray[row] = output;
    } else {
      failures.push_back(FileFailure{FileNamePart(cipher), ReasonFor(result)});
    }
  }
  return failures;
}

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

// False when a date line is not an integer: the run stops at that row after
// the error box, and the rows from it on keep the time of their writing.
bool TimePass(const SharedState& state, WindowOperations& window, FileServices& files) {
  for (std::size_t row = 0; row < RowCount(state); ++row) {
    const std::string& restored = state.DFArray[row];
    if (restored.empty()) continue;
    const std::optional<HeaderLines> header = ReadHeaderLines(files, state.CipArray[row]);
    // The header was read a moment ago; if it cannot be read now, the file
    // is restored all the same and only keeps the time of its writing.
    if (!header || header->overlong) continue;
    const std::optional<std::int32_t> date = StoredDate(header->line2);
    if (!date) {
      window.ShowError(NotAnIntegerText(header->line2));
      return false;
    }
    // An invalid packed value, -1 among them, leaves the time as written;
    // so does a file that cannot be opened. Neither is worth a message: the
    // file's bytes are back.
    [[maybe_unused]] const bool timeSet = files.SetLastWriteTime(restored, *date);
  }
  return true;
}

}  // namespace

void RestorationRun(SharedState& state, WindowOperations& window, FileServices& files) {
  if (!RunPreconditions(state, window)) return;

  RowPlans plans;
  if (!VerifyPasswords(state, window, files, plans)) return;
  InitDFArray(state);

  const std::vector<PlannedFile> planned = PlanNames(state, plans);
  const std::vector<NameClash> clashes = Clashes(planned);
  if (!clashes.empty()) {
    window.ShowMessage(ClashReport(clashes));
    return;
  }
  const std::vector<InputOverwrite> overwrites = FindOverwrittenInputs(files, planned);
  if (!overwrites.empty()) {
    window.ShowMessage(OverwriteReport(overwrites));
    return;
  }

  const std::vector<FileFailure> failures = WritePass(state, files, plans);
  const bool timesDone = TimePass(state, window, files);

  // After a bad date line no completion follows the error box. The files
  // that were never restored are still told: the error box speaks of one
  // date only, and without this the user would take every other file for restored.
  if (!failures.empty()) {
    window.ShowMessage(FailureReport(Messages::RestorationFailed, failures));
  } else if (timesDone) {
    window.ShowMessage(std::string(Messages::RestorationDone));
  }
}

#include "cipher/run_engine.h"

#include <set>
#include <utility>

#include "cipher/abandoned_temporaries.h"
#include "cipher/overwritten_inputs.h"
#include "platform/file_names.h"
#include "platform/text_encoding.h"

// A cipher file is outside input, so its stored extension may be made to
// reach out of the output folder or to name something the host cannot
// create, or would create under another name. Only an extension that keeps
// the name a plain file name inside the folder, kept as it is, is used;
// anything else about it, letter case or a type the scan would not list, is
// the user's business.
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
  // must not make it the output folder itself or the folder above.
  std::string name = ReplaceExtension(FileNamePart(cipherPath), *extension);
  if (!HostKeepsName(name)) return std::nullopt;
  return name;
}

std::string CipherName(const std::string& sourcePath) {
  return ReplaceExtension(FileNamePart(sourcePath), CipherExtension);
}

namespace {

std::string Shown(const std::string& folderShown, const std::string& name) {
  return folderShown.empty() ? name : JoinPath(folderShown, name);
}

void PlanOutput(RunFile& file, const std::string& name) {
  file.outputName = Shown(file.outputShown, name);
  file.output = JoinPath(file.outputFolder, name);
}

FileOutcome OutcomeOf(CipherWriteResult result) {
  switch (result) {
    case CipherWriteResult::Written:
      return FileOutcome::Written;
    case CipherWriteResult::SourceUnreadable:
      return FileOutcome::Unreadable;
    case CipherWriteResult::SourceChanged:
      return FileOutcome::Changed;
    case CipherWriteResult::CannotCarry:
      return FileOutcome::CannotCarry;
    case CipherWriteResult::AlreadyWritten:
      return FileOutcome::AlreadyWritten;
    case CipherWriteResult::OtherName:
      return FileOutcome::OtherName;
    case CipherWriteResult::ReadOnly:
      return FileOutcome::ReadOnly;
    case CipherWriteResult::NotAtName:
      return FileOutcome::NotAtName;
    case CipherWriteResult::Exists:
      return FileOutcome::Exists;
    case CipherWriteResult::CannotWrite:
      break;
  }
  return FileOutcome::CannotWrite;
}

FileOutcome OutcomeOf(ExtractResult result) {
  switch (result) {
    case ExtractResult::Extracted:
      return FileOutcome::Written;
    case ExtractResult::CipherUnreadable:
      return FileOutcome::Unreadable;
    case ExtractResult::CipherChanged:
      return FileOutcome::Changed;
    case ExtractResult::AlreadyWritten:
      return FileOutcome::AlreadyWritten;
    case ExtractResult::OtherName:
      return FileOutcome::OtherName;
    case ExtractResult::ReadOnly:
      return FileOutcome::ReadOnly;
    case ExtractResult::NotAtName:
      return FileOutcome::NotAtName;
    case ExtractResult::Exists:
      return FileOutcome::Exists;
    case ExtractResult::CannotWrite:
      break;
  }
  return FileOutcome::CannotWrite;
}

}  // namespace

RunEngine::RunEngine(FileServices& files, RunKind kind, std::string password)
    : services_(files), kind_(kind), password_(std::move(password)) {}

void RunEngine::Add(std::string name, std::string input, std::string outputFolder,
                    std::string outputShown) {
  RunFile file;
  file.name = std::move(name);
  file.input = std::move(input);
  file.outputFolder = std::move(outputFolder);
  file.outputShown = std::move(outputShown);
  if (kind_ == RunKind::Encryption) PlanOutput(file, CipherName(file.input));
  files_.push_back(std::move(file));
}

std::vector<std::size_t> RunEngine::CheckPasswords(bool stopAtFirst, bool unreadableIsOutcome) {
  std::vector<std::size_t> mismatches;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    RunFile& file = files_[i];
    file.header = ReadHeaderLines(services_, file.input);
    if (!file.header && unreadableIsOutcome) {
      file.outcome = FileOutcome::Unreadable;
      continue;
    }
    const std::optional<std::string> stored =
        file.header ? StoredPassword(file.header->line1) : std::nullopt;
    if (stored && *stored == password_) continue;
    mismatches.push_back(i);
    if (stopAtFirst) break;
  }
  return mismatches;
}

void RunEngine::PlanRestoredNames() {
  for (RunFile& file : files_) {
    if (file.outcome != FileOutcome::Pending || !file.header) continue;
    if (file.header->overlong) {
      file.outcome = FileOutcome::HeaderTooLong;
      continue;
    }
    const std::optional<std::string> name =
        RestoredName(file.input, StoredExtension(file.header->line1));
    if (!name) {
      file.outcome = FileOutcome::BadExtension;
      continue;
    }
    PlanOutput(file, *name);
  }
}

RunStop RunEngine::CheckOutputs() {
  // Two inputs of one output name would leave only the later one's output,
  // and the user would never learn that the earlier one was lost.
  std::vector<std::string_view> names;
  std::vector<std::string_view> outputs;
  std::vector<PlannedFile> planned;
  for (const RunFile& file : files_) {
    if (file.outcome != FileOutcome::Pending || file.output.empty()) continue;
    names.push_back(file.name);
    outputs.push_back(file.outputName);
    planned.push_back(PlannedFile{file.name, file.input, file.output, file.outputName});
  }
  RunStop stop;
  stop.clashes = FindClashes(names, outputs);
  if (!stop.clashes.empty()) return stop;
  stop.overwrites = FindOverwrittenInputs(services_, planned);
  return stop;
}

FileOutcome RunEngine::WriteOne(RunFile& file, bool replace) {
  if (kind_ == RunKind::Restoration) {
    // The body restored must be that of the header whose password was
    // checked: a file swapped in between is not restored.
    return OutcomeOf(ExtractBody(services_, file.input, file.output,
                                 file.header ? std::optional(file.header->stamp) : std::nullopt,
                                 std::nullopt, &written_, replace));
  }
  // The header stores the extension in CP932. Every extension a scan accepts
  // is ASCII, so a failure here means a name no cipher file could describe.
  const std::optional<std::string> extension = HostToCp932(FileExtension(file.name));
  if (!extension) return FileOutcome::CannotWrite;
  // The date is the one of the very source read, as it was opened.
  return OutcomeOf(WriteCipherFileOfItsTime(services_, file.output, password_, *extension,
                                            file.input, file.sourceDate, &written_, replace));
}

void RunEngine::WritePass(bool replace, const std::function<void(const RunFile&)>& done) {
  // A copy killed while it wrote may have left a temporary file where the
  // system could not remove it with the copy; each folder this run writes
  // into is cleared of those once, before its first output.
  std::set<std::string> cleared;
  for (const RunFile& file : files_)
    if (file.outcome == FileOutcome::Pending && cleared.insert(file.outputFolder).second)
      RemoveAbandonedTemporaries(services_, file.outputFolder);
  for (RunFile& file : files_) {
    if (file.outcome == FileOutcome::Pending) {
      // An output found at once is not even read for; one that another
      // program puts there while the file is written is kept all the same.
      file.outcome =
          !replace && services_.Exists(file.output) ? FileOutcome::Exists : WriteOne(file, replace);
    }
    if (done) done(file);
  }
}

bool RunEngine::TimePass(
    const std::function<bool(const RunFile&, const std::string& line2)>& badDate) {
  // Times are set only once every file is written and closed, so that no
  // later close can move them. A file that failed keeps its earlier output
  // as it was, time included.
  for (const RunFile& file : files_) {
    if (file.outcome != FileOutcome::Written) continue;
    std::optional<std::int32_t> date;
    if (kind_ == RunKind::Encryption) {
      // The time its header holds: the source was checked to be unchanged
      // until its cipher file was complete.
      date = file.sourceDate;
    } else {
      // The date is the one of the header whose password was checked: the
      // body restored was checked to be the one behind it.
      if (!file.header || file.header->overlong) continue;
      date = StoredDate(file.header->line2);
      if (!date) {
        if (badDate && !badDate(file, file.header->line2)) return false;
        continue;
      }
    }
    if (!date) continue;
    // The output is complete without its time: an invalid packed value, -1
    // among them, or a file that cannot be opened leaves it with the time
    // of its writing. Neither is worth a message: the file's bytes are there.
    [[maybe_unused]] const bool timeSet = services_.SetLastWriteTime(file.output, *date);
  }
  return true;
}

std::vector<const RunFile*> RunEngine::NotWritten() const {
  std::vector<const RunFile*> failed;
  for (const RunFile& file : files_)
    if (file.outcome != FileOutcome::Written) failed.push_back(&file);
  return failed;
}

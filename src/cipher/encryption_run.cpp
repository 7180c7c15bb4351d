#include "cipher/encryption_run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/messages.h"
#include "cipher/abandoned_temporaries.h"
#include "cipher/cipher_file.h"
#include "cipher/overwritten_inputs.h"
#include "cipher/run_preconditions.h"
#include "cipher/run_report.h"
#include "cipher/written_files.h"
#include "filelist/row_marks.h"
#include "platform/file_names.h"
#include "platform/text_encoding.h"

namespace {

inline constexpr std::string_view CipherExtension = ".CIP";

// One marked source and where its cipher file goes.
struct MarkedSource {
  std::string source;      // the path from TxtArray
  std::string name;        // its file name part, as the user knows it
  std::string outputName;  // the cipher file's name in DestDir
  std::string output;      // the cipher file's path
  bool written = false;
};

std::vector<MarkedSource> MarkedSources(const SharedState& state, WindowOperations& window) {
  std::vector<MarkedSource> marked;
  for (int row = state.FirstMarked; row < state.FileCount; ++row) {
    if (!IsMarked(window.RowText(row))) continue;
    MarkedSource item;
    item.source = state.TxtArray[static_cast<std::size_t>(row)];
    item.name = FileNamePart(item.source);
    item.outputName = ReplaceExtension(item.name, CipherExtension);
    item.output = JoinPath(state.DestDir, item.outputName);
    marked.push_back(std::move(item));
  }
  return marked;
}

// Two sources of one output name would leave only the later one's cipher
// file, and the user would not know the earlier one was never kept.
std::vector<NameClash> Clashes(const std::vector<MarkedSource>& marked) {
  std::vector<std::string> names;
  std::vector<std::string> outputs;
  for (const MarkedSource& item : marked) {
    names.push_back(item.name);
    outputs.push_back(item.outputName);
  }
  return FindClashes(names, outputs);
}

std::vector<InputOverwrite> OverwrittenSources(FileServices& files,
                                               const std::vector<MarkedSource>& marked) {
  std::vector<PlannedFile> planned;
  for (const MarkedSource& item : marked)
    planned.push_back(PlannedFile{item.name, item.source, item.output});
  return FindOverwrittenInputs(files, planned);
}

std::string_view ReasonFor(CipherWriteResult result) {
  switch (result) {
    case CipherWriteResult::SourceUnreadable:
      return Messages::ReasonUnreadable;
    case CipherWriteResult::SourceChanged:
      return Messages::ReasonChanged;
    case CipherWriteResult::CannotCarry:
      return Messages::ReasonCannotCarry;
    case CipherWriteResult::AlreadyWritten:
      return Messages::ReasonSameFileWritten;
    case CipherWriteResult::OtherName:
      return Messages::ReasonOtherName;
    case CipherWriteResult::ReadOnly:
      return Messages::ReasonReadOnly;
    case CipherWriteResult::NotAtName:
      return Messages::ReasonNotAtName;
    case CipherWriteResult::CannotWrite:
    case CipherWriteResult::Written:
      break;
  }
  return Messages::ReasonCannotWrite;
}

CipherWriteResult WriteOne(FileServices& files, const MarkedSource& item, std::string_view password,
                           WrittenFiles& written) {
  const std::int32_t date = files.LastWriteTime(item.source).value_or(-1);
  // The header stores the extension in CP932. Every extension a scan accepts
  // is ASCII, so a failure here means a name no cipher file could describe.
  const std::optional<std::string> extension = HostToCp932(FileExtension(item.name));
  if (!extension) return CipherWriteResult::CannotWrite;
  return WriteCipherFile(files, item.output, password, *extension, date, item.source, std::nullopt,
                         &written);
}

}  // namespace

void EncryptionRun(SharedState& state, WindowOperations& window, FileServices& files) {
  if (!CheckPasswordAndMarks(state, window)) return;

  std::vector<MarkedSource> marked = MarkedSources(state, window);
  const std::vector<NameClash> clashes = Clashes(marked);
  if (!clashes.empty()) {
    window.ShowMessage(ClashReport(clashes));
    return;
  }

  // A cipher file never takes a source's name, but a second name of a
  // source can stand in Dest under a cipher file's name.
  const std::vector<InputOverwrite> overwrites = OverwrittenSources(files, marked);
  if (!overwrites.empty()) {
    window.ShowMessage(OverwriteReport(overwrites));
    return;
  }

  if (!AskConfirmation(window)) return;

  const std::string password = RunPassword(window);

  RemoveAbandonedTemporaries(files, state.DestDir);
  WrittenFiles written;
  std::vector<FileFailure> failures;
  for (MarkedSource& item : marked) {
    const CipherWriteResult result = WriteOne(files, item, password, written);
    item.written = result == CipherWriteResult::Written;
    if (!item.written) failures.push_back(FileFailure{item.name, ReasonFor(result)});
  }

  // Times are set only once every file is written and closed, so that no
  // later close can move them. A row that failed keeps its earlier file as
  // it was, time included.
  for (const MarkedSource& item : marked) {
    if (!item.written) continue;
    const std::optional<std::int32_t> date = files.LastWriteTime(item.source);
    if (!date) continue;
    // The cipher file is complete and restorable without its time; a time
    // that cannot be set leaves it with the time of its writing, as an
    // unreadable source time does.
    [[maybe_unused]] const bool timeSet = files.SetLastWriteTime(item.output, *date);
  }

  if (failures.empty()) {
    window.ShowMessage(std::string(Messages::EncryptionDone));
  } else {
    window.ShowMessage(FailureReport(Messages::EncryptionFailed, failures));
  }
}

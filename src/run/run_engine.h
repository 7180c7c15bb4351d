#pragma once

// The rules of a run, kept once for every front end: how outputs are named,
// which planned outputs clash or would land on an input, each file written
// through a temporary file that carries its time before it takes its name
// and checked against its stamps, and what became of each file. It works on
// a list of planned files of any length, each a name in one of the run's
// folders (FolderTree), of which it keeps open as many as the process's
// limit of open files leaves room for, and fewer, with the others opened
// again, once the system says it will open no more. The window's runs and
// the command line make that list and tell the user, in their own words,
// what the engine found. It shows nothing itself: what a run tells and asks
// as it goes goes through the hooks of its front end (RunHooks).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_services.h"
#include "run/cipher_copy.h"
#include "run/file_outcome.h"
#include "run/folder_tree.h"
#include "run/room_making_files.h"
#include "run/run_names.h"
#include "run/run_stop.h"
#include "run/written_files.h"

enum class RunKind {
  Encryption,   // sources to cipher files
  Restoration,  // cipher files back to their text
};

// What the run saw at an output's name when it looked through its folder.
enum class OutputSeen : std::uint8_t { NotLooked, Free, Taken };

// One planned file: a name in one of the run's folders, and its output's
// name in another. Kept small, since a run may hold any number of them.
struct RunFile {
  std::string input;  // its name in its folder
  // The output's name in its folder; empty until planned or when refused.
  // Until a restoration's names are planned it holds the stored extension.
  std::string output;
  FolderId inputFolder = 0;
  FolderId outputFolder = 0;
  Links links = Links::Follow;
  FileOutcome outcome = FileOutcome::Pending;
  OutputSeen seen = OutputSeen::NotLooked;
  bool planned = false;     // whether `output` is the output's name
  bool headerRead = false;  // a restoration's header, as the password check read it
  bool headerOverlong = false;
  // The system's error behind an outcome of Unreadable or CannotWrite, for
  // the user's eyes; 0 when the system told none.
  SystemError error = 0;
  // The time its output takes: an encryption's source time as its header
  // took it, once written; a restoration's stored date, when line 2 is an
  // integer.
  std::optional<std::int32_t> date;
  // A restoration's file as its header was read: the body restored must be
  // the one behind that header.
  FileStamp headerStamp;
  std::uint64_t bytes = 0;  // the output's size, once written
  // A restoration's cipher file as its header was read, kept open for its
  // body where the run may keep it.
  std::unique_ptr<InputFile> kept;
};

// What a restoration does with the outputs after one whose stored date line
// is not an integer.
enum class AfterBadDate {
  NoMoreTimes,  // they keep the time of their writing, as the window's time pass stops there
  TimesGoOn,    // they take their stored times all the same
};

// How a restoration's password check goes.
enum class PasswordCheck : std::uint8_t {
  StopAtFirstMismatch,  // it stops looking at the first file that does not match
  EveryFile,            // every file is looked at
};

// What a file whose header cannot be read is to a password check.
enum class UnreadableHeader : std::uint8_t {
  Mismatches,  // it does not match
  IsOutcome,   // it is listed as Unreadable, and the check goes on
};

// What a run does with an output that exists already.
enum class Existing : std::uint8_t {
  Replace,  // it is replaced
  Keep,     // it is left as it is, and the file is listed as Exists
};

// The choices a front end makes for a whole run.
struct RunChoices {
  Existing existing = Existing::Replace;
  AfterBadDate afterBadDate = AfterBadDate::NoMoreTimes;
  PasswordCheck passwords = PasswordCheck::StopAtFirstMismatch;
  UnreadableHeader unreadable = UnreadableHeader::Mismatches;
};

// What a run tells its front end as it goes, and asks it; any may be empty.
struct RunHooks {
  // Restoration: the files whose header holds another password or none, by
  // index; nothing is written.
  std::function<void(const std::vector<std::size_t>& mismatches)> wrongPassword;
  // Restoration: every file's password matched.
  std::function<void()> passwordsMatched;
  // Outputs clash or would land on inputs; nothing is written.
  std::function<void(const RunStop& stop)> stopped;
  // Asked once the checks have passed, before anything is written: false
  // ends the run there. Empty, the run goes on.
  std::function<bool()> confirm;
  // Each file, once its outcome is known.
  std::function<void(const RunFile& file)> fileDone;
  // Restoration: each written file whose stored date line is not an
  // integer, with the line; after AfterBadDate::NoMoreTimes the first only.
  std::function<void(const RunFile& file, const std::string& line2)> badDate;
};

// How a run ended.
enum class RunEnd : std::uint8_t {
  WrongPassword,  // a password did not match: nothing written
  Stopped,        // outputs clash or would land on inputs: nothing written
  Cancelled,      // the front end's confirmation said no: nothing written
  Finished,       // every file has its outcome
  // Every file has its outcome, and a stored date line that is no integer
  // stopped the times there (AfterBadDate::NoMoreTimes).
  FinishedTimesStopped,
};

// Whether a run got as far as writing its files.
constexpr bool WentThrough(RunEnd end) {
  return end == RunEnd::Finished || end == RunEnd::FinishedTimesStopped;
}

// One run over a list of planned files. The calls come in the order of a
// run: the front end adds the files, restoration checks the passwords and
// plans the names, the outputs are checked, then written. Everything a run
// learns of its files lives here.
class RunEngine {
 public:
  RunEngine(FileServices& files, RunKind kind, std::string password);

  // The run's folders, to which its files belong.
  FolderTree& Folders() { return folders_; }
  const FolderTree& Folders() const { return folders_; }
  // The file services the run opens its files through: at the system's
  // limit of open files they let some of the run's go and try again. A
  // front end that lists the run's folders lists them through these.
  FileServices& Services() { return services_; }

  // The password, when it is known only after the files were found.
  void SetPassword(std::string password) { password_ = std::move(password); }

  // Restoration: how many cipher files may stay open from the password
  // check to their restoration, which then reads each again without
  // opening it a second time. None by default. The run's folders take
  // what they leave of the process's open files (FolderRoom). Once the
  // system will open no more files, those kept are closed, and no more are
  // kept.
  void KeepInputsOpen(std::size_t count);

  // The file `input` in `inputFolder`, whose output goes to `outputFolder`.
  // An encryption's file gets its output planned at once; a restoration's
  // only once its header is read (PlanRestoredNames).
  void Add(FolderId inputFolder, std::string input, Links links, FolderId outputFolder);
  // The file at `inputPath`, whose output goes to the folder at
  // `outputFolder`; each folder is opened once for the run. With
  // Links::Follow a link at the file's name is read through (a file the
  // user named), with Links::Refuse it is told as unreadable (a file found
  // in one of the window's folders).
  void Add(const std::string& inputPath, const std::string& outputFolder, Links links);

  // In blocks: a list of any length grows without being copied, and never
  // holds room for more files than it has.
  const std::deque<RunFile>& Files() const { return files_; }

  // The input and the output as the user knows them: the folder's shown
  // path and the name; the output's is empty until it is planned.
  std::string ShownInput(const RunFile& file) const;
  std::string ShownOutput(const RunFile& file) const;
  // The output's path as the run started from it, for the user's records.
  std::string OutputPath(const RunFile& file) const;

  // The whole run over the files added, in its one order: a restoration's
  // passwords checked and its names planned, the outputs checked, the
  // confirmation asked, every file written, a restoration's bad dates told.
  // The steps below are the same run taken one at a time.
  RunEnd Run(const RunChoices& choices, const RunHooks& hooks);

  // Restoration: reads each file's header and compares its stored password,
  // byte for byte, with the run's. Returns the indexes of the files whose
  // header holds another password or none.
  std::vector<std::size_t> CheckPasswords(PasswordCheck check, UnreadableHeader unreadable);

  // Restoration: plans each checked file's output from its stored
  // extension, or lists it as HeaderTooLong or BadExtension.
  void PlanRestoredNames();

  // Two planned outputs of one name in one folder (letter case ignored), or
  // an output that already stands where the run reads one of its files,
  // stop the run. Each output folder that is there is looked through once,
  // for the outputs that stand there already; one that is a link or no
  // folder lists its files as FolderRefused.
  RunStop CheckOutputs();

  // Writes every pending file, in order, through a temporary file, after
  // clearing each output folder of the temporary files of earlier runs that
  // died; output folders that are missing are made, level by level, never
  // through a link. No output is put over a file this run has written.
  // With Existing::Keep an existing output is left as it is and the file is
  // listed as Exists, even when it appeared while the file was written.
  // Each output takes its time as it takes its name. `done` hears of each
  // file once its outcome is known.
  void WritePass(Existing existing, AfterBadDate afterBadDate = AfterBadDate::NoMoreTimes,
                 const std::function<void(const RunFile&)>& done = {});

  // Restoration: hands each written file whose stored date line is not an
  // integer to `badDate`, with the line, in order. After AfterBadDate::
  // NoMoreTimes it stops at the first, and returns false there.
  bool TellBadDates(const std::function<void(const RunFile&, const std::string& line2)>& badDate);

  // The files that were not written, with their outcome, in order.
  std::vector<const RunFile*> NotWritten() const;

 private:
  // Output folders as the run has looked through them.
  enum class Survey : std::uint8_t { NotLooked, Looked, HoldsTemporaries, Cleared };

  // Closes some of the run's open files when the system will open no more:
  // the kept inputs, or else the folders the run used least. False when
  // there was nothing to close.
  bool LetFilesGo();

  // Writes the file at `index` of the run's list.
  FileOutcome WriteOne(std::size_t index, const Folder& inputFolder, const Folder& outputFolder,
                       Existing existing);
  // Looks through every output folder that is there, once, for the outputs
  // that stand there and the temporary files of dead runs.
  void SurveyOutputs();
  std::vector<InputOverwrite> FindOverwrittenInputs();
  std::vector<NameClash> FindOutputClashes() const;
  // Whether the entry `name` of `folder` is one of the run's inputs (or
  // cannot be told from one).
  bool IsInput(const Folder& folder, const std::string& name);
  // Whether the planned output of the file at `index` still leads to the
  // file of `identity`; true when its folder cannot be reached any more.
  bool OutputStillThere(std::size_t index, const FileIdentity& identity);

  RoomMakingFiles services_;
  RunKind kind_;
  std::string password_;
  FolderTree folders_;
  std::deque<RunFile> files_;
  // Its places are the files' indexes.
  WrittenFiles written_;
  bool surveyed_ = false;
  std::vector<Survey> surveys_;  // by output folder
  // The date lines that are not integers, by file; few files have one.
  std::map<std::size_t, std::string> badDateLines_;
  AfterBadDate afterBadDate_ = AfterBadDate::NoMoreTimes;
  std::size_t keepLimit_ = 0;
  std::size_t kept_ = 0;
  bool timesStopped_ = false;
  std::optional<std::set<std::pair<std::uint64_t, std::uint64_t>>> inputIdentities_;
};

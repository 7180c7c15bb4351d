#include "cli/cli_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <variant>

#include "cli/absolute_path.h"
#include "cli/command_line.h"
#include "cli/input_walk.h"
#include "cli/json_names.h"
#include "cli/password_source.h"
#include "cli/person_text.h"
#include "cli/progress_line.h"
#include "platform/console.h"
#include "platform/dos_date_time.h"
#include "platform/file_names.h"
#include "platform/open_file_room.h"
#include "run/run_engine.h"
#include "run/run_names.h"

#ifndef TXTCIP_VERSION
#define TXTCIP_VERSION "unknown"
#endif

namespace {

constexpr int AllWritten = 0;
constexpr int SomeNotWritten = 1;
constexpr int Stopped = 2;

// A line to the user on standard error, its names shown safely.
void TellUser(const std::string& line) {
  Console::WriteErr("txtcip-cli: " + ForPerson(line, Console::ShowsUtf8()) + "\n");
}

// Standard error and the JSON lines: every text to the user goes through
// here, so that the progress line is cleared first.
class Reporter {
 public:
  // Quiet (-q, and always for check, which writes nothing): neither a
  // progress line nor a summary.
  Reporter(const CommandLine& line, std::size_t total)
      : json_(line.json),
        quiet_(line.quiet || line.command == Command::Check),
        progress_(!quiet_ && Console::ErrIsTerminal(), total) {}

  void Tell(const std::string& subject, const std::string& text) {
    progress_.Clear();
    TellUser(subject.empty() ? text : subject + ": " + text);
  }

  void Line(const Json& object) {
    if (!json_) return;
    // A file name need not be UTF-8 on Linux; JSON holds only UTF-8, so a
    // byte that is not becomes U+FFFD rather than ending the run, and the
    // name's exact bytes stand beside it (PutName).
    Console::WriteOutBytes(object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
  }

  void FileLine(const std::string& input, const std::optional<std::string>& output,
                const char* status, const std::string& reason, std::uint64_t bytes) {
    if (!json_) return;
    Json line;
    PutName(line, "input", input);
    PutName(line, "output", output);
    line["status"] = status;
    line["reason"] = reason.empty() ? Json(nullptr) : Json(reason);
    line["bytes"] = bytes;
    Line(line);
  }

  void Summary(const std::string& text) {
    progress_.Clear();
    if (!quiet_) TellUser(text);
  }

  ProgressLine& Progress() { return progress_; }
  bool WantsJson() const { return json_; }

 private:
  bool json_;
  bool quiet_;
  ProgressLine progress_;
};

// Whether the command could walk a folder, had it been asked (-r).
enum class Walks { No, Yes };

std::string ProblemText(InputProblem problem, Walks walks) {
  switch (problem) {
    case InputProblem::Missing:
      return "no such file or folder";
    case InputProblem::Folder:
      return walks == Walks::Yes ? "is a folder; use -r to walk it" : "is a folder";
    case InputProblem::Link:
      return "is a symbolic link; not followed";
    case InputProblem::NotAFile:
      return "is not a regular file";
    case InputProblem::Unlistable:
      return "cannot list the folder";
  }
  return "cannot be taken";
}

std::string OutcomeText(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::Unreadable:
      return "cannot be read";
    case FileOutcome::Changed:
      return "changed while it was read; not written";
    case FileOutcome::CannotCarry:
      return "holds bytes a cipher file cannot carry (0xFF, 0x02, 0x0F, or a byte 26 before "
             "its end)";
    case FileOutcome::CannotWrite:
      return "cannot write its output";
    case FileOutcome::HeaderTooLong:
      return "header line too long; not a file this program wrote";
    case FileOutcome::BadExtension:
      return "stored extension refused: it reaches out of the folder or names nothing safe";
    case FileOutcome::Exists:
      return "exists; use -f to replace it";
    case FileOutcome::AlreadyWritten:
      return "its output name leads to a file this run has already written; not written";
    case FileOutcome::OtherName:
      return "its output name leads to a file of another name; not written";
    case FileOutcome::ReadOnly:
      return "its output is read-only; not replaced";
    case FileOutcome::NotAtName:
      return "its output was put in place, but the system does not hold it under its name";
    case FileOutcome::FolderRefused:
      return "its output folder is a symbolic link or no folder; nothing written beneath it";
    case FileOutcome::NameNotStored:
      return "its name cannot be stored: its extension holds a control byte, which a cipher "
             "file's header cannot carry";
    case FileOutcome::SwappedMeanwhile:
      return "another program put a file of its own where its output was going, as it was put "
             "in place; that file is left as it is";
    case FileOutcome::Pending:
    case FileOutcome::Written:
      break;
  }
  return {};
}

// Files refused before any try are told apart from those that failed.
const char* StatusOf(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::Written:
      return "written";
    case FileOutcome::HeaderTooLong:
    case FileOutcome::BadExtension:
    case FileOutcome::NameNotStored:
      return "refused";
    default:
      return "not-written";
  }
}

void TellTroubles(Reporter& report, const std::vector<InputTrouble>& troubles, Walks walks) {
  for (const InputTrouble& trouble : troubles) {
    const std::string text = WithSystemReason(ProblemText(trouble.problem, walks), trouble.error);
    report.Tell(trouble.shown, text);
    report.FileLine(trouble.shown, std::nullopt, "refused", text, 0);
  }
}

std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  return text;
}

void TellNothingWritten(Reporter& report) {
  report.Tell("", "nothing written");
  report.Line(Json{{"summary", true}, {"status", "stopped"}});
}

void TellStop(Reporter& report, const RunStop& stop) {
  for (const NameClash& clash : stop.clashes) {
    report.Tell(NameList(clash.names),
                "would all be written as " + clash.output + " (letter case ignored)");
    for (const std::string& name : clash.names)
      report.FileLine(name, clash.output, "refused", "output name clash", 0);
  }
  for (const InputOverwrite& overwrite : stop.overwrites) {
    report.Tell(overwrite.name,
                "its output " + overwrite.output + " is the input " + overwrite.input);
    report.FileLine(overwrite.name, overwrite.output, "refused", "output is an input", 0);
  }
  TellNothingWritten(report);
}

// The current folder, or nullopt once the user has been told that the
// system could not tell it.
const std::optional<std::string>& Known(const std::optional<std::string>& current) {
  if (!current) TellUser("cannot tell the current folder");
  return current;
}

int WriteRun(FileServices& files, const CommandLine& line,
             const std::optional<std::string>& currentFolder) {
  const bool encrypt = line.command == Command::Encrypt;
  const std::optional<std::string>& current = Known(currentFolder);
  if (!current) return Stopped;
  RunEngine run(files, encrypt ? RunKind::Encryption : RunKind::Restoration, std::string());
  // Each cipher file read for its password is kept open for its body, as
  // many as the system lets the run keep; the run's folders, walked next,
  // keep to what those leave.
  if (!encrypt) run.KeepInputsOpen(OpenFileRoom());
  // Outputs are written under the real output folder, opened once here, and
  // shown under the one the user typed.
  const FolderId outputRoot =
      run.Folders().AddRoot(AbsolutePath(*current, line.outputFolder), line.outputFolder);
  const ReachedFolder top = run.Folders().Get(outputRoot);
  if (top.folder == nullptr) {
    std::string why = "no such folder";
    if (top.error == FileError::NotAFolder) {
      why = "is not a folder";
    } else if (top.error != FileError::NotFound) {
      why = WithSystemReason("cannot open the folder", top.systemError);
    }
    TellUser(line.outputFolder + ": " + why);
    return Stopped;
  }

  const std::vector<InputTrouble> troubles =
      AddInputs(files, run, outputRoot, *current, line.paths, line.recursive,
                encrypt ? IsSourceName : IsCipherName);
  const std::size_t all = run.Files().size() + troubles.size();

  std::variant<std::string, PasswordProblem> password =
      RunPassword(line, encrypt ? TerminalAsks::Twice : TerminalAsks::Once);
  if (const auto* problem = std::get_if<PasswordProblem>(&password)) {
    TellUser(problem->message);
    return Stopped;
  }
  run.SetPassword(std::move(std::get<std::string>(password)));

  Reporter report(line, run.Files().size());
  TellTroubles(report, troubles, Walks::Yes);

  RunChoices choices;
  choices.existing = line.force ? Existing::Replace : Existing::Keep;
  // A stored date line that is no number costs its file its time alone.
  choices.afterBadDate = AfterBadDate::TimesGoOn;
  choices.passwords = PasswordCheck::EveryFile;
  choices.unreadable = UnreadableHeader::IsOutcome;

  std::size_t written = 0;
  std::uint64_t bytes = 0;
  RunHooks hooks;
  hooks.wrongPassword = [&](const std::vector<std::size_t>& mismatches) {
    for (std::size_t index : mismatches) {
      const std::string shown = run.ShownInput(run.Files()[index]);
      report.Tell(shown, "the password does not match");
      report.FileLine(shown, std::nullopt, "refused", "the password does not match", 0);
    }
    TellNothingWritten(report);
  };
  hooks.stopped = [&](const RunStop& stop) { TellStop(report, stop); };
  hooks.fileDone = [&](const RunFile& file) {
    if (file.outcome == FileOutcome::Written) {
      ++written;
      bytes += file.bytes;
      // A file written is told in JSON alone: its names are not even put
      // together otherwise.
      if (report.WantsJson())
        report.FileLine(run.ShownInput(file), run.ShownOutput(file), "written", "", file.bytes);
    } else {
      const std::string input = run.ShownInput(file);
      const std::string output = run.ShownOutput(file);
      const std::string reason = WithSystemReason(OutcomeText(file.outcome), file.error);
      const bool aboutOutput = file.outcome == FileOutcome::Exists;
      report.Tell(aboutOutput ? output : input, reason);
      report.FileLine(input, output.empty() ? std::nullopt : std::optional(output),
                      StatusOf(file.outcome), reason, 0);
    }
    report.Progress().FileDone(file.outcome == FileOutcome::Written ? file.bytes : 0);
  };
  hooks.badDate = [&](const RunFile& file, const std::string&) {
    report.Tell(run.ShownInput(file), "stored time is not a number; " + run.ShownOutput(file) +
                                          " keeps the time of its writing");
  };
  if (!WentThrough(run.Run(choices, hooks))) return Stopped;

  report.Summary(std::to_string(written) + " of " + std::to_string(all) + " files written, " +
                 ByteText(bytes));
  report.Line(Json{{"summary", true},
                   {"status", written == all ? "written" : "not-written"},
                   {"files", all},
                   {"written", written},
                   {"bytes", bytes}});
  return written == all ? AllWritten : SomeNotWritten;
}

// The stored time as the user reads it: the local date and time it packs.
std::string DateText(const std::optional<std::int32_t>& packed) {
  if (!packed) return {};
  const std::optional<std::tm> local = UnpackDosDateTime(*packed);
  if (!local) return {};
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local->tm_year + 1900,
                local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec);
  return text;
}

int CheckRun(FileServices& files, const CommandLine& line,
             const std::optional<std::string>& currentFolder) {
  const std::optional<std::string>& current = Known(currentFolder);
  if (!current) return Stopped;
  const NamedFiles found = FindNamedFiles(files, *current, line.paths);
  const std::variant<std::string, PasswordProblem> password = RunPassword(line, TerminalAsks::Once);
  if (const auto* problem = std::get_if<PasswordProblem>(&password)) {
    TellUser(problem->message);
    return Stopped;
  }
  Reporter report(line, found.files.size());
  TellTroubles(report, found.troubles, Walks::No);

  // The engine reads each header and plans each name as a restoration
  // would; nothing is written, and every file is looked at.
  RunEngine run(files, RunKind::Restoration, std::get<std::string>(password));
  for (const NamedFile& input : found.files)
    run.Add(input.path, FolderPart(input.path), Links::Follow);
  const std::vector<std::size_t> mismatches =
      run.CheckPasswords(PasswordCheck::EveryFile, UnreadableHeader::IsOutcome);
  run.PlanRestoredNames();

  std::size_t matching = 0;
  std::size_t next = 0;  // the next of the mismatches, which come in order
  for (std::size_t i = 0; i < run.Files().size(); ++i) {
    const RunFile& file = run.Files()[i];
    const std::string& shown = found.files[i].shown;
    const bool matches = next == mismatches.size() || mismatches[next] != i;
    if (!matches) ++next;
    if (file.outcome == FileOutcome::Unreadable) {
      const std::string reason = WithSystemReason("cannot be read", file.error);
      report.Tell(shown, reason);
      Json unread;
      PutName(unread, "input", shown);
      unread["reason"] = reason;
      report.Line(unread);
      continue;
    }
    if (matches) ++matching;
    const std::optional<std::string> name =
        file.planned ? std::optional<std::string>(file.output) : std::nullopt;
    const std::string date = file.headerOverlong ? std::string() : DateText(file.date);

    std::string text = shown + ": ";
    text += name ? "restores to " + *name
                 : (file.headerOverlong ? "header line too long" : "stored extension refused");
    text += ", ";
    text += date.empty() ? "no valid stored time" : date;
    text += matches ? ", password matches" : ", password does not match";
    if (!line.json) Console::WriteOut(ForPerson(text, Console::ShowsUtf8()) + "\n");
    Json checked;
    PutName(checked, "input", shown);
    PutName(checked, "output", name);
    checked["date"] = date.empty() ? Json(nullptr) : Json(date);
    checked["password"] = matches ? "matches" : "does-not-match";
    report.Line(checked);
  }
  const std::size_t all = found.files.size() + found.troubles.size();
  report.Line(Json{{"summary", true}, {"files", all}, {"matching", matching}});
  return matching == all ? AllWritten : SomeNotWritten;
}

}  // namespace

namespace {

// A report that did not reach standard output is no report: told on
// standard error, it makes the run's status an error. The files of a run
// are written all the same, so that status is 1 there; a command whose
// output is all it does gives 2.
int WithReport(int status, bool writes) {
  const std::optional<std::string> failure = Console::OutFailure();
  if (!failure) return status;
  TellUser("cannot write to standard output: " + *failure);
  return writes ? std::max(status, SomeNotWritten) : Stopped;
}

int RunCommand(const std::variant<CommandLine, UsageError>& read, FileServices& files,
               const std::optional<std::string>& currentFolder);

}  // namespace

int RunTxtcipCli(const std::vector<std::string>& args, FileServices& files,
                 const std::optional<std::string>& currentFolder) {
  const std::variant<CommandLine, UsageError> read = ReadCommandLine(args);
  const bool writes = std::holds_alternative<CommandLine>(read) &&
                      (std::get<CommandLine>(read).command == Command::Encrypt ||
                       std::get<CommandLine>(read).command == Command::Restore);
  return WithReport(RunCommand(read, files, currentFolder), writes);
}

namespace {

int RunCommand(const std::variant<CommandLine, UsageError>& read, FileServices& files,
               const std::optional<std::string>& currentFolder) {
  if (const auto* error = std::get_if<UsageError>(&read)) {
    TellUser(error->message);
    return Stopped;
  }
  const CommandLine& line = std::get<CommandLine>(read);
  switch (line.command) {
    case Command::Help:
      Console::WriteOut(HelpText(line.helpTopic));
      return AllWritten;
    case Command::Version:
      Console::WriteOut("txtcip-cli " TXTCIP_VERSION "\n");
      return AllWritten;
    case Command::Check:
      return CheckRun(files, line, currentFolder);
    case Command::Encrypt:
    case Command::Restore:
      break;
  }
  return WriteRun(files, line, currentFolder);
}

}  // namespace

#include "run/run_engine.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>
#include <utility>

#include "platform/file_names.h"
#include "platform/open_file_room.h"
#include "platform/temporary_name.h"
#include "platform/text_encoding.h"
#include "run/abandoned_temporaries.h"
#include "run/folder_room.h"

namespace {

// The system's error behind an output folder that could not be reached,
// when that is the system's failure rather than a link or file in its place.
SystemError ErrorOfUnreached(const ReachedFolder& folder) {
  return folder.error == FileError::NotAFolder ? 0 : folder.systemError;
}

// The outcome of a file whose folder could not be reached.
FileOutcome UnreachedOutput(FileError error) {
  return error == FileError::NotAFolder ? FileOutcome::FolderRefused : FileOutcome::CannotWrite;
}

bool IdentityBefore(const FileIdentity& a, const FileIdentity& b) {
  return a.volume != b.volume ? a.volume < b.volume : a.index < b.index;
}

// FNV-1a over a folder's folded key and a name's key: outputs of one hash
// are compared by their keys, so that a run of any length holds one number
// per output.
std::uint64_t ClashHash(std::uint64_t folder, const std::string& key) {
  std::uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  for (int shift = 0; shift < 64; shift += 8) mix(static_cast<unsigned char>(folder >> shift));
  for (char c : key) mix(static_cast<unsigned char>(c));
  return hash;
}

}  // namespace

RunEngine::RunEngine(FileServices& files, RunKind kind, std::string password)
    : services_(files, [this] { return LetFilesGo(); }),
      kind_(kind),
      password_(std::move(password)),
      folders_(services_, FolderRoom(OpenFileLimit(), 0)),
      written_([this](WrittenFiles::Place place, const FileIdentity& identity) {
        return OutputStillThere(place, identity);
      }) {}

void RunEngine::KeepInputsOpen(std::size_t count) {
  keepLimit_ = count;
  folders_.SetOpenLimit(FolderRoom(OpenFileLimit(), count));
}

bool RunEngine::LetFilesGo() {
  // The kept inputs go first, all at once: each costs only its opening
  // again, where a folder may cost the folders down to it.
  std::size_t closed = 0;
  if (keepLimit_ > 0) {
    keepLimit_ = 0;
    for (RunFile& file : files_) {
      if (file.kept == nullptr) continue;
      file.kept.reset();
      ++closed;
    }
  }
  return closed > 0 || folders_.LetGo();
}

void RunEngine::Add(FolderId inputFolder, std::string input, Links links, FolderId outputFolder) {
  RunFile file;
  file.inputFolder = inputFolder;
  file.outputFolder = outputFolder;
  file.links = links;
  if (kind_ == RunKind::Encryption) {
    // The header keeps the source's extension: one it cannot carry (a
    // control byte) would restore to another name, its bytes in the text.
    const std::optional<std::string> extension = HostToCp932(FileExtension(input));
    if (!extension || !CanStoreInHeader(*extension)) {
      file.outcome = FileOutcome::NameNotStored;
    } else {
      file.output = CipherName(input);
      file.planned = true;
    }
  }
  file.input = std::move(input);
  files_.push_back(std::move(file));
}

void RunEngine::Add(const std::string& inputPath, const std::string& outputFolder, Links links) {
  // A folder that cannot be opened stays in the tree as refused, and its
  // files fail when they are read or written.
  const FolderId in = folders_.AddRoot(FolderPart(inputPath), "");
  const FolderId out = folders_.AddRoot(outputFolder, "");
  Add(in, FileNamePart(inputPath), links, out);
}

std::string RunEngine::ShownInput(const RunFile& file) const {
  return folders_.Shown(file.inputFolder, file.input);
}

std::string RunEngine::ShownOutput(const RunFile& file) const {
  if (!file.planned) return {};
  return folders_.Shown(file.outputFolder, file.output);
}

std::string RunEngine::OutputPath(const RunFile& file) const {
  if (!file.planned) return {};
  return JoinPath(folders_.Path(file.outputFolder), file.output);
}

RunEnd RunEngine::Run(const RunChoices& choices, const RunHooks& hooks) {
  if (kind_ == RunKind::Restoration) {
    // Every file must hold the run's password before anything is written,
    // so that a wrong entry restores nothing at all.
    const std::vector<std::size_t> mismatches =
        CheckPasswords(choices.passwords, choices.unreadable);
    if (!mismatches.empty()) {
      if (hooks.wrongPassword) hooks.wrongPassword(mismatches);
      return RunEnd::WrongPassword;
    }
    if (hooks.passwordsMatched) hooks.passwordsMatched();
    PlanRestoredNames();
  }
  const RunStop stop = CheckOutputs();
  if (stop.Stops()) {
    if (hooks.stopped) hooks.stopped(stop);
    return RunEnd::Stopped;
  }
  if (hooks.confirm && !hooks.confirm()) return RunEnd::Cancelled;
  WritePass(choices.existing, choices.afterBadDate, hooks.fileDone);
  return TellBadDates(hooks.badDate) ? RunEnd::Finished : RunEnd::FinishedTimesStopped;
}

std::vector<std::size_t> RunEngine::CheckPasswords(PasswordCheck check,
                                                   UnreadableHeader unreadable) {
  std::vector<std::size_t> mismatches;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    RunFile& file = files_[i];
    const ReachedFolder folder = folders_.Get(file.inputFolder);
    std::unique_ptr<InputFile> in;
    if (folder.folder != nullptr) in = services_.OpenRead(*folder.folder, file.input, file.links);
    std::optional<HeaderLines> header;
    if (in != nullptr) header = ReadHeaderLines(*in);
    const SystemError headerError =
        folder.folder == nullptr ? folder.systemError : (header ? 0 : services_.LastError());
    if (header && kept_ < keepLimit_) {
      file.kept = std::move(in);
      ++kept_;
    }
    // A link that is not to be followed is no cipher file of the folder's:
    // it is told as unreadable, and says nothing of the password, whatever
    // the run makes of a header it cannot read.
    const bool refusedLink = !header && in == nullptr && folder.folder != nullptr &&
                             file.links == Links::Refuse &&
                             services_.KindOf(*folder.folder, file.input) == EntryKind::Link;
    if (!header && (unreadable == UnreadableHeader::IsOutcome || refusedLink)) {
      file.outcome = FileOutcome::Unreadable;
      file.error = headerError;
      continue;
    }
    if (header) {
      // What the rest of the run needs of the header is kept, and the rest
      // goes: a run may check any number of files.
      file.headerRead = true;
      file.headerOverlong = header->overlong;
      file.headerStamp = header->stamp;
      if (!header->overlong) {
        file.date = StoredDate(header->line2);
        if (!file.date) badDateLines_[i] = header->line2;
        file.output = StoredExtension(header->line1);
      }
    }
    const std::optional<std::string> stored = header ? StoredPassword(header->line1) : std::nullopt;
    if (stored && *stored == password_) continue;
    mismatches.push_back(i);
    if (check == PasswordCheck::StopAtFirstMismatch) break;
  }
  return mismatches;
}

void RunEngine::PlanRestoredNames() {
  for (RunFile& file : files_) {
    if (file.outcome != FileOutcome::Pending || !file.headerRead || file.planned) continue;
    if (file.headerOverlong) {
      file.outcome = FileOutcome::HeaderTooLong;
      continue;
    }
    std::optional<std::string> name = RestoredName(file.input, file.output);
    if (!name) {
      file.output.clear();
      file.outcome = FileOutcome::BadExtension;
      continue;
    }
    file.output = std::move(*name);
    file.planned = true;
  }
}

std::vector<NameClash> RunEngine::FindOutputClashes() const {
  // Two inputs of one output name would leave only the later one's output,
  // and the user would never learn that the earlier one was lost. Letter
  // case is ignored in the folders' names as in the files', since the
  // output folder may not tell it apart. Outputs are sorted by a hash of
  // their folder's folded key and their name's key, each group of one hash
  // in the run's order; within it, outputs of one key clash.
  std::vector<std::pair<std::uint64_t, std::size_t>> hashes;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const RunFile& file = files_[i];
    if (file.outcome != FileOutcome::Pending || !file.planned) continue;
    hashes.emplace_back(ClashHash(folders_.FoldedKey(file.outputFolder), NameKey(file.output)), i);
  }
  std::sort(hashes.begin(), hashes.end());
  // Each clash with the file it first appears in, for the order of the report.
  std::vector<std::pair<std::size_t, NameClash>> found;
  for (std::size_t start = 0; start < hashes.size();) {
    std::size_t end = start + 1;
    while (end < hashes.size() && hashes[end].first == hashes[start].first) ++end;
    if (end - start > 1) {
      // The few outputs of one hash are grouped by the keys of their whole
      // paths.
      std::vector<std::pair<std::string, std::size_t>> keyed;
      for (std::size_t at = start; at < end; ++at) {
        const RunFile& file = files_[hashes[at].second];
        keyed.emplace_back(NameKey(OutputPath(file)), hashes[at].second);
      }
      std::stable_sort(keyed.begin(), keyed.end());
      for (std::size_t from = 0; from < keyed.size();) {
        std::size_t to = from + 1;
        while (to < keyed.size() && keyed[to].first == keyed[from].first) ++to;
        if (to - from > 1) {
          NameClash clash{{}, ShownOutput(files_[keyed[from].second])};
          for (std::size_t at = from; at < to; ++at)
            clash.names.push_back(ShownInput(files_[keyed[at].second]));
          found.emplace_back(keyed[from].second, std::move(clash));
        }
        from = to;
      }
    }
    start = end;
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<NameClash> clashes;
  clashes.reserve(found.size());
  for (auto& [index, clash] : found) clashes.push_back(std::move(clash));
  return clashes;
}

void RunEngine::SurveyOutputs() {
  if (surveyed_) return;
  surveyed_ = true;
  surveys_.assign(folders_.Size(), Survey::NotLooked);
  // The files of each output folder together, in the run's order.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < files_.size(); ++i)
    if (files_[i].outcome == FileOutcome::Pending && files_[i].planned) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return files_[a].outputFolder < files_[b].outputFolder;
  });
  for (std::size_t start = 0; start < order.size();) {
    const FolderId id = files_[order[start]].outputFolder;
    std::size_t end = start;
    while (end < order.size() && files_[order[end]].outputFolder == id) ++end;
    const ReachedFolder folder = folders_.Get(id, Reach::Open);
    std::optional<std::vector<FolderEntry>> entries;
    if (folder.folder != nullptr) entries = services_.List(*folder.folder);
    if (folder.folder == nullptr && folder.error != FileError::NotFound) {
      // A link or a file where the folder goes: nothing is written beneath.
      for (std::size_t at = start; at < end; ++at) {
        files_[order[at]].outcome = UnreachedOutput(folder.error);
        files_[order[at]].error = ErrorOfUnreached(folder);
      }
    } else if (folder.folder == nullptr || entries) {
      // A folder that is not there holds nothing yet.
      std::unordered_set<std::string_view> names;
      bool temporaries = false;
      if (entries) {
        names.reserve(entries->size());
        for (const FolderEntry& entry : *entries) {
          names.insert(entry.name);
          temporaries = temporaries || IsTemporaryName(entry.name);
        }
      }
      for (std::size_t at = start; at < end; ++at) {
        RunFile& file = files_[order[at]];
        file.seen = names.count(file.output) != 0 ? OutputSeen::Taken : OutputSeen::Free;
      }
      surveys_[id] = temporaries ? Survey::HoldsTemporaries : Survey::Looked;
    }
    start = end;
  }
}

std::vector<InputOverwrite> RunEngine::FindOverwrittenInputs() {
  // Only an output that stands already can be an input; where none does,
  // the inputs are not even looked at.
  std::vector<std::pair<FileIdentity, std::size_t>> outputs;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const RunFile& file = files_[i];
    if (file.outcome != FileOutcome::Pending || file.seen != OutputSeen::Taken) continue;
    const ReachedFolder folder = folders_.Get(file.outputFolder);
    if (folder.folder == nullptr) continue;
    if (const auto identity = services_.NameIdentity(*folder.folder, file.output))
      outputs.emplace_back(*identity, i);
  }
  if (outputs.empty()) return {};
  // An input is known by its entry (a link at its name is replaced by a
  // rename over that name) and by the file it leads to. Both are sorted,
  // so that a run of any length looks each output up at once.
  std::vector<std::pair<FileIdentity, std::size_t>> inputs;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const RunFile& file = files_[i];
    const ReachedFolder folder = folders_.Get(file.inputFolder);
    if (folder.folder == nullptr) continue;
    if (const auto entry = services_.NameIdentity(*folder.folder, file.input))
      inputs.emplace_back(*entry, i);
    if (file.links == Links::Follow)
      if (const auto stamp = services_.Stamp(*folder.folder, file.input, Links::Follow))
        inputs.emplace_back(stamp->identity, i);
  }
  std::stable_sort(inputs.begin(), inputs.end(),
                   [](const auto& a, const auto& b) { return IdentityBefore(a.first, b.first); });
  std::vector<InputOverwrite> overwrites;
  for (const auto& [identity, index] : outputs) {
    const auto found = std::lower_bound(inputs.begin(), inputs.end(), identity,
                                        [](const auto& known, const FileIdentity& wanted) {
                                          return IdentityBefore(known.first, wanted);
                                        });
    if (found == inputs.end() || !(found->first == identity)) continue;
    // Of the inputs of that identity, the first in the run's order: the
    // stable sort keeps them in it.
    overwrites.push_back(InputOverwrite{ShownInput(files_[index]), ShownOutput(files_[index]),
                                        ShownInput(files_[found->second])});
  }
  return overwrites;
}

bool RunEngine::IsInput(const Folder& folder, const std::string& name) {
  // Known by identity, so that an input reached under another name, or
  // through another folder, counts too; the inputs are looked at only once
  // a name of the temporary files' form is met, which is rare.
  const std::optional<FileIdentity> identity = services_.NameIdentity(folder, name);
  if (!identity) return true;
  if (!inputIdentities_) {
    inputIdentities_.emplace();
    for (const RunFile& file : files_) {
      const ReachedFolder in = folders_.Get(file.inputFolder);
      if (in.folder == nullptr) continue;
      if (const auto entry = services_.NameIdentity(*in.folder, file.input))
        inputIdentities_->insert({entry->volume, entry->index});
      if (file.links == Links::Follow)
        if (const auto stamp = services_.Stamp(*in.folder, file.input, Links::Follow))
          inputIdentities_->insert({stamp->identity.volume, stamp->identity.index});
    }
  }
  return inputIdentities_->count({identity->volume, identity->index}) != 0;
}

bool RunEngine::OutputStillThere(std::size_t index, const FileIdentity& identity) {
  const RunFile& file = files_[index];
  const ReachedFolder folder = folders_.Get(file.outputFolder);
  if (folder.folder == nullptr) return true;
  return services_.NameIdentity(*folder.folder, file.output) == std::optional(identity);
}

RunStop RunEngine::CheckOutputs() {
  RunStop stop;
  stop.clashes = FindOutputClashes();
  if (!stop.clashes.empty()) return stop;
  SurveyOutputs();
  stop.overwrites = FindOverwrittenInputs();
  return stop;
}

FileOutcome RunEngine::WriteOne(std::size_t index, const Folder& inputFolder,
                                const Folder& outputFolder, Existing existing) {
  RunFile& file = files_[index];
  const SourceEntry source{inputFolder, file.input, file.links};
  const TargetEntry target{outputFolder, file.output};
  CommitPlan plan;
  // Keeping what exists, no output can land on one of the run's own: it
  // only ever takes a free name.
  const bool replace = existing == Existing::Replace;
  plan.written = replace ? &written_ : nullptr;
  plan.place = index;
  plan.replace = replace;
  plan.seenFree = file.seen == OutputSeen::Free;
  if (kind_ == RunKind::Restoration) {
    // The body restored must be that of the header whose password was
    // checked, and its time the one that header holds.
    if (!timesStopped_) plan.date = file.date;
    BodyRestore how;
    if (file.headerRead) how.headerStamp = file.headerStamp;
    how.commit = plan;
    how.opened = std::move(file.kept);
    const FileWrite extracted = ExtractBody(services_, source, target, std::move(how));
    file.bytes = extracted.bytes;
    file.error = extracted.error;
    return extracted.outcome;
  }
  // The header stores the extension in CP932; Add refused a file whose
  // extension has no such form, so this only keeps the two in step.
  const std::optional<std::string> extension = HostToCp932(FileExtension(file.input));
  if (!extension) return FileOutcome::NameNotStored;
  // The date is the one of the very source read, as it was opened, and the
  // cipher file takes it as its time.
  CipherWrite how;
  how.password = password_;
  how.extension = *extension;
  how.time = OutputTime::SourceDate;
  how.commit = plan;
  const FileWrite written = WriteCipherFile(services_, source, target, how);
  file.date = written.date;
  file.bytes = written.bytes;
  file.error = written.error;
  return written.outcome;
}

void RunEngine::WritePass(Existing existing, AfterBadDate afterBadDate,
                          const std::function<void(const RunFile&)>& done) {
  afterBadDate_ = afterBadDate;
  SurveyOutputs();
  surveys_.resize(folders_.Size(), Survey::NotLooked);
  for (std::size_t i = 0; i < files_.size(); ++i) {
    RunFile& file = files_[i];
    if (file.outcome == FileOutcome::Pending && !file.planned)
      file.outcome = FileOutcome::CannotWrite;
    if (file.outcome == FileOutcome::Pending) {
      if (existing == Existing::Keep && file.seen == OutputSeen::Taken) {
        // An output found at once is not even read for; one that another
        // program puts there while the file is written is kept all the same.
        file.outcome = FileOutcome::Exists;
      } else {
        // The input's folder first: an output folder is made only for a
        // file that can be read.
        const ReachedFolder input = folders_.Get(file.inputFolder);
        const ReachedFolder folder = input.folder == nullptr
                                         ? ReachedFolder{}
                                         : folders_.Get(file.outputFolder, Reach::Make);
        if (input.folder == nullptr) {
          file.outcome = FileOutcome::Unreadable;
          file.error = input.systemError;
        } else if (folder.folder == nullptr) {
          file.outcome = UnreachedOutput(folder.error);
          file.error = ErrorOfUnreached(folder);
        } else {
          // A copy killed while it wrote may have left a temporary file
          // where the system could not remove it with the copy; each folder
          // this run writes into is cleared of those once, before its first
          // output. A folder the run made holds none.
          Survey& survey = surveys_[file.outputFolder];
          if (survey == Survey::HoldsTemporaries || (survey == Survey::NotLooked && !folder.made)) {
            RemoveAbandonedTemporaries(services_, *folder.folder, [&](const std::string& name) {
              return IsInput(*folder.folder, name);
            });
          }
          survey = Survey::Cleared;
          file.outcome = WriteOne(i, *input.folder, *folder.folder, existing);
        }
      }
      // Outputs after the first whose stored date is no integer keep the
      // time of their writing, where the front end says so.
      if (file.outcome == FileOutcome::Written && afterBadDate_ == AfterBadDate::NoMoreTimes &&
          badDateLines_.count(i) != 0)
        timesStopped_ = true;
    }
    // A file kept open for its body closes once it is done with.
    if (file.kept != nullptr) file.kept.reset();
    if (done) done(file);
  }
}

bool RunEngine::TellBadDates(
    const std::function<void(const RunFile&, const std::string& line2)>& badDate) {
  for (const auto& [index, line] : badDateLines_) {
    const RunFile& file = files_[index];
    if (file.outcome != FileOutcome::Written) continue;
    if (badDate) badDate(file, line);
    if (afterBadDate_ == AfterBadDate::NoMoreTimes) return false;
  }
  return true;
}

std::vector<const RunFile*> RunEngine::NotWritten() const {
  std::vector<const RunFile*> failed;
  for (const RunFile& file : files_)
    if (file.outcome != FileOutcome::Written) failed.push_back(&file);
  return failed;
}

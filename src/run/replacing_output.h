#pragma once

// Writes a file that takes the place of a final name in a folder only once it
// is complete, so that a failed or killed run leaves any earlier file of the
// name as it was and nothing half-written beside it. The file is written
// unnamed where the system allows it, otherwise under a random name in the
// folder, reachable by its owner only until it is put in place, and carries
// its permissions and its time before it takes the final name. An existing
// symbolic link at the final name is replaced as a name, never followed.
// What is not committed is removed when the object goes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_services.h"
#include "run/file_outcome.h"
#include "run/written_files.h"

// What a commit is to do, beside putting the file in place.
struct CommitPlan {
  // The files the run has put in place so far: the output is kept off
  // every one of them, and they learn it, at `place`, once it stands.
  WrittenFiles* written = nullptr;
  // Whether a file at the final name is replaced; without, the file only
  // ever takes a free name.
  bool replace = true;
  // The last-write time the file is given before it takes its name, as an
  // MS-DOS packed date and time; an invalid one sets nothing.
  std::optional<std::int32_t> date;
  // Whether the run found the final name free a moment ago (its folder was
  // listed, or made by the run): the commit then tries the free name first,
  // without a look.
  bool seenFree = false;
  // Where the run puts the output, in the written files' terms.
  WrittenFiles::Place place = 0;
};

class ReplacingOutput {
 public:
  // nullopt when no temporary file can be created in `folder`, which must
  // outlive the object.
  static std::optional<ReplacingOutput> Begin(FileServices& files, const Folder& folder,
                                              std::string finalName);

  ReplacingOutput(ReplacingOutput&& other) noexcept;
  ReplacingOutput& operator=(ReplacingOutput&&) = delete;
  ~ReplacingOutput();

  [[nodiscard]] bool Write(const char* data, std::size_t size);
  // Gives the file the permissions of the file it replaces (a new file's
  // when it replaces none) and the plan's time, closes it and puts it in
  // place, waiting first until it is on the disk when it replaces an
  // earlier file. It is put in place only while its temporary name still
  // leads to the file written here, and never over a file the folder holds
  // under a name other than the final one, letter case aside, nor over one
  // of the plan's written files, nor over a file that took the final name
  // after it was looked at: SwappedMeanwhile then, as when another file took
  // the temporary name. Afterwards the final name must lead to the file
  // written (looked up again where the folder may change names); NotAtName
  // when it does not, with the file left wherever the system put it.
  // Without `replace` the file only ever takes a free name: Exists when any
  // entry has it by then, however late it came. After any other failure the
  // temporary file is gone and the final name is untouched.
  [[nodiscard]] FileOutcome Commit(const CommitPlan& plan);
  // The system's error behind the latest failure of Write or Commit, for an
  // outcome of CannotWrite; 0 for the other outcomes, whose reason is the
  // outcome itself.
  SystemError Error() const { return error_; }
  // Commit without a run's memory: true once the file is in place.
  [[nodiscard]] bool Commit() { return Commit(CommitPlan{}) == FileOutcome::Written; }

 private:
  ReplacingOutput(FileServices& files, const Folder& folder, std::string finalName,
                  std::unique_ptr<OutputFile> file);
  // The written file's identity, asked of it while it is open.
  FileIdentity Identity();
  // Gives an unnamed file a temporary name in its folder.
  [[nodiscard]] bool LinkUnderTemporaryName();
  // Whether the file at the final name, of identity `there`, may be
  // replaced; FileOutcome::Written when it may. When it may not, the
  // written file is discarded.
  [[nodiscard]] FileOutcome MayReplace(const FileIdentity& there, const CommitPlan& plan);
  // Whether the final name is the name under which its folder holds the
  // file it leads to, letter case aside.
  [[nodiscard]] bool FinalNameHeld();
  // Closes the file, which now stands at the final name, checks that the
  // name leads to it and tells the plan's written files.
  [[nodiscard]] FileOutcome Placed(const CommitPlan& plan);
  void Discard();

  FileServices* files_;
  const Folder* folder_;
  std::string finalName_;
  std::unique_ptr<OutputFile> file_;
  std::optional<FileIdentity> identity_;
  // The name the file has been given, once it has one.
  std::string named_;
  SystemError error_ = 0;
  bool done_ = false;
};

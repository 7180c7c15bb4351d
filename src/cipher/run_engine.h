#pragma once

// The rules of a run, kept once for every front end: how outputs are named,
// which planned outputs clash or would land on an input, each file written
// through a temporary file and checked against its stamps, times set only
// once every file is written, and what became of each file. It works on a
// list of planned files of any length; the window's runs and the command
// line make that list and tell the user, in their own words, what the
// engine found. It shows nothing and asks nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/cipher_file.h"
#include "cipher/run_report.h"
#include "cipher/written_files.h"
#include "platform/file_services.h"

inline constexpr std::string_view CipherExtension = ".CIP";

enum class RunKind {
  Encryption,   // sources to cipher files
  Restoration,  // cipher files back to their text
};

// What became of one planned file.
enum class FileOutcome {
  Pending,         // not written yet
  Written,         // its output is in place
  Unreadable,      // the input cannot be opened or read
  Changed,         // the input changed, or another file took its name, while it was read
  CannotCarry,     // the source holds bytes the format cannot carry
  CannotWrite,     // the output cannot be created, written or put in place
  HeaderTooLong,   // a header line of the cipher file is longer than any this program writes
  BadExtension,    // the stored extension reaches out of the folder or names nothing safe
  Exists,          // the output exists, and the run was told not to replace it
  AlreadyWritten,  // the output name leads to a file this run has already written
  OtherName,       // the output name leads to a file the folder holds under another name
  ReadOnly,        // the file at the output name is read-only, and stays as it is
  NotAtName,       // once put in place, the output is not found under its name
};

struct RunFile {
  std::string name;          // the input as the user knows it
  std::string input;         // the path the run reads
  std::string outputFolder;  // where the output goes
  std::string outputShown;   // that folder as the user knows it; empty shows the name alone
  std::string outputName;    // the output as the user knows it; empty until planned
  std::string output;        // the path the run writes; empty until planned or when refused
  // A restoration's header as the password check read it: the body restored
  // must be the one behind this header.
  std::optional<HeaderLines> header;
  // An encryption's source time as its header took it, once written.
  std::optional<std::int32_t> sourceDate;
  FileOutcome outcome = FileOutcome::Pending;
};

// The name, not a path, that the cipher file at `cipherPath` is restored to
// under `storedExtension` (CP932 bytes, as stored), or nullopt when that
// extension is refused for reaching out of the folder or naming no file.
std::optional<std::string> RestoredName(const std::string& cipherPath,
                                        std::string_view storedExtension);

// A source's cipher file name: its name with the extension replaced by ".CIP".
std::string CipherName(const std::string& sourcePath);

// Why a run stops before anything is written.
struct RunStop {
  std::vector<NameClash> clashes;
  std::vector<InputOverwrite> overwrites;
  bool Stops() const { return !clashes.empty() || !overwrites.empty(); }
};

// One run over a list of planned files. The calls come in the order of a
// run: the front end adds the files, restoration checks the passwords and
// plans the names, the outputs are checked, then written, then given their
// times. Everything a run learns of its files lives here.
class RunEngine {
 public:
  RunEngine(FileServices& files, RunKind kind, std::string password);

  // An encryption's file gets its output planned at once, in `outputFolder`;
  // a restoration's only once its header is read (PlanRestoredNames).
  // `outputShown` is that folder as the user knows it, under which the
  // output's name is shown; empty shows the name alone.
  void Add(std::string name, std::string input, std::string outputFolder,
           std::string outputShown = {});

  // Makes room for `count` files in all, so that a long list is held once.
  void Reserve(std::size_t count) { files_.reserve(count); }

  std::vector<RunFile>& Files() { return files_; }
  const std::vector<RunFile>& Files() const { return files_; }

  // Restoration: reads each file's header and compares its stored password,
  // byte for byte, with the run's. Returns the indexes of the files whose
  // header holds another password or none; with `stopAtFirst` it stops
  // looking at the first. A file whose header cannot be read counts as not
  // matching unless `unreadableIsOutcome`, which lists it as Unreadable.
  std::vector<std::size_t> CheckPasswords(bool stopAtFirst, bool unreadableIsOutcome);

  // Restoration: plans each checked file's output from its stored
  // extension, or lists it as HeaderTooLong or BadExtension.
  void PlanRestoredNames();

  // Two planned outputs of one name (letter case ignored), or an output that
  // already stands where the run reads one of its files, stop the run.
  RunStop CheckOutputs();

  // Writes every pending file, in order, through a temporary file, after
  // clearing each output folder of the temporary files of earlier runs that
  // died. No output is put over a file this run has written. Without
  // `replace` an existing output is left as it is and the file is listed as
  // Exists, even when it appeared while the file was written. `done` hears
  // of each file once its outcome is known.
  void WritePass(bool replace, const std::function<void(const RunFile&)>& done = {});

  // Gives every written output its time: the source's for an encryption,
  // the stored one for a restoration. A stored date line that is not an
  // integer is handed to `badDate`, which says whether the pass goes on.
  // False when it stopped there.
  bool TimePass(const std::function<bool(const RunFile&, const std::string& line2)>& badDate = {});

  // The files that were not written, with their outcome, in order.
  std::vector<const RunFile*> NotWritten() const;

 private:
  FileOutcome WriteOne(RunFile& file, bool replace);

  FileServices& services_;
  RunKind kind_;
  std::string password_;
  std::vector<RunFile> files_;
  WrittenFiles written_;
};

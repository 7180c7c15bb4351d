#include "cipher/overwritten_inputs.h"

#include <optional>

#include "platform/file_names.h"

std::vector<InputOverwrite> FindOverwrittenInputs(FileServices& files,
                                                  const std::vector<PlannedFile>& planned) {
  // An input is known by its entry (a link at its name is replaced by a
  // rename over that name) and by the file it leads to.
  struct InputIdentities {
    const PlannedFile* file;
    std::optional<FileIdentity> entry;
    std::optional<FileIdentity> target;
  };
  std::vector<InputIdentities> inputs;
  for (const PlannedFile& file : planned) {
    const std::optional<FileStamp> stamp = files.Stamp(file.input);
    inputs.push_back(InputIdentities{&file, files.NameIdentity(file.input),
                                     stamp ? std::optional(stamp->identity) : std::nullopt});
  }

  std::vector<InputOverwrite> overwrites;
  for (const PlannedFile& file : planned) {
    const std::optional<FileIdentity> output = files.NameIdentity(file.output);
    if (!output) continue;
    for (const InputIdentities& input : inputs) {
      if (input.entry != output && input.target != output) continue;
      overwrites.push_back(InputOverwrite{
          file.name, file.outputName.empty() ? FileNamePart(file.output) : file.outputName,
          input.file->name});
      break;
    }
  }
  return overwrites;
}

#include "cipher/overwritten_inputs.h"

#include <algorithm>
#include <optional>

#include "platform/file_names.h"

namespace {

// An identity with the first input, in the run's order, that has it.
struct KnownIdentity {
  FileIdentity identity;
  std::size_t input;
};

bool IdentityBefore(const FileIdentity& a, const FileIdentity& b) {
  return a.volume != b.volume ? a.volume < b.volume : a.index < b.index;
}

}  // namespace

std::vector<InputOverwrite> FindOverwrittenInputs(FileServices& files,
                                                  const std::vector<PlannedFile>& planned) {
  // An input is known by its entry (a link at its name is replaced by a
  // rename over that name) and by the file it leads to. Both are sorted,
  // so that a run of any length looks each output up at once.
  std::vector<KnownIdentity> inputs;
  inputs.reserve(planned.size() * 2);
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const std::string input(planned[i].input);
    if (const std::optional<FileIdentity> entry = files.NameIdentity(input))
      inputs.push_back(KnownIdentity{*entry, i});
    if (const std::optional<FileStamp> stamp = files.Stamp(input))
      inputs.push_back(KnownIdentity{stamp->identity, i});
  }
  std::stable_sort(inputs.begin(), inputs.end(),
                   [](const KnownIdentity& a, const KnownIdentity& b) {
                     return IdentityBefore(a.identity, b.identity);
                   });

  std::vector<InputOverwrite> overwrites;
  for (const PlannedFile& file : planned) {
    const std::optional<FileIdentity> output = files.NameIdentity(std::string(file.output));
    if (!output) continue;
    const auto found =
        std::lower_bound(inputs.begin(), inputs.end(), *output,
                         [](const KnownIdentity& known, const FileIdentity& identity) {
                           return IdentityBefore(known.identity, identity);
                         });
    if (found == inputs.end() || !(found->identity == *output)) continue;
    // Of the inputs of that identity, the first in the run's order: the
    // stable sort keeps them in it.
    overwrites.push_back(InputOverwrite{
        std::string(file.name),
        file.outputName.empty() ? FileNamePart(file.output) : std::string(file.outputName),
        std::string(planned[found->input].name)});
  }
  return overwrites;
}

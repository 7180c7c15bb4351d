#include "cipher/abandoned_temporaries.h"

#include <optional>
#include <vector>

#include "platform/file_names.h"
#include "platform/temporary_name.h"

void RemoveAbandonedTemporaries(FileServices& files, const std::string& folder) {
  const std::optional<std::vector<std::string>> names = files.ListFolder(folder);
  if (!names) return;
  for (const std::string& name : *names) {
    if (!IsTemporaryName(name)) continue;
    // A file still held belongs to a copy at work and stays; one that
    // cannot be removed stays too, and is no reason to stop a run.
    [[maybe_unused]] const bool removed = files.RemoveUnheld(JoinPath(folder, name));
  }
}

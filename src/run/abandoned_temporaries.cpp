#include "run/abandoned_temporaries.h"

#include <optional>
#include <vector>

#include "platform/temporary_name.h"

void RemoveAbandonedTemporaries(FileServices& files, const Folder& folder,
                                const std::function<bool(const std::string& name)>& keep) {
  const std::optional<std::vector<FolderEntry>> entries = files.List(folder);
  if (!entries) return;
  for (const FolderEntry& entry : *entries) {
    if (!IsTemporaryName(entry.name) || (keep && keep(entry.name))) continue;
    // A file still held belongs to a copy at work and stays; one that
    // cannot be removed stays too, and is no reason to stop a run.
    [[maybe_unused]] const bool removed = files.RemoveUnheld(folder, entry.name);
  }
}

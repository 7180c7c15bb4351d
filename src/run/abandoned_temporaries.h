#pragma once

// Clears a folder of the temporary files that runs of earlier copies left
// behind when they died before putting them in place: where the system
// cannot remove such a file with the copy that made it, the next run does.
// Only files of the temporary name's form that no running copy holds are
// removed; nothing else in the folder is touched.

#include <functional>
#include <string>

#include "platform/file_services.h"

// `keep` tells of a name of the form that must stay all the same: one of the
// run's own inputs is never taken for a leftover.
void RemoveAbandonedTemporaries(FileServices& files, const Folder& folder,
                                const std::function<bool(const std::string& name)>& keep = {});

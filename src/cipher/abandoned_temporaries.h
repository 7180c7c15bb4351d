#pragma once

// Clears a folder of the temporary files that runs of earlier copies left
// behind when they died before putting them in place: where the system
// cannot remove such a file with the copy that made it, the next run does.
// Only files of the temporary name's form that no running copy holds are
// removed; nothing else in the folder is touched.

#include <string>

#include "platform/file_services.h"

void RemoveAbandonedTemporaries(FileServices& files, const Folder& folder);

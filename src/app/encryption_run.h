#pragma once

// The encryption run: one cipher file in DestDir for every marked source,
// carrying the source's last-write time. Sources are only read.

#include "app/shared_state.h"
#include "app/window_operations.h"
#include "platform/file_services.h"

void EncryptionRun(SharedState& state, WindowOperations& window, FileServices& files);

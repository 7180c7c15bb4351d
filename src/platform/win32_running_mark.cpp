#include <windows.h>

#include "platform/running_mark.h"

void HoldRunningMark() {
  // The handle stays open for the life of the process and goes with it,
  // however it ends. A second copy opens the same mutex: nobody owns it,
  // its being there is the mark.
  static const HANDLE mark = CreateMutexW(nullptr, FALSE, RunningMarkName);
  (void)mark;
}

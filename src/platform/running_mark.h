#pragma once

// Makes a running copy of the program findable by the installer and the
// uninstaller, which must not replace or remove a program file in use: on
// Windows a named mutex of the program's own, held until the process ends,
// the usual way installers find a running application. Both programs hold
// the same one. Nothing on other systems, whose packages replace a running
// program's files without harm.

// The mutex's name in the session's namespace; the installer looks for it.
inline constexpr const wchar_t* RunningMarkName = L"Local\\io.github.txtcip.running";

#ifdef _WIN32
void HoldRunningMark();
#else
inline void HoldRunningMark() {}
#endif

#pragma once

// How many files the process may have open, and how many of them a run may
// keep open beside what it needs anyway (its folders, its outputs, the
// standard streams). Asking for the room first raises, on POSIX, the
// process's soft limit on open files to its hard limit, as a program that
// uses no select() may do, up to a bound that keeps the room's cost small.

#include <cstddef>
#include <optional>

// The process's limit on open files as it stands (on POSIX its soft limit,
// which counts every descriptor it has open); nullopt where the system sets
// none a run could meet: on Windows, or where the limit is unlimited.
std::optional<std::size_t> OpenFileLimit();

// How many files a run may keep open beside what it needs anyway; 0 at a
// limit too low to keep any.
std::size_t OpenFileRoom();

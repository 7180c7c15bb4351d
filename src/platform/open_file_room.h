#pragma once

// How many files a run may keep open beside what it needs anyway (its
// folders, its outputs, the standard streams): on POSIX the process's soft
// limit on open files is raised to its hard limit first, as a program that
// uses no select() may do, up to a bound that keeps the room's cost small.

#include <cstddef>

std::size_t OpenFileRoom();

#pragma once

// Makes a path the user typed into one the file services take: they take
// absolute paths only (on Windows a relative one is refused outright), so a
// relative path is joined to the current folder. What the user is shown
// stays as typed.

#include <string>

std::string AbsolutePath(const std::string& currentFolder, const std::string& path);

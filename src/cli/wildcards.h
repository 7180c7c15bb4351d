#pragma once

// Expands "*" and "?" in the file name part of arguments, as a Unix shell
// would before the program starts: the Windows shell hands them over as
// typed. Names compare as the host's folders compare them. An argument that
// matches nothing stays as it is, so that the run tells it is missing, and
// so do options and "/?", the Windows form of a request for help.

#include <string>
#include <vector>

#include "platform/file_services.h"

std::vector<std::string> ExpandWildcards(FileServices& files, const std::string& currentFolder,
                                         const std::vector<std::string>& args);

// Whether `name` matches `pattern`, where "*" stands for any run of
// characters and "?" for one byte; letters compare by NameKey.
bool MatchesWildcard(const std::string& pattern, const std::string& name);

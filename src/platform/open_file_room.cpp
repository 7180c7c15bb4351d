#include "platform/open_file_room.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

#ifndef _WIN32
namespace {

// More kept files than this would cost more memory than reopening them
// costs time.
constexpr rlim_t Bound = 16384;
// What a run needs open beside the files it keeps: its folders (at most 64),
// an output and its input, the standard streams, a password's descriptor,
// with room to spare for descriptors the process was started with.
constexpr rlim_t Needed = 256;

}  // namespace
#endif

std::optional<std::size_t> OpenFileLimit() {
#ifdef _WIN32
  return std::nullopt;
#else
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::nullopt;
  return static_cast<std::size_t>(limit.rlim_cur);
#endif
}

std::size_t OpenFileRoom() {
#ifdef _WIN32
  // Under Wine the server keeps a descriptor of its own for every file any
  // program has open, within its own limit: a run there opens a file anew
  // to read it again.
  return 0;
#else
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t wanted = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > Bound + Needed
                            ? Bound + Needed
                            : limit.rlim_max;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    rlimit raised = limit;
    raised.rlim_cur = wanted;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  const rlim_t have = limit.rlim_cur == RLIM_INFINITY ? Bound + Needed : limit.rlim_cur;
  return have > Needed ? static_cast<std::size_t>(have - Needed) : 0;
#endif
}

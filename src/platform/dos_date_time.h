#pragma once

// The MS-DOS packed date and time that a cipher file stores as a file's
// last-write time: from the most significant bit, 7 bits of years since
// 1980, 4 of month, 5 of day, 5 of hours, 6 of minutes and 5 of seconds
// halved. Both hosts' file services pack and check with it; it knows nothing
// of files or time zones.

#include <cstdint>
#include <ctime>
#include <optional>

// The packing of a broken-down local time: nullopt before 1980 or after
// 2107. Seconds are halved, rounding down.
std::optional<std::int32_t> PackDosDateTime(const std::tm& local);
// nullopt for an invalid packed value (month 0 or above 12, day 0 or past the
// month's end, hour above 23, minute above 59, seconds field above 29).
// tm_isdst is -1, so that a conversion decides daylight saving itself.
std::optional<std::tm> UnpackDosDateTime(std::int32_t packed);

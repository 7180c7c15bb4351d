/*
 * Packs a broken-down local time into the 32-bit MS-DOS date and time, and unpacks such a value
 * back, rejecting any field out of its range; DaysInMonth serves only that check.
 */
#include "platform/dos_date_time.h"

#include <algorithm>

namespace {

int DaysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

std::optional<std::int32_t> PackDosDateTime(const std::tm& local) {
  int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return std::nullopt;
  // Year 2107 gives 127, the largest 7-bit field. A leap second (tm_sec 60) is capped at 59, so
  // its field is 29, not the invalid 30.
  std::uint32_t packed = static_cast<std::uint32_t>(year - 1980) << 25 |
                         static_cast<std::uint32_t>(local.tm_mon + 1) << 21 |
                         static_cast<std::uint32_t>(local.tm_mday) << 16 |
                         static_cast<std::uint32_t>(local.tm_hour) << 11 |
                         static_cast<std::uint32_t>(local.tm_min) << 5 |
                         static_cast<std::uint32_t>(std::min(local.tm_sec, 59) / 2);
  // From 2044 on the year field sets bit 31, so the value is negative.
  return static_cast<std::int32_t>(packed);
}

std::optional<std::tm> UnpackDosDateTime(std::int32_t packed) {
  std::uint32_t bits = static_cast<std::uint32_t>(packed);
  int year = 1980 + static_cast<int>(bits >> 25);
  int month = static_cast<int>((bits >> 21) & 0xF);
  int day = static_cast<int>((bits >> 16) & 0x1F);
  int hour = static_cast<int>((bits >> 11) & 0x1F);
  int minute = static_cast<int>((bits >> 5) & 0x3F);
  int halfSeconds = static_cast<int>(bits & 0x1F);
  // Month is range-checked before DaysInMonth indexes its table. A packed -1 has month field 15
  // and is rejected here.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || halfSeconds > 29)
    return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = halfSeconds * 2;
  local.tm_isdst = -1;
  return local;
}

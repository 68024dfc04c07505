// Gregorian calendar arithmetic in one time zone, as a current calendar does it
// (ICU): calendar fields, the week of the year (weeks start on Sunday, the week holding
// 1 January is week 1), adding calendar years and months with the day clamped to the month's
// end, start of a day or an hour, dates from fields and the zone's offset. Times are
// milliseconds since the Unix epoch. Cheap to copy.
//
//   Calendar cal = Calendar::current();                 // the device's zone
//   int64_t inOneMonth = cal.adding(now, 0, 1);         // 31 Jan -> 28/29 Feb
//   bool sameWeek = cal.weekOfYear(a) == cal.weekOfYear(b);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/DateFormat.h"

namespace ovra::platform {

class Calendar {
 public:
  // A calendar in timeZone (an IANA id or "GMT+08:00"); an unknown zone gives UTC.
  explicit Calendar(std::string_view timeZone);
  // The device's zone (systemTimeZoneId(), read anew each call).
  static Calendar current();

  const std::string& timeZone() const { return zone_; }

  DateParts parts(std::int64_t millis) const;
  int weekOfYear(std::int64_t millis) const;
  // The year the week of weekOfYear() belongs to (late December can be next year's week 1).
  int yearForWeekOfYear(std::int64_t millis) const;
  // millis moved by calendar years, months and days (wall-clock time kept).
  std::int64_t adding(std::int64_t millis, int years, int months, int days = 0) const;
  // Whole days elapsed from a to b (negative when b is earlier), wall-clock time counted.
  int wholeDaysBetween(std::int64_t a, std::int64_t b) const;
  std::int64_t startOfDay(std::int64_t millis) const;
  std::int64_t startOfHour(std::int64_t millis) const;
  // The moment of the given wall-clock fields; nullopt when a field is out of range.
  std::optional<std::int64_t> dateFromParts(int year, int month, int day, int hour = 0,
                                            int minute = 0, int second = 0) const;
  // Offset of the zone from GMT at millis, daylight saving included, in seconds.
  int offsetSeconds(std::int64_t millis) const;

 private:
  std::string zone_;
};

}  // namespace ovra::platform

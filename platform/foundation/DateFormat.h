// Date formatting and parsing with an explicit time zone and an LDML pattern (the date
// formatters' syntax, through ICU): "yyyy-MM-dd HH:mm:ss", "MM月dd日 HH:mm", ...
// Mind `yyyy` (calendar year) vs `YYYY` (week-based year: 2026-12-28 is in week-year 2027).
// Times are milliseconds since the Unix epoch. Default locale en_US_POSIX, the locale for
// fixed formats.
//
//   auto f = DateFormat::make("yyyy-MM-dd HH:mm", "Asia/Shanghai");
//   f->format(1798734600000) == "2027-01-01 00:30";   // 2026-12-31T16:30Z
//   std::optional<int64_t> ms = f->parse("2027-01-01 00:30");
//   int64_t now = nowMillis();                         // wall clock, replaceable in tests
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Expected.h"

namespace ovra::platform {

inline constexpr std::string_view kDefaultDateLocale = "en_US_POSIX";

class DateFormat {
 public:
  // Fails on an unknown time zone id or a pattern ICU refuses. timeZone is an IANA id
  // ("Asia/Shanghai", "UTC") or "GMT+08:00".
  static Expected<DateFormat> make(std::string_view pattern, std::string_view timeZone,
                                   std::string_view locale = kDefaultDateLocale);

  std::string format(std::int64_t millisSinceEpoch) const;
  std::string formatSeconds(double secondsSinceEpoch) const;
  // Strict parse of the whole text; nullopt when it does not fit the pattern.
  std::optional<std::int64_t> parse(std::string_view text) const;

  const std::string& pattern() const;
  const std::string& timeZone() const;

 private:
  struct Impl;
  explicit DateFormat(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;  // thread-safe: format/parse lock it
};

// One-shot forms (compile the pattern each call); "" / nullopt on a bad pattern or zone.
std::string formatDate(std::int64_t millisSinceEpoch, std::string_view pattern,
                       std::string_view timeZone, std::string_view locale = kDefaultDateLocale);
std::optional<std::int64_t> parseDate(std::string_view text, std::string_view pattern,
                                      std::string_view timeZone,
                                      std::string_view locale = kDefaultDateLocale);

// Calendar fields of a moment in a time zone (Gregorian).
struct DateParts {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int weekday = 0;  // 1 = Sunday ... 7 = Saturday
};
std::optional<DateParts> dateParts(std::int64_t millisSinceEpoch, std::string_view timeZone);
// Midnight that starts the day containing millisSinceEpoch, in timeZone.
std::optional<std::int64_t> startOfDay(std::int64_t millisSinceEpoch, std::string_view timeZone);
// Whole calendar days from a to b in timeZone (b's day minus a's day).
std::optional<int> calendarDaysBetween(std::int64_t aMillis, std::int64_t bMillis,
                                       std::string_view timeZone);
// The system's time zone id (TZ or /etc/localtime), "UTC" when unknown.
std::string systemTimeZoneId();
bool isKnownTimeZone(std::string_view timeZone);

// Wall clock (milliseconds / seconds since epoch). Distinct from MainQueue::now(), which is
// a steady clock for timers; message timestamps use this one.
std::int64_t nowMillis();
double nowSeconds();
// Replaces the wall clock (tests); an empty function restores the system clock.
void setWallClockForTesting(std::function<std::int64_t()> millisNow);

inline constexpr std::int64_t millisFromSeconds(double seconds) {
  return static_cast<std::int64_t>(seconds * 1000.0);
}
inline constexpr double secondsFromMillis(std::int64_t millis) {
  return static_cast<double>(millis) / 1000.0;
}

}  // namespace ovra::platform

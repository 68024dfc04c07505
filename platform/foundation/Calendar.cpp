/*
 * Does calendar arithmetic by building a fresh ICU calendar for each call, set to the given moment
 * in the stored zone. The constructor replaces an unknown zone with UTC, so the other methods can
 * rely on zone_ naming a zone ICU knows. Fields of a moment and the start of a day come from the
 * DateFormat functions; the rest goes through makeCalendar(). ICU failures do not reach the caller
 * as errors: a method falls back to its input, zero, default parts or nullopt.
 */
#include "platform/foundation/Calendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace ovra::platform {
namespace {

// Returns nullptr when ICU reports a failure, so callers must test the result. The calendar takes
// ownership of the released zone.
std::unique_ptr<icu::Calendar> makeCalendar(const std::string& zoneId, std::int64_t millis) {
  std::unique_ptr<icu::TimeZone> zone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
  UErrorCode status = U_ZERO_ERROR;
  // en_US: weeks start on Sunday and week 1 holds 1 January.
  auto cal = std::make_unique<icu::GregorianCalendar>(zone.release(), icu::Locale("en_US"), status);
  if (U_FAILURE(status)) return nullptr;
  cal->setTime(static_cast<UDate>(millis), status);
  if (U_FAILURE(status)) return nullptr;
  return cal;
}

int field(const icu::Calendar& cal, UCalendarDateFields f) {
  UErrorCode status = U_ZERO_ERROR;
  const int v = cal.get(f, status);
  return U_FAILURE(status) ? 0 : v;
}

std::int64_t timeOf(const icu::Calendar& cal, std::int64_t fallback) {
  UErrorCode status = U_ZERO_ERROR;
  const UDate t = cal.getTime(status);
  return U_FAILURE(status) ? fallback : static_cast<std::int64_t>(t);
}

}  // namespace

Calendar::Calendar(std::string_view timeZone)
    : zone_(isKnownTimeZone(timeZone) ? std::string(timeZone) : std::string("UTC")) {}

Calendar Calendar::current() { return Calendar(systemTimeZoneId()); }

DateParts Calendar::parts(std::int64_t millis) const {
  return dateParts(millis, zone_).value_or(DateParts{});
}

int Calendar::weekOfYear(std::int64_t millis) const {
  auto cal = makeCalendar(zone_, millis);
  return cal ? field(*cal, UCAL_WEEK_OF_YEAR) : 0;
}

// Needed beside weekOfYear() to compare weeks across a year's end: 31 December 2024 lies in the
// week of 1 January 2025, so it gives week 1 and year 2025.
int Calendar::yearForWeekOfYear(std::int64_t millis) const {
  auto cal = makeCalendar(zone_, millis);
  return cal ? field(*cal, UCAL_YEAR_WOY) : 0;
}

// Years are applied first, then months, then days, and the day is clamped at each step: 31 January
// 2023 plus one month and one day goes to 28 February, then 1 March. If any step fails, millis
// comes back unchanged.
std::int64_t Calendar::adding(std::int64_t millis, int years, int months, int days) const {
  auto cal = makeCalendar(zone_, millis);
  if (!cal) return millis;
  UErrorCode status = U_ZERO_ERROR;
  if (years) cal->add(UCAL_YEAR, years, status);
  if (months) cal->add(UCAL_MONTH, months, status);
  if (days) cal->add(UCAL_DATE, days, status);
  return U_FAILURE(status) ? millis : timeOf(*cal, millis);
}

int Calendar::wholeDaysBetween(std::int64_t a, std::int64_t b) const {
  auto cal = makeCalendar(zone_, a);
  if (!cal) return 0;
  UErrorCode status = U_ZERO_ERROR;
  // Counts completed days, not midnights passed: from 23:00 to 01:00 the next morning is 0, where
  // calendarDaysBetween() gives 1.
  const int days = cal->fieldDifference(static_cast<UDate>(b), UCAL_DATE, status);
  return U_FAILURE(status) ? 0 : days;
}

std::int64_t Calendar::startOfDay(std::int64_t millis) const {
  // The qualifier is needed because the member of the same name hides the free function.
  return platform::startOfDay(millis, zone_).value_or(millis);
}

std::int64_t Calendar::startOfHour(std::int64_t millis) const {
  auto cal = makeCalendar(zone_, millis);
  if (!cal) return millis;
  cal->set(UCAL_MINUTE, 0);
  cal->set(UCAL_SECOND, 0);
  cal->set(UCAL_MILLISECOND, 0);
  return timeOf(*cal, millis);
}

std::optional<std::int64_t> Calendar::dateFromParts(int year, int month, int day, int hour,
                                                    int minute, int second) const {
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60) {
    return std::nullopt;
  }
  auto cal = makeCalendar(zone_, 0);
  if (!cal) return std::nullopt;
  // The range check above lets 30 February through; a strict calendar makes getTime() fail on it
  // instead of rolling over into March.
  cal->setLenient(false);
  // Drops the fields of the starting moment, so that only the values set below count and
  // milliseconds are zero.
  cal->clear();
  // ICU numbers months from 0.
  cal->set(year, month - 1, day, hour, minute, second);
  UErrorCode status = U_ZERO_ERROR;
  const UDate t = cal->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

int Calendar::offsetSeconds(std::int64_t millis) const {
  auto cal = makeCalendar(zone_, millis);
  if (!cal) return 0;
  // ICU gives both offsets in milliseconds: New York in summer is (-18000000 + 3600000) / 1000 =
  // -14400.
  return (field(*cal, UCAL_ZONE_OFFSET) + field(*cal, UCAL_DST_OFFSET)) / 1000;
}

}  // namespace ovra::platform

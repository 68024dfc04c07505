/*
 * Formats and parses dates with ICU patterns, splits moments into local calendar fields, and
 * supplies the current time and the host's zone. Zone ids pass through makeZone(), which turns an
 * unknown id into a failure instead of silent GMT. DateFormat::make() validates zone and pattern
 * once and keeps the ready formatter in an Impl whose mutex serialises its use; formatDate() and
 * parseDate() build such a formatter for each call. The wall clock can be replaced through a
 * process-wide function that nowMillis() consults first.
 */
#include "platform/foundation/DateFormat.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

#include "platform/foundation/IcuText.h"

namespace ovra::platform {
namespace {

using icutext::fromUtf8;
using icutext::toUtf8;

// The zone for id, or nullptr when ICU does not know it (it would silently give GMT).
std::unique_ptr<icu::TimeZone> makeZone(std::string_view id) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(fromUtf8(id)));
  // ICU answers an id it cannot resolve with its special unknown zone, not with null, so the
  // comparison is what detects a bad id. Plain "GMT" is a different zone object and passes.
  if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
  return zone;
}

// Gives a Gregorian calendar set to millis, or nullptr for an unknown zone or an ICU failure. The
// released zone belongs to the calendar.
std::unique_ptr<icu::Calendar> calendarInZone(std::int64_t millis, std::string_view timeZone) {
  auto zone = makeZone(timeZone);
  if (!zone) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  auto cal =
      std::make_unique<icu::GregorianCalendar>(zone.release(), icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) return nullptr;
  cal->setTime(static_cast<UDate>(millis), status);
  if (U_FAILURE(status)) return nullptr;
  return cal;
}

std::mutex gClockMutex;
std::function<std::int64_t()> gClock;
// Lets nowMillis() skip the mutex in the usual case where no replacement clock is set.
std::atomic<bool> gClockReplaced{false};

}  // namespace

struct DateFormat::Impl {
  // The ICU formatter works on a calendar of its own while formatting and parsing, so two threads
  // must not use it at once.
  std::mutex mutex;
  std::string pattern;
  std::string timeZone;
  std::unique_ptr<icu::SimpleDateFormat> format;
};

Expected<DateFormat> DateFormat::make(std::string_view pattern, std::string_view timeZone,
                                      std::string_view locale) {
  auto zone = makeZone(timeZone);
  if (!zone) return Error{0, "unknown time zone '" + std::string(timeZone) + "'"};
  UErrorCode status = U_ZERO_ERROR;
  // The std::string copy supplies the terminating null that a string_view does not promise.
  icu::Locale loc(std::string(locale).c_str());
  auto format = std::make_unique<icu::SimpleDateFormat>(fromUtf8(pattern), loc, status);
  if (U_FAILURE(status)) {
    return Error{0, "date pattern refused (" + std::string(u_errorName(status)) + ")"};
  }
  format->adoptTimeZone(zone.release());
  // Makes parse() refuse impossible dates such as 30 February instead of rolling them over.
  format->setLenient(false);
  auto impl = std::make_shared<Impl>();
  impl->pattern = std::string(pattern);
  impl->timeZone = std::string(timeZone);
  impl->format = std::move(format);
  return DateFormat(std::move(impl));
}

std::string DateFormat::format(std::int64_t millisSinceEpoch) const {
  std::lock_guard lock(impl_->mutex);
  icu::UnicodeString out;
  impl_->format->format(static_cast<UDate>(millisSinceEpoch), out);
  return toUtf8(out);
}

std::string DateFormat::formatSeconds(double secondsSinceEpoch) const {
  // Floor keeps times before 1970 rounding the same way as later ones: -0.0005 s is -0.5 ms and
  // becomes -1, where a plain cast would give 0.
  return format(static_cast<std::int64_t>(std::floor(secondsSinceEpoch * 1000.0)));
}

std::optional<std::int64_t> DateFormat::parse(std::string_view text) const {
  icu::UnicodeString u = fromUtf8(text);
  std::lock_guard lock(impl_->mutex);
  icu::ParsePosition pos(0);
  UDate date = impl_->format->parse(u, pos);
  // The position is the failure signal, since the returned date alone cannot tell an error from a
  // real moment. The whole text must also be used up: with yyyy-MM-dd, "2024-01-01x" stops at
  // index 10 of 11 and is refused.
  if (pos.getErrorIndex() >= 0 || pos.getIndex() != u.length()) return std::nullopt;
  return static_cast<std::int64_t>(std::llround(date));
}

const std::string& DateFormat::pattern() const { return impl_->pattern; }
const std::string& DateFormat::timeZone() const { return impl_->timeZone; }

// Gives an empty string when the zone or the pattern is refused; the error text is dropped.
std::string formatDate(std::int64_t millisSinceEpoch, std::string_view pattern,
                       std::string_view timeZone, std::string_view locale) {
  auto f = DateFormat::make(pattern, timeZone, locale);
  return f ? f->format(millisSinceEpoch) : std::string();
}

// A refused zone or pattern and a text that does not match all give nullopt, so the caller cannot
// tell them apart.
std::optional<std::int64_t> parseDate(std::string_view text, std::string_view pattern,
                                      std::string_view timeZone, std::string_view locale) {
  auto f = DateFormat::make(pattern, timeZone, locale);
  if (!f) return std::nullopt;
  return f->parse(text);
}

std::optional<DateParts> dateParts(std::int64_t millisSinceEpoch, std::string_view timeZone) {
  auto cal = calendarInZone(millisSinceEpoch, timeZone);
  if (!cal) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  DateParts p;
  // The extended year runs on through zero and below, so years BC need no separate era field.
  p.year = cal->get(UCAL_EXTENDED_YEAR, status);
  p.month = cal->get(UCAL_MONTH, status) + 1;
  p.day = cal->get(UCAL_DATE, status);
  p.hour = cal->get(UCAL_HOUR_OF_DAY, status);
  p.minute = cal->get(UCAL_MINUTE, status);
  p.second = cal->get(UCAL_SECOND, status);
  p.millisecond = cal->get(UCAL_MILLISECOND, status);
  // Counts from 1 for Sunday to 7 for Saturday.
  p.weekday = cal->get(UCAL_DAY_OF_WEEK, status);
  // One check is enough, because ICU leaves a failure in status through the later calls.
  if (U_FAILURE(status)) return std::nullopt;
  return p;
}

std::optional<std::int64_t> startOfDay(std::int64_t millisSinceEpoch, std::string_view timeZone) {
  auto cal = calendarInZone(millisSinceEpoch, timeZone);
  if (!cal) return std::nullopt;
  cal->set(UCAL_HOUR_OF_DAY, 0);
  cal->set(UCAL_MINUTE, 0);
  cal->set(UCAL_SECOND, 0);
  cal->set(UCAL_MILLISECOND, 0);
  UErrorCode status = U_ZERO_ERROR;
  // The set() calls only change fields; the new moment is computed here. In GMT+08:00, 07:30 UTC
  // is 15:30 local, so the result is 16:00 UTC on the previous day.
  UDate d = cal->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

std::optional<int> calendarDaysBetween(std::int64_t aMillis, std::int64_t bMillis,
                                       std::string_view timeZone) {
  auto a = calendarInZone(aMillis, timeZone);
  auto b = calendarInZone(bMillis, timeZone);
  if (!a || !b) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // The day number changes at local midnight, so the difference counts dates and not 24-hour
  // spans: 23:00 to 01:00 the next morning is 1, and days of 23 or 25 hours do not disturb it. The
  // result is negative when b falls on an earlier date.
  int32_t ja = a->get(UCAL_JULIAN_DAY, status);
  int32_t jb = b->get(UCAL_JULIAN_DAY, status);
  if (U_FAILURE(status)) return std::nullopt;
  return jb - ja;
}

std::string systemTimeZoneId() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  if (!zone || *zone == icu::TimeZone::getUnknown()) return "UTC";
  icu::UnicodeString id;
  zone->getID(id);
  return toUtf8(id);
}

bool isKnownTimeZone(std::string_view timeZone) { return makeZone(timeZone) != nullptr; }

std::int64_t nowMillis() {
  if (gClockReplaced.load(std::memory_order_acquire)) {
    std::lock_guard lock(gClockMutex);
    // Tested again under the lock, because the clock may have been removed since the flag was
    // read. The function runs with the mutex held, so it must not call nowMillis() or
    // setWallClockForTesting() itself.
    if (gClock) return gClock();
  }
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

double nowSeconds() { return secondsFromMillis(nowMillis()); }

void setWallClockForTesting(std::function<std::int64_t()> millisNow) {
  std::lock_guard lock(gClockMutex);
  gClock = std::move(millisNow);
  // An empty function clears the flag, which puts nowMillis() back on the system clock.
  gClockReplaced.store(static_cast<bool>(gClock), std::memory_order_release);
}

}  // namespace ovra::platform

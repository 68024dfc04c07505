// Date texts and relations the whole kit uses: message time captions in Chinese, day, week,
// month and year relations with now, calendar moves, millisecond time stamps. Dates are
// read in the device's time zone and Gregorian calendar unless a function says
// "Asia/Shanghai"; now is the wall clock (kit::now()). Stateless; formatters and calendars
// are made per call.
//
//   using namespace ovra::kit;
//   std::string caption = dateext::chatTimeInfo(dateext::dateWithTimeStamp(1714550400000));
//   bool fresh = dateext::isToday(date);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OvraClientKit/Category/KitDate.h"
#include "platform/foundation/DateFormat.h"

namespace ovra::kit::dateext {

// Time stamps above this are milliseconds, below it seconds.
inline constexpr double kMillisecondStampThreshold = 140000000000.0;

// --- Formatting and time stamps ----------------------------------------------------------
// The date by an LDML pattern in "Asia/Shanghai".
std::string stringFromDateWithFormat(Date date, std::string_view pattern);
// The date by an LDML pattern in the device's zone.
std::string stringWithDateFormat(Date date, std::string_view pattern);
// "yyyy-MM-dd HH:mm:ss" in the device's zone.
std::string string(Date date);
// Milliseconds since 1970 as decimal text.
std::string timestamp(Date date);
// Whole seconds since 1970 (truncated).
std::int64_t timeSwitchTimestamp(Date date);
// A time stamp in milliseconds (above kMillisecondStampThreshold) or seconds.
Date dateWithTimeStamp(double stamp);
Date dateWithTimeIntervalInMilliSecondSince1970(double stamp);

// --- Calendar fields ---------------------------------------------------------------------
int year(Date date);
int month(Date date);
int day(Date date);
int hour(Date date);
int minute(Date date);
int second(Date date);
// Monday = 1 ... Saturday = 6, Sunday = 7.
int weekday(Date date);
int dayInMonth(Date date);
bool isLeapYear(Date date);
platform::DateParts allDateComponent(Date date);

// --- Texts ---------------------------------------------------------------------------------
std::string formatYMD(Date date);                                    // "2024年05月01日"
std::string formatYMDWithSeparate(Date date, std::string_view sep);  // "2024/05/01"
std::string formatMD(Date date);                                     // "05月01日"
std::string formatMDWithSeparate(Date date, std::string_view sep);   // "05-01"
std::string formatHMS(Date date);                                    // "08:05:09"
std::string formatHM(Date date);                                     // "08:05"
// "星期一" ... "星期天" by weekday(), through the host's translations.
std::string formatWeekday(Date date);
// "一月" ... "十二月", through the host's translations.
std::string formatMonth(Date date);
// "星期日" (Sunday) ... "星期六", by the calendar's own weekday.
std::string weekDayString(Date date);
std::string monthString(Date date);
std::string yearString(Date date);

// --- Captions ------------------------------------------------------------------------------
// Time line above a row: "08:05", "昨天 08:05", "星期三 08:05" or "2024年05月01日 08:05".
std::string chatTimeInfo(Date date);
// Conversation list: "08:05", "昨天", "星期三" or "2024/05/01".
std::string conversaionTimeInfo(Date date);
// File lists: "本周", "这个月" or "2024年5月".
std::string chatFileTimeInfo(Date date);

// --- Relations -----------------------------------------------------------------------------
// Less than 86,400 s from now and the same day of the month.
bool isToday(Date date);
bool isYesterday(Date date);
bool isTomorrow(Date date);
bool isSameDay(Date a, Date b);
bool isSameDayWithDate(Date a, Date b);
// Same week of the year and less than 604,800 s apart.
bool isSameWeekAsDate(Date a, Date b);
bool isThisWeek(Date date);
bool isNextWeek(Date date);
bool isLastWeek(Date date);
bool isSameMonthAsDate(Date a, Date b);
bool isThisMonth(Date date);
bool isLastMonth(Date date);
bool isNextMonth(Date date);
bool isSameYearAsDate(Date a, Date b);
bool isThisYear(Date date);
bool isNextYear(Date date);
bool isLastYear(Date date);
bool isEarlierThanDate(Date a, Date b);
bool isLaterThanDate(Date a, Date b);
bool isInPast(Date date);
bool isInFuture(Date date);
// Calendar weekday Sunday or Saturday.
bool isTypicallyWeekend(Date date);
bool isTypicallyWorkday(Date date);

// --- Moves -----------------------------------------------------------------------------------
Date dateTomorrow();
Date dateYesterday();
Date dateWithDaysFromNow(std::int64_t days);
Date dateWithDaysBeforeNow(std::int64_t days);
Date dateWithHoursFromNow(std::int64_t hours);
Date dateWithHoursBeforeNow(std::int64_t hours);
Date dateWithMinutesFromNow(std::int64_t minutes);
Date dateWithMinutesBeforeNow(std::int64_t minutes);
Date dateByAddingDays(Date date, std::int64_t days);
Date dateByAddingHours(Date date, std::int64_t hours);
Date dateByAddingMinutes(Date date, std::int64_t minutes);
Date dateBySubtractingDays(Date date, std::int64_t days);
Date dateBySubtractingHours(Date date, std::int64_t hours);
Date dateBySubtractingMinutes(Date date, std::int64_t minutes);
// Calendar years and months (31 January plus one month is the last day of February).
Date dateByAddingYears(Date date, int years);
Date dateByAddingMonths(Date date, int months);
Date dateBySubtractingYears(Date date, int years);
Date dateBySubtractingMonths(Date date, int months);

// --- Distances -------------------------------------------------------------------------------
// (a - b) or (b - a) in whole minutes, hours or days, truncated.
std::int64_t minutesAfterDate(Date a, Date b);
std::int64_t minutesBeforeDate(Date a, Date b);
std::int64_t hoursAfterDate(Date a, Date b);
std::int64_t hoursBeforeDate(Date a, Date b);
std::int64_t daysAfterDate(Date a, Date b);
std::int64_t daysBeforeDate(Date a, Date b);
// Whole calendar days elapsed from date to other.
int distanceInDaysToDate(Date date, Date other);
Date dateAccurateToDay(Date date);
Date dateAccurateToHour(Date date);
// Days between the starts of the two days, rounded.
std::int64_t dayIndexSinceDate(Date date, Date other);
std::int64_t dayIndexSinceNow(Date date);
// (seconds since 1970 + the device zone's offset) / 86,400, truncated.
std::int64_t dayIndexSince1970(Date date);
// The date moved by the device zone's offset from GMT.
Date changeZone(Date date);
// 1 January 2014 at the date's hour and minute.
Date dateRemoveYMD(Date date);
// Whole years from date to now; 0 without a date.
int age(std::optional<Date> date);

}  // namespace ovra::kit::dateext

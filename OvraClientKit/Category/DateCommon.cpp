/*
 * Formats, compares and shifts points in time, going through milliseconds since 1970. Calendar
 * fields come from parts(), which fetches the current calendar on each call. Arithmetic comes in
 * two kinds: minutes, hours, days and weeks are fixed numbers of seconds, while months, years and
 * starts of days or hours are left to the calendar. The tests relative to the present read now()
 * themselves, so two calls in a row may see different moments.
 */
#include "OvraClientKit/Category/DateCommon.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/LocalizedString.h"

namespace ovra::kit::dateext {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view kServiceZone = "Asia/Shanghai";
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kWeek = 604800;

// Indexed by weekday() - 1, where Monday is 1. The table below is indexed by the calendar's own
// number less one, where Sunday is 1; the two also name Sunday differently.
constexpr std::array<std::string_view, 7> kWeekdaysFromMonday = {
    "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期天"};
constexpr std::array<std::string_view, 7> kWeekdaysFromSunday = {
    "星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
constexpr std::array<std::string_view, 12> kMonths = {"一月", "二月", "三月",   "四月",
                                                      "五月", "六月", "七月",   "八月",
                                                      "九月", "十月", "十一月", "十二月"};

platform::Calendar calendar() { return platform::Calendar::current(); }
platform::DateParts parts(Date d) { return calendar().parts(millisOf(d)); }

// Moves by elapsed time, so across a daylight-saving change a step of kDay lands on a different
// clock time.
Date movedBySeconds(Date d, std::int64_t seconds) { return d + milliseconds(seconds * 1000); }
// Seconds from b to a, with the fraction.
double secondsBetween(Date a, Date b) {
  return static_cast<double>(millisOf(a) - millisOf(b)) / 1000.0;
}
// The cast cuts towards zero: with a minute as unit, 90 seconds give 1, 30 give 0 and -90 give -1.
std::int64_t truncatedUnits(Date a, Date b, std::int64_t unit) {
  return static_cast<std::int64_t>(secondsBetween(a, b) / static_cast<double>(unit));
}

// Both values are passed as long, so the format must hold exactly two %ld fields, in that order.
std::string twoFields(const char* format, long a, long b) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// A string_view need not end in a null character, so each separator is printed with its length
// through %.*s. 5 March 2024 gives 2024年03月05日, or 2024/03/05 with "/" twice and an empty last
// part.
std::string ymd(Date d, std::string_view first, std::string_view second, std::string_view last) {
  const auto p = parts(d);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%d%.*s%02d%.*s%02d%.*s", p.year, int(first.size()), first.data(),
                p.month, int(second.size()), second.data(), p.day, int(last.size()), last.data());
  return buf;
}

}  // namespace

// Uses the fixed zone Asia/Shanghai, whereas stringWithDateFormat uses the system's zone, so the
// two can print different hours for the same moment.
std::string stringFromDateWithFormat(Date date, std::string_view pattern) {
  return platform::formatDate(millisOf(date), pattern, kServiceZone);
}

std::string stringWithDateFormat(Date date, std::string_view pattern) {
  return platform::formatDate(millisOf(date), pattern, platform::systemTimeZoneId());
}

std::string string(Date date) { return stringWithDateFormat(date, "yyyy-MM-dd HH:mm:ss"); }

std::string timestamp(Date date) { return std::to_string(millisOf(date)); }

std::int64_t timeSwitchTimestamp(Date date) { return millisOf(date) / 1000; }

// A stamp above the threshold is read as milliseconds; others, the threshold itself included, as
// seconds. Fractions are kept to the nearest millisecond: 12.3456 seconds become 12346.
Date dateWithTimeStamp(double stamp) {
  const double seconds = stamp > kMillisecondStampThreshold ? stamp / 1000.0 : stamp;
  return dateFromMillis(std::llround(seconds * 1000.0));
}

// The same rule applies here, so a small stamp is read as seconds in spite of the name.
Date dateWithTimeIntervalInMilliSecondSince1970(double stamp) { return dateWithTimeStamp(stamp); }

int year(Date date) { return parts(date).year; }
int month(Date date) { return parts(date).month; }
int day(Date date) { return parts(date).day; }
int hour(Date date) { return parts(date).hour; }
int minute(Date date) { return parts(date).minute; }
int second(Date date) { return parts(date).second; }

// Turns the calendar's Sunday = 1 into Monday = 1: Sunday gives (1 + 5) % 7 + 1 = 7 and Monday (2
// + 5) % 7 + 1 = 1.
int weekday(Date date) { return (parts(date).weekday + 5) % 7 + 1; }

int dayInMonth(Date date) {
  switch (month(date)) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 2:
      return isLeapYear(date) ? 29 : 28;
    default:
      return 30;
  }
}

bool isLeapYear(Date date) {
  const int y = year(date);
  // 2024 and 2000 are leap years; 1900 is not, being divisible by 100 but not by 400.
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

platform::DateParts allDateComponent(Date date) { return parts(date); }

std::string formatYMD(Date date) { return ymd(date, "年", "月", "日"); }
std::string formatYMDWithSeparate(Date date, std::string_view sep) {
  return ymd(date, sep, sep, "");
}

std::string formatMD(Date date) {
  const auto p = parts(date);
  return twoFields("%02ld月%02ld日", p.month, p.day);
}

std::string formatMDWithSeparate(Date date, std::string_view sep) {
  const auto p = parts(date);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d%.*s%02d", p.month, int(sep.size()), sep.data(), p.day);
  return buf;
}

std::string formatHMS(Date date) {
  const auto p = parts(date);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
  return buf;
}

std::string formatHM(Date date) {
  const auto p = parts(date);
  return twoFields("%02ld:%02ld", p.hour, p.minute);
}

// Looks the name up in the localised strings, as formatMonth does; weekDayString and monthString
// return the Chinese names unchanged.
std::string formatWeekday(Date date) {
  const int w = weekday(date);
  if (w < 1 || w > 7) return {};
  return platform::localizedString(kWeekdaysFromMonday[w - 1]);
}

std::string formatMonth(Date date) {
  const int m = month(date);
  if (m < 1 || m > 12) return {};
  return platform::localizedString(kMonths[m - 1]);
}

std::string weekDayString(Date date) {
  const int w = parts(date).weekday;
  return w >= 1 && w <= 7 ? std::string(kWeekdaysFromSunday[w - 1]) : std::string();
}

std::string monthString(Date date) {
  const int m = month(date);
  return m >= 1 && m <= 12 ? std::string(kMonths[m - 1]) : std::string();
}

std::string yearString(Date date) { return std::to_string(year(date)); }

// The tests go from narrow to wide, because today and yesterday can also lie in this week and
// would otherwise show a weekday. A later day of the current week shows its weekday too.
std::string chatTimeInfo(Date date) {
  if (isToday(date)) return formatHM(date);
  if (isYesterday(date)) return "昨天 " + formatHM(date);
  if (isThisWeek(date)) return formatWeekday(date) + " " + formatHM(date);
  return formatYMD(date) + " " + formatHM(date);
}

std::string conversaionTimeInfo(Date date) {
  if (isToday(date)) return formatHM(date);
  if (isYesterday(date)) return "昨天";
  if (isThisWeek(date)) return formatWeekday(date);
  return formatYMDWithSeparate(date, "/");
}

std::string chatFileTimeInfo(Date date) {
  // The week is tested first, since a date in this week is often in this month as well.
  if (isThisWeek(date)) return "本周";
  if (isThisMonth(date)) return "这个月";
  const auto p = parts(date);
  return twoFields("%ld年%ld月", p.year, p.month);
}

bool isToday(Date date) {
  const Date n = now();
  // The day number alone would also match other months: 10 February and 10 March share it but are
  // weeks apart. Less than 24 hours between them rules that out.
  return std::abs(secondsBetween(date, n)) < kDay && day(date) == day(n);
}

// Shifts the date a day forward and asks whether that is today: 9 March 10:00 becomes 10 March
// 10:00.
bool isYesterday(Date date) { return isToday(movedBySeconds(date, kDay)); }

bool isTomorrow(Date date) { return isSameDay(date, movedBySeconds(now(), kDay)); }

bool isSameDay(Date a, Date b) {
  const auto pa = parts(a), pb = parts(b);
  return pa.year == pb.year && pa.month == pb.month && pa.day == pb.day;
}

bool isSameDayWithDate(Date a, Date b) { return isSameDay(a, b); }

bool isSameWeekAsDate(Date a, Date b) {
  const platform::Calendar cal = calendar();
  // Week numbers repeat every year, so the dates must also lie less than seven days apart.
  return cal.weekOfYear(millisOf(a)) == cal.weekOfYear(millisOf(b)) &&
         std::abs(secondsBetween(a, b)) < kWeek;
}

bool isThisWeek(Date date) { return isSameWeekAsDate(date, now()); }
bool isNextWeek(Date date) { return isSameWeekAsDate(date, movedBySeconds(now(), kWeek)); }
bool isLastWeek(Date date) { return isSameWeekAsDate(date, movedBySeconds(now(), -kWeek)); }

bool isSameMonthAsDate(Date a, Date b) {
  const auto pa = parts(a), pb = parts(b);
  return pa.year == pb.year && pa.month == pb.month;
}

bool isThisMonth(Date date) { return isSameMonthAsDate(date, now()); }
// The step goes through the calendar because months differ in length.
bool isLastMonth(Date date) { return isSameMonthAsDate(date, dateByAddingMonths(now(), -1)); }
bool isNextMonth(Date date) { return isSameMonthAsDate(date, dateByAddingMonths(now(), 1)); }

bool isSameYearAsDate(Date a, Date b) { return year(a) == year(b); }
bool isThisYear(Date date) { return isSameYearAsDate(date, now()); }
bool isNextYear(Date date) { return year(date) == year(now()) + 1; }
bool isLastYear(Date date) { return year(date) == year(now()) - 1; }

bool isEarlierThanDate(Date a, Date b) { return a < b; }
bool isLaterThanDate(Date a, Date b) { return a > b; }
bool isInPast(Date date) { return date < now(); }
bool isInFuture(Date date) { return date > now(); }

bool isTypicallyWeekend(Date date) {
  const int w = parts(date).weekday;
  // Sunday is 1 and Saturday 7 in the calendar's numbering; public holidays play no part.
  return w == 1 || w == 7;
}

bool isTypicallyWorkday(Date date) { return !isTypicallyWeekend(date); }

// Exactly 24 hours from now, so the result keeps the time and is not midnight.
Date dateTomorrow() { return dateWithDaysFromNow(1); }
Date dateYesterday() { return dateWithDaysBeforeNow(1); }
Date dateWithDaysFromNow(std::int64_t days) { return movedBySeconds(now(), days * kDay); }
Date dateWithDaysBeforeNow(std::int64_t days) { return movedBySeconds(now(), -days * kDay); }
Date dateWithHoursFromNow(std::int64_t hours) { return movedBySeconds(now(), hours * kHour); }
Date dateWithHoursBeforeNow(std::int64_t hours) { return movedBySeconds(now(), -hours * kHour); }
Date dateWithMinutesFromNow(std::int64_t minutes) {
  return movedBySeconds(now(), minutes * kMinute);
}
Date dateWithMinutesBeforeNow(std::int64_t minutes) {
  return movedBySeconds(now(), -minutes * kMinute);
}
Date dateByAddingDays(Date date, std::int64_t days) { return movedBySeconds(date, days * kDay); }
Date dateByAddingHours(Date date, std::int64_t hours) {
  return movedBySeconds(date, hours * kHour);
}
Date dateByAddingMinutes(Date date, std::int64_t minutes) {
  return movedBySeconds(date, minutes * kMinute);
}
Date dateBySubtractingDays(Date date, std::int64_t days) { return dateByAddingDays(date, -days); }
Date dateBySubtractingHours(Date date, std::int64_t hours) {
  return dateByAddingHours(date, -hours);
}
Date dateBySubtractingMinutes(Date date, std::int64_t minutes) {
  return dateByAddingMinutes(date, -minutes);
}

Date dateByAddingYears(Date date, int years) {
  return dateFromMillis(calendar().adding(millisOf(date), years, 0));
}
Date dateByAddingMonths(Date date, int months) {
  return dateFromMillis(calendar().adding(millisOf(date), 0, months));
}
Date dateBySubtractingYears(Date date, int years) { return dateByAddingYears(date, -years); }
Date dateBySubtractingMonths(Date date, int months) { return dateByAddingMonths(date, -months); }

// Positive when a is later than b. The Before forms swap the arguments, which turns the sign; all
// six drop incomplete units.
std::int64_t minutesAfterDate(Date a, Date b) { return truncatedUnits(a, b, kMinute); }
std::int64_t minutesBeforeDate(Date a, Date b) { return truncatedUnits(b, a, kMinute); }
std::int64_t hoursAfterDate(Date a, Date b) { return truncatedUnits(a, b, kHour); }
std::int64_t hoursBeforeDate(Date a, Date b) { return truncatedUnits(b, a, kHour); }
std::int64_t daysAfterDate(Date a, Date b) { return truncatedUnits(a, b, kDay); }
std::int64_t daysBeforeDate(Date a, Date b) { return truncatedUnits(b, a, kDay); }

int distanceInDaysToDate(Date date, Date other) {
  return calendar().wholeDaysBetween(millisOf(date), millisOf(other));
}

Date dateAccurateToDay(Date date) { return dateFromMillis(calendar().startOfDay(millisOf(date))); }
Date dateAccurateToHour(Date date) {
  return dateFromMillis(calendar().startOfHour(millisOf(date)));
}

// Counts midnights crossed, not elapsed time: from 23:00 on 1 March to 01:00 on 2 March is 1,
// where daysAfterDate gives 0.
std::int64_t dayIndexSinceDate(Date date, Date other) {
  const platform::Calendar cal = calendar();
  const double days =
      static_cast<double>(cal.startOfDay(millisOf(date)) - cal.startOfDay(millisOf(other))) /
      (kDay * 1000.0);
  // Rounding absorbs daylight-saving changes: a 23-hour day gives about 0.96 and still counts as
  // 1.
  return std::llround(days);
}

std::int64_t dayIndexSinceNow(Date date) { return dayIndexSinceDate(date, now()); }

std::int64_t dayIndexSince1970(Date date) {
  const double seconds =
      static_cast<double>(millisOf(date)) / 1000.0 + calendar().offsetSeconds(millisOf(date));
  return static_cast<std::int64_t>(seconds / kDay);
}

// The result is a different moment whose UTC fields read like the local clock. Formatting it in
// the local zone would apply the offset a second time.
Date changeZone(Date date) {
  return movedBySeconds(date, calendar().offsetSeconds(millisOf(date)));
}

// Puts the hour and minute on one fixed day, so that two results compare by time of day alone;
// seconds are not carried over. If the calendar yields no date, the result is the start of 1970.
Date dateRemoveYMD(Date date) {
  const auto p = parts(date);
  return dateFromMillis(calendar().dateFromParts(2014, 1, 1, p.hour, p.minute).value_or(0));
}

int age(std::optional<Date> date) {
  if (!date) return 0;
  const auto born = parts(*date), today = parts(now());
  int years = today.year - born.year;
  // The year difference is one too high until the birthday is reached: born 20 May 2000, the age
  // is 23 on 19 May 2024 and 24 a day later. For 29 February the step falls on 1 March in common
  // years.
  if (today.month < born.month || (today.month == born.month && today.day < born.day)) --years;
  return years;
}

}  // namespace ovra::kit::dateext

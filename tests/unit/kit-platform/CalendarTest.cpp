/*
 * Checks calendar arithmetic on UTC milliseconds as seen from a named time zone. Expected moments
 * are built with dateFromParts, in the calendar's own zone or through utc(), and compared with
 * what the calendar returns for month steps, week numbers, day starts and offsets. The tests share
 * no state, since each builds its own calendars.
 */
#include "platform/foundation/Calendar.h"

#include <gtest/gtest.h>

namespace ovra::platform {
namespace {

// Milliseconds of a UTC wall-clock time.
std::int64_t utc(int y, int m, int d, int h = 0, int min = 0) {
  // The result is dereferenced unchecked, so the fields must name a real time; 30 February would
  // give an empty result here.
  return *Calendar("UTC").dateFromParts(y, m, d, h, min);
}

TEST(Calendar, MonthsAndYearsMoveByTheCalendarWithTheDayClamped) {
  const Calendar cal("Asia/Shanghai");
  struct Case {
    std::int64_t from;
    int years, months, days;
    std::int64_t to;
  };
  const std::int64_t jan31 = *cal.dateFromParts(2024, 1, 31, 9, 30);
  // Thirteen months from 31 January 2024 lands in February 2025, where day 31 becomes 28, and the
  // time stays 9:30.
  const Case cases[] = {
      {jan31, 0, 1, 0, *cal.dateFromParts(2024, 2, 29, 9, 30)},
      {jan31, 0, 13, 0, *cal.dateFromParts(2025, 2, 28, 9, 30)},
      {jan31, 0, -2, 0, *cal.dateFromParts(2023, 11, 30, 9, 30)},
      {*cal.dateFromParts(2024, 2, 29), 1, 0, 0, *cal.dateFromParts(2025, 2, 28)},
      {jan31, 0, 0, 1, *cal.dateFromParts(2024, 2, 1, 9, 30)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cal.adding(c.from, c.years, c.months, c.days), c.to)
        << c.years << "y " << c.months << "m " << c.days << "d";
  }
}

TEST(Calendar, WeeksStartOnSundayAndWeekOneHoldsTheFirstOfJanuary) {
  const Calendar cal("UTC");
  // 2026-12-27 is a Sunday: it starts the week holding 1 January 2027.
  EXPECT_EQ(cal.weekOfYear(utc(2026, 12, 26)), 52);
  EXPECT_EQ(cal.weekOfYear(utc(2026, 12, 27)), 1);
  EXPECT_EQ(cal.yearForWeekOfYear(utc(2026, 12, 27)), 2027);
  EXPECT_EQ(cal.weekOfYear(utc(2024, 5, 5)), cal.weekOfYear(utc(2024, 5, 11)));  // Sun..Sat
  EXPECT_NE(cal.weekOfYear(utc(2024, 5, 4)), cal.weekOfYear(utc(2024, 5, 5)));
}

TEST(Calendar, DaysHoursAndOffsetsFollowTheZone) {
  const std::int64_t t = utc(2024, 5, 1, 17, 45);  // 01:45 on 2 May in Shanghai
  // Midnight on 2 May in Shanghai, eight hours ahead, is 16:00 UTC on 1 May.
  EXPECT_EQ(Calendar("Asia/Shanghai").startOfDay(t), utc(2024, 5, 1, 16));
  EXPECT_EQ(Calendar("UTC").startOfDay(t), utc(2024, 5, 1));
  EXPECT_EQ(Calendar("Asia/Shanghai").startOfHour(t), utc(2024, 5, 1, 17));
  EXPECT_EQ(Calendar("Asia/Shanghai").offsetSeconds(t), 8 * 3600);
  EXPECT_EQ(Calendar("America/New_York").offsetSeconds(t), -4 * 3600);
  // The same zone is an hour further behind in January than in May, so the offset depends on the
  // moment asked about.
  EXPECT_EQ(Calendar("America/New_York").offsetSeconds(utc(2024, 1, 1)), -5 * 3600);
  EXPECT_EQ(Calendar("Asia/Shanghai").parts(t).day, 2);
  EXPECT_EQ(Calendar("Nowhere/Else").timeZone(), "UTC");
}

TEST(Calendar, WholeDaysCountElapsedTimeAndBadFieldsGiveNothing) {
  const Calendar cal("UTC");
  // These 23 hours cross a midnight but make no whole day.
  EXPECT_EQ(cal.wholeDaysBetween(utc(2024, 5, 1, 10), utc(2024, 5, 2, 9)), 0);
  EXPECT_EQ(cal.wholeDaysBetween(utc(2024, 5, 1, 10), utc(2024, 5, 3, 10)), 2);
  EXPECT_EQ(cal.wholeDaysBetween(utc(2024, 5, 3), utc(2024, 5, 1)), -2);
  EXPECT_FALSE(cal.dateFromParts(2024, 2, 30));
  EXPECT_FALSE(cal.dateFromParts(2024, 13, 1));
  EXPECT_FALSE(cal.dateFromParts(2024, 1, 1, 24));
}

}  // namespace
}  // namespace ovra::platform

/*
 * Checks formatting, strict parsing and calendar arithmetic around a single instant that falls in
 * different years in Shanghai and in UTC. Milliseconds since the epoch are the common currency:
 * DateFormat and formatDate turn them into text for a named zone, and parsing goes back. Zones and
 * locales are passed explicitly or left to the function's default, so the expected texts are
 * fixed. The last case swaps the process-wide wall clock and must restore it.
 */
#include "platform/foundation/DateFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace ovra::platform {
namespace {

// Shanghai is eight hours ahead of UTC, so 16:30 on 31 December becomes 00:30 on 1 January 2027
// there.
constexpr std::int64_t kNewYearShanghai = 1798734600000;  // 2026-12-31T16:30:00Z

TEST(DateFormat, ShanghaiIsAlreadyInTheNextYear) {
  struct Case {
    const char* zone;
    const char* pattern;
    const char* text;
    bool roundTrips;  // the pattern keeps the time of day
  };
  const Case cases[] = {
      {"Asia/Shanghai", "yyyy-MM-dd HH:mm", "2027-01-01 00:30", true},
      {"UTC", "yyyy-MM-dd HH:mm", "2026-12-31 16:30", true},
      {"Asia/Shanghai", "yyyy-MM-dd'T'HH:mm:ssZZZZZ", "2027-01-01T00:30:00+08:00", true},
      {"Asia/Shanghai", "EEE, d MMM yyyy", "Fri, 1 Jan 2027", false},
      {"America/New_York", "yyyy-MM-dd HH:mm", "2026-12-31 11:30", true},
  };
  for (const auto& c : cases) {
    auto f = DateFormat::make(c.pattern, c.zone);
    ASSERT_TRUE(f) << c.zone;
    EXPECT_EQ(f->format(kNewYearShanghai), c.text) << c.zone << " " << c.pattern;
    if (c.roundTrips) {
      EXPECT_EQ(f->parse(c.text), kNewYearShanghai) << c.zone << " " << c.pattern;
    } else {
      // A pattern without hours and minutes cannot recover 00:30, so only the success of the parse
      // is checked.
      EXPECT_TRUE(f->parse(c.text)) << c.zone << " " << c.pattern;
    }
  }
  EXPECT_EQ(formatDate(kNewYearShanghai, "MM月dd日 HH:mm", "Asia/Shanghai"), "01月01日 00:30");
  EXPECT_EQ(formatDate(kNewYearShanghai, "EEEE", "Asia/Shanghai", "zh_CN"), "星期五");
}

TEST(DateFormat, CalendarYearAndWeekYearDifferAtTheTurnOfTheYear) {
  // Noon in Shanghai on each day. en_US_POSIX weeks start on Sunday and week 1 holds
  // January 1st; ISO weeks (en_GB) start on Monday and week 1 holds four days of January.
  struct Case {
    const char* local;
    const char* yyyyUs;
    const char* YYYYUs;
    const char* YYYYIso;
  };
  // 27 December 2026 is a Sunday and opens the US week that holds 1 January, so YYYY already gives
  // 2027 while yyyy gives 2026. The ISO week from 28 December to 3 January has just three January
  // days and stays in 2026; 4 January starts week 1 of 2027.
  const Case cases[] = {
      {"2026-12-26 12:00", "2026", "2026", "2026"}, {"2026-12-27 12:00", "2026", "2027", "2026"},
      {"2026-12-28 12:00", "2026", "2027", "2026"}, {"2026-12-31 12:00", "2026", "2027", "2026"},
      {"2027-01-01 12:00", "2027", "2027", "2026"}, {"2027-01-03 12:00", "2027", "2027", "2026"},
      {"2027-01-04 12:00", "2027", "2027", "2027"},
  };
  for (const auto& c : cases) {
    auto ms = parseDate(c.local, "yyyy-MM-dd HH:mm", "Asia/Shanghai");
    ASSERT_TRUE(ms) << c.local;
    EXPECT_EQ(formatDate(*ms, "yyyy", "Asia/Shanghai"), c.yyyyUs) << c.local;
    EXPECT_EQ(formatDate(*ms, "YYYY", "Asia/Shanghai"), c.YYYYUs) << c.local;
    EXPECT_EQ(formatDate(*ms, "YYYY", "Asia/Shanghai", "en_GB"), c.YYYYIso) << c.local;
  }
}

TEST(DateFormat, StrictParsing) {
  auto f = DateFormat::make("yyyy-MM-dd", "Asia/Shanghai");
  ASSERT_TRUE(f);
  // Month 13 is not rolled over into the next year, and text left after a complete date makes the
  // parse fail.
  EXPECT_FALSE(f->parse("2027-13-01"));
  EXPECT_FALSE(f->parse("2027-01-01 extra"));
  EXPECT_FALSE(f->parse("garbage"));
  // The instant is 00:30 local time, so taking off 30 * 60 * 1000 = 1800000 ms gives midnight.
  EXPECT_EQ(f->parse("2027-01-01"), kNewYearShanghai - 30 * 60 * 1000);  // local midnight
}

TEST(DateFormat, UnknownZoneIsRefused) {
  EXPECT_FALSE(DateFormat::make("yyyy", "Mars/Olympus"));
  EXPECT_TRUE(isKnownTimeZone("Asia/Shanghai"));
  EXPECT_FALSE(isKnownTimeZone("Nowhere/City"));
  // The one-shot helper reports an unknown zone as empty text, whereas make() returns a result
  // that tests false.
  EXPECT_EQ(formatDate(0, "yyyy", "Nowhere/City"), "");
}

TEST(DateFormat, PartsAndDays) {
  auto p = dateParts(kNewYearShanghai, "Asia/Shanghai");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->year, 2027);
  EXPECT_EQ(p->month, 1);
  EXPECT_EQ(p->day, 1);
  EXPECT_EQ(p->hour, 0);
  EXPECT_EQ(p->minute, 30);
  // Weekdays count from Sunday as 1, which puts Friday at 6.
  EXPECT_EQ(p->weekday, 6);  // Friday
  EXPECT_EQ(startOfDay(kNewYearShanghai, "Asia/Shanghai"), kNewYearShanghai - 30 * 60 * 1000);
  // An hour earlier is 23:30 on 31 December in Shanghai, so one midnight lies between. In UTC the
  // two times are 15:30 and 16:30 of the same day, hence 0.
  EXPECT_EQ(calendarDaysBetween(kNewYearShanghai - 3600 * 1000, kNewYearShanghai, "Asia/Shanghai"),
            1);
  EXPECT_EQ(calendarDaysBetween(kNewYearShanghai - 3600 * 1000, kNewYearShanghai, "UTC"), 0);
}

TEST(DateFormat, WallClockCanBeReplaced) {
  setWallClockForTesting([] { return std::int64_t{1234500}; });
  EXPECT_EQ(nowMillis(), 1234500);
  EXPECT_DOUBLE_EQ(nowSeconds(), 1234.5);
  // An empty function brings the real clock back; without this, later tests in the process would
  // keep reading 1234500.
  setWallClockForTesting({});
  EXPECT_GT(nowMillis(), 1600000000000);
  EXPECT_EQ(millisFromSeconds(1.5), 1500);
}

}  // namespace
}  // namespace ovra::platform

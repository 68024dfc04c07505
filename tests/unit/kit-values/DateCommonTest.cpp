// Date texts and relations against a fixed wall clock, with the device's zone set per case.
#include "OvraClientKit/Category/DateCommon.h"

#include <gtest/gtest.h>

#include "platform/foundation/LocalizedString.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra::kit {
namespace {

using namespace dateext;
using test::at;

constexpr const char* kShanghai = "Asia/Shanghai";

// Wednesday 8 May 2024, 10:00 in Shanghai.
class DateCommonTest : public ::testing::Test {
 protected:
  // Reads the fields as a wall-clock time in the given zone, with midnight as the default. The
  // zone defaults to Shanghai and not to the device's zone, so a test that changes the device zone
  // still names the same instant.
  Date local(int y, int mo, int d, int h = 0, int mi = 0, const char* zone = kShanghai) {
    return dateFromMillis(at(zone, y, mo, d, h, mi));
  }
  // GoogleTest builds a new fixture object for each test, so zone and clock are set before every
  // body and undone after it.
  test::ScopedTimeZone zone_{kShanghai};
  test::ScopedWallClock clock_{at(kShanghai, 2024, 5, 8, 10, 0)};
};

TEST_F(DateCommonTest, TimeStampsInMillisecondsOrSecondsGiveTheSameDate) {
  const double ms = double(at(kShanghai, 2024, 5, 8, 9, 30));
  // The unit is guessed from the size of the number: about 1.7e12 is taken as milliseconds and
  // about 1.7e9 as seconds.
  EXPECT_EQ(dateWithTimeStamp(ms), dateWithTimeStamp(ms / 1000));
  EXPECT_EQ(dateWithTimeIntervalInMilliSecondSince1970(ms), dateWithTimeStamp(ms / 1000));
  EXPECT_EQ(timestamp(dateWithTimeStamp(ms)), std::to_string(std::int64_t(ms)));
  // The 999 milliseconds are cut off; rounding would give 1715133601.
  EXPECT_EQ(timeSwitchTimestamp(dateFromMillis(1715133600999)), 1715133600);
  // Just below the threshold a stamp still counts as seconds.
  EXPECT_EQ(millisOf(dateWithTimeStamp(1.3e11)), std::int64_t(1.3e14));
}

// Both captions get longer with age: today shows the time, yesterday a word, earlier days of this
// week the weekday, and anything older the date. The chat caption adds the time to each of these,
// while the conversation caption leaves it out.
TEST_F(DateCommonTest, ChatCaptionsByDayWeekAndAge) {
  struct Case {
    Date date;
    const char* chat;
    const char* conversation;
  };
  const Case cases[] = {
      {local(2024, 5, 8, 0, 5), "00:05", "00:05"},
      // 25 hours ago, on yesterday's date.
      {dateFromMillis(at(kShanghai, 2024, 5, 8, 10, 0) - 25 * 3600 * 1000), "昨天 09:00", "昨天"},
      {local(2024, 5, 6, 8, 0), "星期一 08:00", "星期一"},
      {local(2024, 5, 5, 12, 0), "星期天 12:00", "星期天"},               // Sunday starts this week
      {local(2024, 4, 29, 10, 0), "2024年04月29日 10:00", "2024/04/29"},  // nine days ago
      {local(2023, 12, 31, 23, 59), "2023年12月31日 23:59", "2023/12/31"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chatTimeInfo(c.date), c.chat) << dateext::string(c.date);
    EXPECT_EQ(conversaionTimeInfo(c.date), c.conversation) << dateext::string(c.date);
  }
  // The widest matching group is not used: 8 May is also in this month but answers with the week.
  // 2 May falls in the previous week, so it answers with the month, and March gives the year and
  // an unpadded month number.
  EXPECT_EQ(chatFileTimeInfo(local(2024, 5, 8, 9, 0)), "本周");
  EXPECT_EQ(chatFileTimeInfo(local(2024, 5, 2)), "这个月");
  EXPECT_EQ(chatFileTimeInfo(local(2024, 3, 2)), "2024年3月");
}

TEST_F(DateCommonTest, TodayNeedsTheSameDayOfTheMonthNotJustTwentyFourHours) {
  // Replaces the fixture's 10:00 for the rest of this test. Its destructor clears the override and
  // does not bring 10:00 back, so keep it alive to the end of the body.
  test::ScopedWallClock justAfterMidnight(at(kShanghai, 2024, 5, 8, 0, 1));
  const Date lastNight = local(2024, 5, 7, 23, 59);
  // Only two minutes have passed, but the date has changed. Further down, 23:59 is almost 24 hours
  // ahead and still counts as today.
  EXPECT_FALSE(isToday(lastNight));
  EXPECT_TRUE(isYesterday(lastNight));
  EXPECT_TRUE(isToday(local(2024, 5, 8, 23, 59)));
  EXPECT_TRUE(isTomorrow(local(2024, 5, 9, 12, 0)));
  EXPECT_FALSE(isToday(local(2024, 6, 8, 0, 1)));  // same day of another month
}

TEST_F(DateCommonTest, DeviceZoneDecidesTheDayWhileServiceTextsStayInShanghai) {
  const Date lateInShanghai = local(2024, 5, 8, 1, 30);  // 17:30 on 7 May in London
  test::ScopedTimeZone london("Europe/London");
  // 01:30 in Shanghai (UTC+8) is 17:30 UTC the day before, which London summer time shows as
  // 18:30.
  EXPECT_EQ(stringWithDateFormat(lateInShanghai, "MM-dd HH:mm"), "05-07 18:30");
  // The near-identical name hides a different rule: this function keeps Shanghai time whatever the
  // device zone is.
  EXPECT_EQ(stringFromDateWithFormat(lateInShanghai, "MM-dd HH:mm"), "05-08 01:30");
  EXPECT_EQ(dateext::string(lateInShanghai), "2024-05-07 18:30:00");
  EXPECT_EQ(day(lateInShanghai), 7);
  EXPECT_EQ(hour(lateInShanghai), 18);
  EXPECT_EQ(formatHM(lateInShanghai), "18:30");
}

TEST_F(DateCommonTest, WeekdaysMonthsAndTheirTranslations) {
  const Date sunday = local(2024, 5, 5, 12, 0);
  // Days are numbered from Monday as 1 to Sunday as 7, although the week relations treat Sunday as
  // the first day of a week.
  EXPECT_EQ(weekday(sunday), 7);
  EXPECT_EQ(weekday(local(2024, 5, 6)), 1);
  EXPECT_EQ(formatWeekday(sunday), "星期天");
  // The two weekday functions use different words for Sunday, and only formatWeekday goes through
  // the translation table.
  EXPECT_EQ(weekDayString(sunday), "星期日");
  EXPECT_EQ(formatMonth(sunday), "五月");
  EXPECT_EQ(monthString(local(2024, 12, 1)), "十二月");
  EXPECT_EQ(yearString(sunday), "2024");
  platform::setLocalizedStrings({{"星期天", "Sunday"}, {"五月", "May"}});
  EXPECT_EQ(formatWeekday(sunday), "Sunday");
  EXPECT_EQ(formatMonth(sunday), "May");
  EXPECT_EQ(weekDayString(sunday), "星期日");  // never translated
  // The table outlives this test, so it is emptied to give later tests the untranslated texts.
  platform::setLocalizedStrings({});
}

TEST_F(DateCommonTest, FieldTexts) {
  const Date d = local(2024, 2, 9, 8, 5);
  EXPECT_EQ(formatYMD(d), "2024年02月09日");
  EXPECT_EQ(formatYMDWithSeparate(d, "/"), "2024/02/09");
  EXPECT_EQ(formatMD(d), "02月09日");
  EXPECT_EQ(formatMDWithSeparate(d, "-"), "02-09");
  // Built from at() directly because local() has no seconds parameter.
  EXPECT_EQ(formatHMS(dateFromMillis(at(kShanghai, 2024, 2, 9, 8, 5, 9))), "08:05:09");
  struct Month {
    Date date;
    int days;
    bool leap;
  };
  // 1900 is divisible by 100 but not by 400 and so is no leap year, while 2000 is one. The flag
  // belongs to the year and not to the month: April 2024 has 30 days and is still marked leap.
  const Month months[] = {{local(2024, 2, 1), 29, true},  {local(2023, 2, 1), 28, false},
                          {local(1900, 2, 1), 28, false}, {local(2000, 2, 1), 29, true},
                          {local(2024, 4, 1), 30, true},  {local(2024, 12, 1), 31, true}};
  for (const auto& m : months) {
    EXPECT_EQ(dayInMonth(m.date), m.days) << dateext::string(m.date);
    EXPECT_EQ(isLeapYear(m.date), m.leap) << dateext::string(m.date);
  }
}

TEST_F(DateCommonTest, WeekMonthAndYearRelations) {
  // Today is Wednesday 8 May, so this week runs from Sunday the 5th to Saturday the 11th. The 4th
  // is then in last week and the 12th in next week.
  EXPECT_TRUE(isThisWeek(local(2024, 5, 11, 23, 0)));  // Saturday
  EXPECT_FALSE(isThisWeek(local(2024, 5, 4, 23, 0)));
  EXPECT_TRUE(isLastWeek(local(2024, 5, 4)));
  EXPECT_TRUE(isNextWeek(local(2024, 5, 12)));
  // The same week number a year apart is not the same week.
  EXPECT_FALSE(isSameWeekAsDate(local(2024, 5, 8), local(2023, 5, 10)));
  EXPECT_TRUE(isThisMonth(local(2024, 5, 31)));
  EXPECT_TRUE(isLastMonth(local(2024, 4, 1)));
  EXPECT_TRUE(isNextMonth(local(2024, 6, 30)));
  // April is the previous month by number, but the year differs.
  EXPECT_FALSE(isLastMonth(local(2023, 4, 1)));
  EXPECT_TRUE(isThisYear(local(2024, 1, 1)));
  EXPECT_TRUE(isNextYear(local(2025, 12, 31)));
  EXPECT_TRUE(isLastYear(local(2023, 1, 1)));
  EXPECT_TRUE(isInPast(local(2024, 5, 8, 9, 59)));
  EXPECT_TRUE(isInFuture(local(2024, 5, 8, 10, 1)));
  EXPECT_TRUE(isTypicallyWeekend(local(2024, 5, 5)));
  EXPECT_TRUE(isTypicallyWeekend(local(2024, 5, 11)));
  EXPECT_TRUE(isTypicallyWorkday(local(2024, 5, 10)));
}

TEST_F(DateCommonTest, MovesAndDistances) {
  const Date jan31 = local(2024, 1, 31, 9, 0);
  // February 2024 has no 31st, so the day is pulled back to the 29th and does not spill into
  // March. Going back a year from 29 February lands on the 28th in the same way.
  EXPECT_EQ(dateByAddingMonths(jan31, 1), local(2024, 2, 29, 9, 0));
  EXPECT_EQ(dateBySubtractingYears(local(2024, 2, 29), 1), local(2023, 2, 28));
  EXPECT_EQ(dateByAddingDays(jan31, 2), local(2024, 2, 2, 9, 0));
  EXPECT_EQ(dateBySubtractingHours(jan31, 10), local(2024, 1, 30, 23, 0));
  EXPECT_EQ(dateTomorrow(), local(2024, 5, 9, 10, 0));
  EXPECT_EQ(dateWithMinutesBeforeNow(90), local(2024, 5, 8, 8, 30));
  EXPECT_EQ(minutesAfterDate(local(2024, 5, 8, 10, 0), local(2024, 5, 8, 8, 30)), 90);
  // 89 minutes have passed, and the part hour is dropped.
  EXPECT_EQ(hoursBeforeDate(local(2024, 5, 8, 8, 31), local(2024, 5, 8, 10, 0)), 1);
  // From 10:00 on the 6th to 09:00 on the 8th is 47 hours, which is one full day.
  EXPECT_EQ(daysAfterDate(local(2024, 5, 8, 9, 0), local(2024, 5, 6, 10, 0)), 1);
  EXPECT_EQ(distanceInDaysToDate(local(2024, 5, 6, 10, 0), local(2024, 5, 8, 9, 0)), 1);
  // The index functions count calendar dates, not spans of 24 hours. Last night is only ten hours
  // ago but gives -1, and 23:00 on the 1st to midnight on the 8th gives 7 though barely more than
  // six days passed.
  EXPECT_EQ(dayIndexSinceNow(local(2024, 5, 7, 23, 59)), -1);
  EXPECT_EQ(dayIndexSinceDate(local(2024, 5, 8, 0, 0), local(2024, 5, 1, 23, 0)), 7);
  EXPECT_EQ(dateAccurateToDay(local(2024, 5, 8, 9, 45)), local(2024, 5, 8));
  EXPECT_EQ(dateAccurateToHour(dateFromMillis(at(kShanghai, 2024, 5, 8, 9, 45, 30))),
            local(2024, 5, 8, 9, 0));
  // In UTC this instant is still 7 May. The expected index is that of 8 May, so the local date is
  // what counts.
  EXPECT_EQ(dayIndexSince1970(local(2024, 5, 8, 0, 30)), (at("UTC", 2024, 5, 8) / 1000) / 86400);
  // The clock reading 02:00 is kept and taken as UTC, which moves the instant eight hours later.
  EXPECT_EQ(changeZone(local(2024, 5, 8, 2, 0)), dateFromMillis(at("UTC", 2024, 5, 8, 2, 0)));
  // The time of day is kept and the date replaced by 1 January 2014, so times from different days
  // can be compared.
  EXPECT_EQ(dateRemoveYMD(local(2024, 5, 8, 9, 45)), local(2014, 1, 1, 9, 45));
  // A birthday on 9 May is still a day away and gives 23; one on 8 May is reached today and gives
  // 24.
  EXPECT_EQ(age(local(2000, 5, 9)), 23);
  EXPECT_EQ(age(local(2000, 5, 8)), 24);
  EXPECT_EQ(age(std::nullopt), 0);
}

}  // namespace
}  // namespace ovra::kit

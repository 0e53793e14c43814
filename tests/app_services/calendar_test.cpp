// Calendar seeds, day numbers, windows, Easter and seasons, on injected
// dates in UTC.

#include "engine/app/kesp_calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "engine/platform/time_source.h"
#include "tests/app_core/app_test_support.h"

namespace {

using namespace std::chrono;

// Puts the calendar functions on a clock that the test sets by hand. Today() stores noon of a
// chosen date in aNow, FakeNow() hands that to the engine through OS_Core::SetTimeSource, and the
// app methods and free functions then answer for that date. A test must therefore call Today()
// before it asks anything that depends on the current date; CalculateEaster and GetDaysInMonth get
// their year as an argument instead. aNow keeps its value from one test to the next, while the
// time source and the app are set up anew for each.
time_t aNow = 0;
time_t FakeNow() { return aNow; }

sys_days Day(int y, int m, int d) { return sys_days(year_month_day(year(y), month(m), day(d))); }

class Calendar : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        mEnv.Set("TZ", "UTC");
        // The C library keeps its own copy of the zone, so a changed TZ counts only after tzset().
        // In UTC, noon in aNow is also noon in local time.
        tzset();
        OS_Core::SetTimeSource(FakeNow);
        mApp = std::make_unique<TestApp>();
    }
    void TearDown() override {
        // The app goes first, while the fake clock is still installed and the base fixture still
        // stands.
        mApp.reset();
        OS_Core::SetTimeSource(nullptr);
        AppTest::TearDown();
        // Runs after the base teardown so that the C library picks up whatever TZ holds by then.
        tzset();
    }
    // Noon of the date, plus seconds.
    static void Today(int y, int m, int d, int seconds = 0) {
        // The type needs its full name because the parameter called seconds hides it. March 5,
        // 2026 is day 20517 since 1970, so this gives 20517 * 86400 + 43200 = 1772712000.
        aNow = static_cast<time_t>(duration_cast<std::chrono::seconds>(Day(y, m, d).time_since_epoch()).count()) +
               12 * 3600 + seconds;
    }

    std::unique_ptr<TestApp> mApp;
};

TEST_F(Calendar, SeedsOfTodayAndOtherDays) {
    Today(2026, 3, 5);
    // A seed is the date written as digits, year * 10000 + month * 100 + day, and the argument is
    // an offset in days. Five days before March 5, 2026 is February 28.
    EXPECT_EQ(mApp->DailySeed(0), 20260305);
    EXPECT_EQ(mApp->MonthlySeed(0), 202603);
    EXPECT_EQ(mApp->DailySeed(-5), 20260228);
    // The monthly seed takes its offset in days too, not months: March 5 plus 27 days is April 1.
    EXPECT_EQ(mApp->MonthlySeed(27), 202604);
    EXPECT_EQ(mApp->GetNowWeekday(0), 4);  // a Thursday
    EXPECT_EQ(mApp->GetNowYear(0), 2026);
    EXPECT_EQ(mApp->GetNowMonth(30), 4);
    EXPECT_EQ(mApp->GetNowDay(30), 4);
    EXPECT_EQ(mApp->GetNowHour(0), 12);
    Today(2026, 3, 5, 75 * 60);
    EXPECT_EQ(mApp->GetNowHour(0), 13);
    EXPECT_EQ(mApp->GetNowMinute(0), 15);
    Today(2026, 12, 31);
    // One day past December 31 has to carry into the month and the year.
    EXPECT_EQ(mApp->DailySeed(1), 20270101);
    EXPECT_EQ(mApp->MonthlySeed(1), 202701);
}

TEST_F(Calendar, NextWeekdaySeed) {
    Today(2026, 3, 5);  // Thursday
    // Weekdays run from 0 for Sunday to 6 for Saturday, and the flag says whether today itself may
    // be the answer. With false, Thursday asked on a Thursday is a week away.
    EXPECT_EQ(mApp->NextWeekdaySeed(4, true), 20260305);
    EXPECT_EQ(mApp->NextWeekdaySeed(4, false), 20260312);
    EXPECT_EQ(mApp->NextWeekdaySeed(5, false), 20260306);
    // Wednesday was yesterday, so the next one is six days on, March 11. Weekdays outside 0 to 6
    // give the seed 0.
    EXPECT_EQ(mApp->NextWeekdaySeed(3, true), 20260311);
    EXPECT_EQ(mApp->NextWeekdaySeed(7, true), 0);
    EXPECT_EQ(mApp->NextWeekdaySeed(-1, false), 0);
}

TEST_F(Calendar, SeedsBackToDates) {
    struct Case {
        int seed, month, day, year;
    };
    const Case cases[] = {
        {20260305, 3, 5, 2026}, {2026031, 3, 1, 2026},     {202603, 3, 0, 2026}, {123, 0, 0, 123},
        {-5, 0, 0, -5},         {-20260305, 60, 30, -202}, {0, 0, 0, 0},         {2147483647, 48, 36, 2147},
    };
    // The expected values follow from cutting the decimal text by position: four characters of
    // year, two of month, two of day, with the rest dropped and missing parts 0. A minus sign
    // takes up a place, so -20260305 splits into -202, 60 and 30. Nothing is checked against real
    // months or days.
    for (const Case& c : cases) {
        // No case expects 99, so an output the function forgets to set shows up.
        int m = 99, d = 99, y = 99;
        mApp->DailySeedToMDY(c.seed, m, d, y);
        EXPECT_EQ(m, c.month) << c.seed;
        EXPECT_EQ(d, c.day) << c.seed;
        EXPECT_EQ(y, c.year) << c.seed;
    }
    EXPECT_EQ(mApp->DailySeedToInt(20260305), DateToInt(3, 5, 2026));
    Today(2026, 3, 5);
    // A month or a year of -1 stands for today, whatever the other two arguments hold.
    EXPECT_EQ(DateToInt(-1, 1, 1), DateToInt(3, 5, 2026));
    EXPECT_EQ(DateToInt(1, 1, -1), DateToInt(3, 5, 2026));
}

TEST_F(Calendar, DayNumbersAreConsecutive) {
    EXPECT_EQ(DateToInt(2, 1, 2026) - DateToInt(1, 31, 2026), 1);
    EXPECT_EQ(DateToInt(3, 1, 2024) - DateToInt(2, 28, 2024), 2);
    EXPECT_EQ(DateToInt(3, 1, 2026) - DateToInt(2, 28, 2026), 1);
    EXPECT_EQ(DateToInt(1, 1, 2027) - DateToInt(12, 31, 2026), 1);
    // Against the civil calendar for every day of 1900-2100.
    const int base = DateToInt(1, 1, 1900);
    // Only differences from January 1, 1900 are compared, so the test does not depend on where the
    // engine starts counting. The range holds 1900 and 2100, which are not leap years, and 2000,
    // which is.
    const sys_days first = Day(1900, 1, 1);
    for (sys_days d = first; d <= Day(2100, 12, 31); d += days(1)) {
        const year_month_day ymd(d);
        const int n = DateToInt(static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                static_cast<int>(ymd.year()));
        // Stops at the first wrong day; one slip would otherwise repeat for each day after it.
        ASSERT_EQ(n - base, (d - first).count()) << static_cast<int>(ymd.year());
    }
}

TEST_F(Calendar, MonthsPastDecemberCountThirtyDays) {
    // Month 13 starts after the 31 days of December, and from there on each month adds 30. A month
    // of 0 or less counts as January.
    EXPECT_EQ(DateToInt(13, 1, 2026) - DateToInt(12, 1, 2026), 31);
    EXPECT_EQ(DateToInt(14, 1, 2026) - DateToInt(13, 1, 2026), 30);
    EXPECT_EQ(DateToInt(101, 1, 2026) - DateToInt(100, 1, 2026), 30);
    EXPECT_EQ(DateToInt(0, 1, 2026), DateToInt(1, 1, 2026));
    EXPECT_EQ(DateToInt(-7, 1, 2026), DateToInt(1, 1, 2026));
    // Far outside: what the formula gives, without a long loop.
    const int64_t far = static_cast<int64_t>(2026) * 365 + 1 + 365 + (static_cast<int64_t>(2000000000) - 13) * 30 +
                        (2026 / 4 - 2026 / 100 + 2026 / 400);
    // The sum is 60000739957, too large for an int. Cut to 32 bits it is 4166165109, which as a
    // signed value is -128802187; the function has to wrap the same way.
    EXPECT_EQ(DateToInt(2000000000, 1, 2026), static_cast<int>(static_cast<uint32_t>(far)));
    // These results are not compared; the calls only have to return for values far below zero.
    DateToInt(1, 1, -2000000000);
    DateToInt(-2000000000, -2000000000, 0);
}

TEST_F(Calendar, MonthLengthsAndLeapDays) {
    struct Case {
        int month, year;
        bool noLeap;
        int days;
    };
    const Case cases[] = {
        {0, 2024, false, 30},  {-3, 2024, false, 30}, {13, 2024, false, 30}, {1, 2024, false, 31},
        {2, 2024, false, 29},  {2, 2024, true, 28},   {2, 1900, false, 28},  {2, 2000, false, 29},
        {2, 2026, false, 28},  {4, 2026, false, 30},  {6, 2026, false, 30},  {9, 2026, false, 30},
        {11, 2026, false, 30}, {12, 2026, false, 31}, {7, 2026, false, 31},  {8, 2026, false, 31},
    };
    // Months outside 1 to 12 have 30 days, in line with how DateToInt counts them. The noLeap flag
    // holds February at 28 even in 2024. 1900 divides by 100 but not by 400 and gets 28, while
    // 2000 gets 29.
    for (const Case& c : cases)
        EXPECT_EQ(GetDaysInMonth(c.month, c.year, c.noLeap), c.days) << c.month << " " << c.year;
    // The current year counts only once February is over. Up to 2023 there are 505 - 20 + 5 = 490
    // leap years; from March 2024 on, 491.
    EXPECT_EQ(CountLeapYears(2, 29, 2024), 490);
    EXPECT_EQ(CountLeapYears(3, 1, 2024), 491);
    EXPECT_EQ(CountLeapYears(3, 1, 0), 0);
}

TEST_F(Calendar, EasterIsASundayInSpring) {
    int m = 0, d = 0;
    EXPECT_EQ(CalculateEaster(2024, m, d), 31);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(d, 31);
    CalculateEaster(2025, m, d);
    // Month and day are packed into one number, so 420 means April 20 and dates compare in
    // calendar order.
    EXPECT_EQ(m * 100 + d, 420);
    CalculateEaster(2026, m, d);
    EXPECT_EQ(m * 100 + d, 405);
    CalculateEaster(2000, m, d);
    EXPECT_EQ(m * 100 + d, 423);
    CalculateEaster(2038, m, d);
    EXPECT_EQ(m * 100 + d, 425);
    // 1583 is the first full year of the Gregorian calendar. Its Easter falls between March 22 and
    // April 25, both included, and 2038 above reaches the last of these days.
    for (int y = 1583; y <= 2999; ++y) {
        CalculateEaster(y, m, d);
        ASSERT_TRUE(m * 100 + d >= 322 && m * 100 + d <= 425) << y;
        ASSERT_EQ(weekday(Day(y, m, d)), Sunday) << y;
    }
    CalculateEaster(0, m, d);
    CalculateEaster(-7, m, d);
}

TEST_F(Calendar, SeasonsOfTheYear) {
    struct Case {
        int y, m, d;
        const char* seasons;
    };
    const Case cases[] = {
        {2026, 10, 20, "Halloween"},
        {2026, 10, 5, "Autumn"},
        {2026, 10, 11, ""},
        {2026, 9, 10, "Autumn"},
        {2026, 10, 31, "Halloween"},
        {2026, 4, 5, "Easter"},
        {2026, 3, 22, "Easter"},
        {2026, 3, 21, ""},
        {2026, 4, 6, ""},
        {2026, 12, 1, "Christmas"},
        {2027, 1, 6, "Christmas"},
        {2027, 1, 7, ""},
        {2026, 2, 7, "Valentine"},
        {2026, 2, 15, ""},
        {2026, 3, 14, "St. Patrick's Day"},
        {2024, 3, 17, "St. Patrick's Day|Easter"},
        {2026, 11, 18, "Thanksgiving"},
        {2026, 11, 30, "Thanksgiving"},
        {2026, 5, 3, "Mother's Day"},
        {2026, 5, 10, "Mother's Day"},
        {2026, 5, 11, ""},
        {2023, 4, 14, "Mother's Day"},
        {2023, 4, 9, "Easter"},
        {2041, 5, 12, ""},
        {2022, 5, 8, ""},
    };
    // Windows include both ends. Easter 2026 is April 5, and its season opens 14 days earlier, on
    // March 22. Easter 2024 is March 31, so its season opens on March 17 and overlaps St.
    // Patrick's Day; the names are then joined with a bar. Christmas runs over New Year to January
    // 6. 2022 and 2041 have no Mother's Day season, even on the second Sunday of May.
    for (const Case& c : cases) {
        Today(c.y, c.m, c.d);
        EXPECT_STREQ(GetSeason().c(), c.seasons) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST_F(Calendar, SeasonNamesAndHolidays) {
    for (int d = 12; d <= 19; ++d) {
        Today(2026, 3, d);
        // Part of a season's name is enough, in any case. The season covers March 14 to 17, the
        // holiday just the last of these days.
        EXPECT_EQ(IsSeason(String("patrick")), d >= 14 && d <= 17) << d;
        EXPECT_EQ(IsHoliday(String("St. Patrick")), d == 17) << d;
    }
    Today(2026, 12, 25);
    EXPECT_TRUE(IsHoliday(String("Christmas")));
    // Extra words are not treated alike: they spoil the match for Christmas and Easter, yet "my
    // valentine" passes on February 14.
    EXPECT_FALSE(IsHoliday(String("Merry Christmas")));
    EXPECT_TRUE(IsSeason(String("CHRIST")));
    Today(2026, 12, 24);
    EXPECT_FALSE(IsHoliday(String("christmas")));
    Today(2026, 10, 31);
    EXPECT_TRUE(IsHoliday(String("HALLOWEEN")));
    Today(2027, 1, 1);
    EXPECT_TRUE(IsHoliday(String("Happy New Year")));
    Today(2026, 2, 14);
    EXPECT_TRUE(IsHoliday(String("my valentine")));
    Today(2026, 4, 5);
    EXPECT_TRUE(IsHoliday(String("Easter")));
    EXPECT_FALSE(IsHoliday(String("Easter Monday")));
    Today(2026, 4, 4);
    EXPECT_FALSE(IsHoliday(String("easter")));
    Today(2026, 5, 10);
    EXPECT_TRUE(IsHoliday(String("Mother's Day")));
    Today(2026, 5, 9);
    EXPECT_FALSE(IsHoliday(String("Mother's Day")));
    Today(2041, 5, 12);
    EXPECT_FALSE(IsHoliday(String("mother")));
    Today(2026, 7, 4);
    EXPECT_FALSE(IsHoliday(String("anything")));
    EXPECT_FALSE(IsSeason(String("Halloween")));
}

TEST_F(Calendar, EveryMothersDayWindowEndsOnTheSecondSundayOfMay) {
    for (int y = 2023; y <= 2040; ++y) {
        // Sunday[2] picks the second Sunday of the month, which falls on May 8 to 14. The day
        // after it is thus still in May, and endDay + 1 is a valid date.
        const sys_days second = sys_days(year(y) / May / Sunday[2]);
        const year_month_day end(second);
        const int endDay = static_cast<int>(static_cast<unsigned>(end.day()));
        Today(y, 5, endDay);
        EXPECT_TRUE(IsHoliday(String("mother"))) << y;
        EXPECT_TRUE(IsSeason(String("Mother's Day"))) << y;
        Today(y, 5, endDay + 1);
        EXPECT_FALSE(IsSeason(String("Mother's Day"))) << y;
        // A week long, from the Sunday before; 2023 from April 14.
        const year_month_day start =
            y == 2023 ? year_month_day(year(2023), month(4), day(14)) : year_month_day(second - days(7));
        const sys_days first = sys_days(start);
        Today(y, static_cast<int>(static_cast<unsigned>(start.month())),
              static_cast<int>(static_cast<unsigned>(start.day())));
        EXPECT_TRUE(IsSeason(String("Mother's Day"))) << y;
        // Stepping back through sys_days lets the month change: in 2033 the window opens on May 1,
        // so the day before is April 30.
        const year_month_day before(first - days(1));
        Today(y, static_cast<int>(static_cast<unsigned>(before.month())),
              static_cast<int>(static_cast<unsigned>(before.day())));
        EXPECT_FALSE(IsSeason(String("Mother's Day"))) << y;
    }
}

TEST_F(Calendar, WindowsBeforeADate) {
    struct Case {
        int y, m, d;
        bool inside;
    };
    // Seven days before March 20, 2026.
    const Case march[] = {{2026, 3, 12, false}, {2026, 3, 13, true},  {2026, 3, 20, true},
                          {2026, 3, 21, false}, {2025, 3, 15, false}, {2027, 3, 15, false}};
    // Both ends count: 20 - 7 = 13 is inside and 12 is not. The year has to match as well.
    for (const Case& c : march) {
        Today(c.y, c.m, c.d);
        EXPECT_EQ(IsWithinDaysBefore(3, 20, 2026, 7), c.inside) << c.y << "-" << c.m << "-" << c.d;
    }
    // Reaching back into February.
    Today(2026, 2, 24);
    // March 3 minus seven days is February 24 in 2026, but February 25 in 2024 because of the leap
    // day.
    EXPECT_TRUE(IsWithinDaysBefore(3, 3, 2026, 7));
    Today(2026, 2, 23);
    EXPECT_FALSE(IsWithinDaysBefore(3, 3, 2026, 7));
    Today(2024, 2, 25);
    EXPECT_TRUE(IsWithinDaysBefore(3, 3, 2024, 7));
    // Across New Year: never.
    for (int d : {27, 30, 31}) {
        Today(2026, 12, d);
        EXPECT_FALSE(IsWithinDaysBefore(1, 3, 2027, 7)) << d;
    }
    // The window would open on December 27, 2026, in another year than its date. In that case not
    // even January 3 itself is inside.
    for (int d : {1, 2, 3}) {
        Today(2027, 1, d);
        EXPECT_FALSE(IsWithinDaysBefore(1, 3, 2027, 7)) << d;
    }
    Today(2026, 7, 4);
    EXPECT_TRUE(IsToday(7, 4, 2026));
    EXPECT_FALSE(IsToday(7, 4, 2025));
    EXPECT_FALSE(IsToday(7, 5, 2026));
}

}  // namespace

// Calendar seeds, day numbers, date windows, Easter and seasons. Every date
// is a local date from OS_Core::GetTime.

#include "engine/app/kesp_calendar.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "engine/app/kesp_app.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/os_core_misc.h"

namespace {

constexpr int kCommonMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct LocalDate {
    int hour = 0, minute = 0, month = 1, day = 1, year = 1970, weekday = 4;
};

// The product is taken in 64 bits and then clamped, because int seconds end after 24855 days
// (2147472000). An offset of 24856 days already gives INT_MAX.
int SecondsOfDays(int days) {
    const int64_t seconds = static_cast<int64_t>(days) * 86400;
    if (seconds > INT_MAX) return INT_MAX;
    if (seconds < INT_MIN) return INT_MIN;
    return static_cast<int>(seconds);
}

// Each call reads the clock again, so a caller that needs several fields of one moment keeps a
// single LocalDate; two calls around midnight may disagree.
LocalDate DateIn(int days) {
    LocalDate d;
    OS_Core::GetTime(SecondsOfDays(days), &d.hour, &d.minute, nullptr, &d.month, &d.day, &d.year, &d.weekday);
    return d;
}

// atoi without the locale: an optional sign and digits; 0 when none.
int Number(const std::string& text) {
    const char* begin = text.c_str();
    // from_chars takes a minus sign but no plus, so the plus is stepped over here. It does not
    // skip blanks, and a number too large for int leaves value at 0.
    if (*begin == '+') ++begin;
    int value = 0;
    std::from_chars(begin, text.c_str() + text.size(), value);
    return value;
}

// substr throws when from lies beyond the end, so a short text gives an empty piece instead, which
// Number turns into 0.
std::string Piece(const std::string& text, size_t from, size_t n) {
    return from < text.size() ? text.substr(from, n) : std::string();
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool EqualsIgnoringCase(const String& name, const char* word) {
    return name.mCaseSensitive ? name.CompareS(word) == 0 : name.CompareI(word) == 0;
}

// Mother's Day windows: from (month, day) through May endDay.
struct MothersDay {
    int year, startMonth, startDay, endDay;
};
// endDay is Mother's Day itself, which IsHoliday relies on. A year without a row has neither
// window nor holiday, so going on past 2040 needs new rows.
constexpr MothersDay kMothersDays[] = {
    {2023, 4, 14, 14}, {2024, 5, 5, 12}, {2025, 5, 4, 11}, {2026, 5, 3, 10}, {2027, 5, 2, 9}, {2028, 5, 7, 14},
    {2029, 5, 6, 13},  {2030, 5, 5, 12}, {2031, 5, 4, 11}, {2032, 5, 2, 9},  {2033, 5, 1, 8}, {2034, 5, 7, 14},
    {2035, 5, 6, 13},  {2036, 5, 4, 11}, {2037, 5, 3, 10}, {2038, 5, 2, 9},  {2039, 5, 1, 8}, {2040, 5, 6, 13},
};

const MothersDay* MothersDayOf(int year) {
    for (const MothersDay& m : kMothersDays)
        if (m.year == year) return &m;
    return nullptr;
}

bool InMothersDayWindow(const LocalDate& t) {
    const MothersDay* m = MothersDayOf(t.year);
    if (!m) return false;
    // Start and end are tested apart because a window may cross from April into May. 20 April 2023
    // passes: 20 is past 14 in the start month, and April comes before May.
    const bool afterStart = t.month > m->startMonth || (t.month == m->startMonth && t.day >= m->startDay);
    const bool beforeEnd = t.month < 5 || (t.month == 5 && t.day <= m->endDay);
    return afterStart && beforeEnd;
}

}  // namespace

// ---------------------------------------------------------------------------
// Day numbers and dates

int DateToInt(int month, int day, int year) {
    // A single -1 replaces all three arguments, so today's day is never mixed with a given month
    // or year.
    if (month == -1 || day == -1 || year == -1) {
        LocalDate t = DateIn(0);
        month = t.month;
        day = t.day;
        year = t.year;
    }
    int64_t n = static_cast<int64_t>(year) * 365 + day;
    // Months before this one; each past December counts 30.
    for (int m = 1; m < month && m <= 12; ++m) n += kCommonMonthDays[m - 1];
    if (month > 13) n += static_cast<int64_t>(month - 13) * 30;
    // The leap day of the year itself counts only from March on. 29 February 2024 gives 738760 +
    // 29 + 31 + 490 = 739310, and 1 March gives 738760 + 1 + 59 + 491 = 739311, the next number.
    const int64_t y = month < 3 ? static_cast<int64_t>(year) - 1 : year;
    n += y / 4 - y / 100 + y / 400;
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(n)));
}

int GetDaysInMonth(int month, int year, bool noLeap) {
    if (month > 12 || month <= 0) return 30;
    if (month == 2) return (!noLeap && IsLeapYear(year)) ? 29 : 28;
    if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
    return 31;
}

int CountLeapYears(int month, int, int year) {
    const int64_t y = month < 3 ? static_cast<int64_t>(year) - 1 : year;
    return static_cast<int>(y / 4 - y / 100 + y / 400);
}

bool IsWithinDaysBefore(int month, int day, int year, int days) {
    int64_t startMonth = month, startDay = static_cast<int64_t>(day) - days, startYear = year;
    // Only one month is borrowed: 14 days before 5 April 2026 is 5 - 14 = -9, plus the 31 days of
    // March makes 22 March. If the start is still not positive, the window opens on the first of
    // that month.
    if (startDay <= 0) {
        startMonth = month == 1 ? 12 : static_cast<int64_t>(month) - 1;
        startYear = month == 1 ? static_cast<int64_t>(year) - 1 : year;
        startDay += GetDaysInMonth(static_cast<int>(startMonth), static_cast<int>(startYear), false);
    }
    const LocalDate t = DateIn(0);
    if (t.year < startYear || t.year > year) return false;
    if (t.month < startMonth || (t.month == startMonth && t.day < startDay)) return false;
    return t.month < month || (t.month == month && t.day <= day);
}

bool IsToday(int month, int day, int year) {
    const LocalDate t = DateIn(0);
    return t.month == month && t.day == day && t.year == year;
}

int CalculateEaster(int year, int& month, int& day) {
    const int a = year % 19, b = year / 100, c = year % 100;
    const int d = b / 4, e = b % 4, f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // 114 is 3 * 31 + 21, so h + l counts the days from 22 March to Easter; m is 0 or 1 and takes
    // a week off. 2024 gives h = 4, l = 5, m = 0, so 123 / 31 = 3 and 123 % 31 + 1 = 31: 31 March.
    month = (h + l - 7 * m + 114) / 31;
    day = ((h + l - 7 * m + 114) % 31) + 1;
    return day;
}

// ---------------------------------------------------------------------------
// Seasons and holidays

String GetSeason() {
    const LocalDate t = DateIn(0);
    const int m = t.month, d = t.day;
    String seasons;
    auto add = [&seasons](const char* name) { seasons.AppendToken(String(name), String("|")); };
    if (m == 12 || (m == 1 && d <= 6)) add("Christmas");
    if (m == 2 && d >= 7 && d <= 14) add("Valentine");
    if ((m == 9 && d >= 10) || (m == 10 && d <= 10)) add("Autumn");
    if (m == 10 && d >= 15) add("Halloween");
    if (m == 3 && d >= 14 && d <= 17) add("St. Patrick's Day");
    if (m == 11 && d >= 18) add("Thanksgiving");
    int easterMonth = 0, easterDay = 0;
    CalculateEaster(t.year, easterMonth, easterDay);
    // Windows may overlap, so several events can be active: on 17 March 2024 both St. Patrick's
    // Day and Easter are, since 31 - 14 = 17.
    if (IsWithinDaysBefore(easterMonth, easterDay, t.year, 14)) add("Easter");
    if (InMothersDayWindow(t)) add("Mother's Day");
    return seasons;
}

// Part of an event's name is enough: "patrick" finds "St. Patrick's Day".
bool IsSeason(String name) { return Utils::ContainsIgnoringCase(GetSeason().c(), name.c()); }

bool IsHoliday(String name) {
    const LocalDate t = DateIn(0);
    // The view points into name, so name must stay unchanged while the tests below use it.
    const std::string_view text = std::as_const(name).c();
    if (EqualsIgnoringCase(name, "christmas")) return t.month == 12 && t.day == 25;
    if (EqualsIgnoringCase(name, "halloween")) return t.month == 10 && t.day == 31;
    if (Utils::ContainsIgnoringCase(text, "valentine")) return t.month == 2 && t.day == 14;
    if (Utils::ContainsIgnoringCase(text, "new year")) return t.month == 1 && t.day == 1;
    if (Utils::ContainsIgnoringCase(text, "patrick")) return t.month == 3 && t.day == 17;
    if (EqualsIgnoringCase(name, "easter")) {
        int easterMonth = 0, easterDay = 0;
        CalculateEaster(t.year, easterMonth, easterDay);
        if (t.month == easterMonth && t.day == easterDay) return true;
    }
    if (Utils::ContainsIgnoringCase(text, "mother")) {
        const MothersDay* m = MothersDayOf(t.year);
        return m && t.month == 5 && t.day == m->endDay;
    }
    return false;
}

// ---------------------------------------------------------------------------
// App's seeds and the time n days from now

int App::DailySeed(int days) {
    // 5 March 2024 gives "20240305". The zero padding keeps seeds in date order and lets
    // DailySeedToMDY cut them by position.
    const LocalDate t = DateIn(days);
    char text[48];
    std::snprintf(text, sizeof text, "%.4d%.2d%.2d", t.year, t.month, t.day);
    return Number(text);
}

int App::MonthlySeed(int days) {
    const LocalDate t = DateIn(days);
    char text[32];
    std::snprintf(text, sizeof text, "%.4d%.2d", t.year, t.month);
    return Number(text);
}

int App::NextWeekdaySeed(int weekday, bool includeToday) {
    // The search starts tomorrow unless today is included, so asking for today's weekday without
    // includeToday finds the day a week ahead. A number that is no weekday of GetTime ends in 0.
    for (int n = includeToday ? 0 : 1; n <= 13; ++n)
        if (GetNowWeekday(n) == weekday) return DailySeed(n);
    return 0;
}

// Cuts by position, so the seed needs eight digits: 20240305 gives 2024, 3 and 5. Parts missing
// from a shorter seed become 0.
void App::DailySeedToMDY(int seed, int& month, int& day, int& year) {
    const std::string text = std::to_string(seed);
    year = Number(Piece(text, 0, 4));
    month = Number(Piece(text, 4, 2));
    day = Number(Piece(text, 6, 2));
}

// Seeds jump at the end of a month and day numbers do not: 20240229 and 20240301 are 72 apart as
// seeds but 1 apart here.
int App::DailySeedToInt(int seed) {
    int month = 0, day = 0, year = 0;
    DailySeedToMDY(seed, month, day, year);
    return DateToInt(month, day, year);
}

int App::GetNowWeekday(int days) { return DateIn(days).weekday; }
int App::GetNowMonth(int days) { return DateIn(days).month; }
int App::GetNowDay(int days) { return DateIn(days).day; }
int App::GetNowYear(int days) { return DateIn(days).year; }
int App::GetNowHour(int days) { return DateIn(days).hour; }
int App::GetNowMinute(int days) { return DateIn(days).minute; }

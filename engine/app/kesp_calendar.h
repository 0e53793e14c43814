#pragma once
// Calendar services: day numbers, month lengths, date windows, Easter and
// the seasonal events active today. "Today" is the local date of
// OS_Core::GetTime. The seed operations are App's (kesp_app.h).

#include "engine/foundation/kesp_string.h"

// A number per calendar day, consecutive days consecutive: year * 365 + day
// + the common-year lengths of the months before (30 for each month past
// December) + the leap days before. -1 in any argument means today.
int DateToInt(int month, int day, int year);
// 30 for month 0, negative or above 12; February 29 in leap years unless
// noLeap.
int GetDaysInMonth(int month, int year, bool noLeap = false);
// The leap days up to the date (the day is not used).
int CountLeapYears(int month, int day, int year);
// Today lies in the window from days before the date through the date
// (months compared without years; a window across New Year is never true).
bool IsWithinDaysBefore(int month, int day, int year, int days);
bool IsToday(int month, int day, int year);
// Easter Sunday of a Gregorian year into month and day; answers the day.
int CalculateEaster(int year, int& month, int& day);
// The seasonal events of today, joined by "|" in a fixed order.
String GetSeason();
// The name occurs in GetSeason(), case ignored.
bool IsSeason(String name);
// Today is the holiday named.
bool IsHoliday(String name);

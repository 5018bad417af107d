#pragma once
// Time as a Modified Julian Date: days since 1858-11-17 00:00 UTC as a
// double, the time of day being the fraction (MJD 40587 is 1970-01-01).
// Every conversion is UTC.
#include <ctime>
#include <string>

// Calendar fields (UTC) of an MJD, to the second. With round the time of day
// is rounded to the nearest second (carrying into the date); without, it is
// rounded to whole milliseconds and the milliseconds dropped, as mjdToText
// shows it. A NaN or infinite MJD, or one beyond
// +/-10^8 days, gives the fields of 1970-01-01 00:00:00.
std::tm& mjdToTm(std::tm& out, double mjd, bool round);

// The current time as an MJD, to the millisecond (one clock reading).
double currentMjdHighRes();
double currentMjd();

// The dates that have a calendar text: every four-digit year of the
// Gregorian calendar (carried back before its introduction, as the date
// reader reads them), from MJD -678575 (0001-01-01) up to, not including,
// 2973484 (10000-01-01). NaN has none.
inline constexpr double kFirstTextMjd = -678575.0;
inline constexpr double kEndTextMjd = 2973484.0;
inline bool hasCalendarText(double mjd) { return mjd >= kFirstTextMjd && mjd < kEndTextMjd; }

// Where a plain number is taken for an MJD without being told so (live
// data, the offer of a date axis): 1970-01-01 up to, not including,
// 2100-01-01.
inline constexpr double kLikelyFirstMjd = 40587.0;
inline constexpr double kLikelyEndMjd = 88069.0;
inline bool likelyMjd(double v) { return v >= kLikelyFirstMjd && v < kLikelyEndMjd; }

// The MJD of a Gregorian date (month 1-12, day 1-31): the integer formula
// with divisions truncating toward zero, right for every year from 1 on
// (negative before 1858-11-17).
inline long mjdOfDate(int year, int month, int day)
{
    const long Y = year, M = month, D = day;
    return 367 * Y - 7 * (Y + (M + 9) / 12) / 4 - 3 * ((Y + (M - 9) / 7) / 100 + 1) / 4 + 275 * M / 9 + D - 678972;
}

// The English three-letter names: "Jan" ... "Dec" of tm_mon (0-11) and
// "Sun" ... "Sat" of tm_wday (0-6); any other number is taken modulo.
const char* monthName(int month);
const char* weekdayName(int weekday);

// Two lines, 29 characters: "Jan  1, 1970\nThu 12:00:00.000"; "Out of
// bounds" outside the dates that have a calendar text or for NaN.
std::string mjdToText(double mjd);

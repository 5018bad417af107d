// Modified Julian Dates: calendar fields, text and the clock.
#include "core/mjd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

// The fields hold the full year, the month from 1, the weekday with Sunday as 0 and the day of the
// year from 0.
struct Fields {
    int year, month, day, hour, minute, second, weekday, yearDay;
};

// The helper fills a zeroed std::tm through mjdToTm and lifts tm_year and tm_mon to calendar
// values, so tm_year 70 gives 1970.
Fields fieldsOf(double mjd, bool round)
{
    std::tm t{};
    mjdToTm(t, mjd, round);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday};
}

bool operator==(const Fields& a, const Fields& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.weekday == b.weekday && a.yearDay == b.yearDay;
}

std::ostream& operator<<(std::ostream& os, const Fields& f)
{
    return os << f.year << '-' << f.month << '-' << f.day << ' ' << f.hour << ':' << f.minute << ':' << f.second
              << " wd" << f.weekday << " yd" << f.yearDay;
}

// This is one second as a fraction of a day, the unit of an MJD; 120 * second is two minutes.
constexpr double second = 1.0 / 86400;

} // namespace

// With round set, a time 0.4 s before 2100 becomes midnight of 2100-01-01; without it, the same
// time stays at 23:59:59.
TEST(MjdToTm, CalendarFields)
{
    const struct {
        double mjd;
        bool round;
        Fields expected;
    } cases[] = {
        {40587, false, {1970, 1, 1, 0, 0, 0, 4, 0}},
        {88069 - second, false, {2099, 12, 31, 23, 59, 59, 4, 364}},
        {88069 - 0.4 * second, true, {2100, 1, 1, 0, 0, 0, 5, 0}},   // 23:59:59.6 rounds into the next year
        {88069 - 0.4 * second, false, {2099, 12, 31, 23, 59, 59, 4, 364}},
        {51544, false, {2000, 1, 1, 0, 0, 0, 6, 0}},
        {51604, false, {2000, 3, 1, 0, 0, 0, 3, 60}},                // leap day before
        {55000 + 120 * second, false, {2009, 6, 18, 0, 2, 0, 4, 168}},
        {55000 + 0.4999 * second, true, {2009, 6, 18, 0, 0, 0, 4, 168}},
        {0, false, {1858, 11, 17, 0, 0, 0, 3, 320}},                 // before 1970: no local-time gap
        {-1.5, false, {1858, 11, 15, 12, 0, 0, 1, 318}},
        {-167601, false, {1400, 1, 1, 0, 0, 0, 3, 0}},               // the first year the date reader reads
        {2973483.5, false, {9999, 12, 31, 12, 0, 0, 5, 364}},        // its last
    };
    for (const auto& c : cases)
        EXPECT_EQ(fieldsOf(c.mjd, c.round), c.expected) << "mjd " << c.mjd << " round " << c.round;
}

TEST(MjdToTm, EveryWholeMinuteOfADayReadsExactly)
{
    // Successive truncation of the fraction would print many of these a
    // second early.
    int wrong = 0;
    // Multiples of 1/86400 are not exact in binary, so a sum may fall a hair short of the minute,
    // yet each must read as that whole minute with 0 seconds.
    for (int minute = 0; minute < 1440; ++minute) {
        const Fields f = fieldsOf(55000 + minute * 60 * second, false);
        if (f.hour * 60 + f.minute != minute || f.second != 0)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(MjdToTm, NonFiniteInputGivesTheEpoch)
{
    // The value 1e300 is finite but far past any date; it must give 1970-01-01 00:00:00, a
    // Thursday, just as NaN and infinity do.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_EQ(fieldsOf(bad, true), (Fields{1970, 1, 1, 0, 0, 0, 4, 0})) << bad;
}

// The text is the month, the space-padded day and the year, then a newline, the weekday and the
// time to the millisecond; anything outside year 1 through year 9999 reads "Out of bounds".
TEST(MjdToText, Cases)
{
    const struct {
        double mjd;
        const char* text;
    } cases[] = {
        {40587.5, "Jan  1, 1970\nThu 12:00:00.000"},
        {40587, "Jan  1, 1970\nThu 00:00:00.000"},
        {40591.25, "Jan  5, 1970\nMon 06:00:00.000"},
        {55000 + 120 * second, "Jun 18, 2009\nThu 00:02:00.000"},
        {40587.5 + 0.9996 * second, "Jan  1, 1970\nThu 12:00:01.000"},  // the carry reaches the seconds
        {40587.5 + 0.25 * second, "Jan  1, 1970\nThu 12:00:00.250"},
        {88069 - second, "Dec 31, 2099\nThu 23:59:59.000"},
        // Every four-digit year has its text, before 1970 and after 2099.
        {88069, "Jan  1, 2100\nFri 00:00:00.000"},
        {33282.75, "Jan  1, 1950\nSun 18:00:00.000"},
        {-167601, "Jan  1, 1400\nWed 00:00:00.000"},
        {-678575, "Jan  1, 0001\nMon 00:00:00.000"},
        {2973484 - second, "Dec 31, 9999\nFri 23:59:59.000"},
        {2973484, "Out of bounds"},
        {-678575 - 1e-6, "Out of bounds"},
        {std::nan(""), "Out of bounds"},
        {-std::numeric_limits<double>::infinity(), "Out of bounds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mjdToText(c.mjd), c.text) << c.mjd;
    // The date takes 12 characters, the newline 1 and the weekday and time 16, which makes 29.
    EXPECT_EQ(mjdToText(60000.123).size(), 29u);
}

// Every first of a month of every four-digit year, counted day by day from
// 0001-01-01 (MJD -678575) with the Gregorian leap rule.
TEST(MjdOfDate, EveryFirstOfAMonthFromYearOneOn)
{
    // The count adds each month's length, so one wrong leap year shifts every later month and is
    // counted many times.
    long expected = -678575;
    int wrong = 0;
    for (int year = 1; year <= 9999; ++year) {
        // By this rule 1900 is not a leap year and 2000 is.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        for (int month = 1; month <= 12; ++month) {
            wrong += mjdOfDate(year, month, 1) != expected;
            expected += lengths[month - 1];
        }
    }
    EXPECT_EQ(wrong, 0);
    // After 9999 full years the count lands on 10000-01-01.
    EXPECT_EQ(expected, long(kEndTextMjd)); // 10000-01-01
    EXPECT_EQ(mjdOfDate(1858, 11, 17), 0);
    EXPECT_EQ(mjdOfDate(1970, 1, 1), long(kLikelyFirstMjd));
    EXPECT_EQ(mjdOfDate(2100, 1, 1), long(kLikelyEndMjd));
}

TEST(CurrentMjd, MatchesTheSystemClockToTheMillisecond)
{
    using namespace std::chrono;
    const double before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const double a = currentMjd();
    const double b = currentMjdHighRes();
    const double after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    for (double mjd : {a, b}) {
        // MJD 40587 is 1970-01-01, so this turns a reading back into milliseconds since 1970.
        const double ms = std::round((mjd - 40587) * 86400000.0);
        EXPECT_GE(ms, before);
        EXPECT_LE(ms, after);
        // Whole milliseconds: the fraction of a millisecond is only rounding noise.
        EXPECT_NEAR((mjd - 40587) * 86400000.0, ms, 0.01);
    }
    // The plain reading is taken first, so it may not be later than the high-resolution one.
    EXPECT_LE(a, b);
}

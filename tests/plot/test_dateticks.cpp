// Ticks of a date axis on the calendar's own steps and the texts of their
// labels. The expected ticks of each range come from Python's datetime: the
// calendar values of the step inside the range.
#include <gtest/gtest.h>

#include <QByteArray>

#include <cmath>
#include <ctime>
#include <limits>
#include <vector>

#include "plot/dateticks.h"

using namespace dateticks;

namespace {

constexpr double kSecond = 1.0 / 86400;

// Doubles near v apart (the spacing of the doubles at v's magnitude).
double ulpAt(double v) { return std::nextafter(std::fabs(v), INFINITY) - std::fabs(v); }

struct Tick {
    double mjd;
    const char* label;
};

struct RangeCase {
    const char* name;
    double from, to; // the range, as MJDs of the instants of the name
    DateStep step;   // the step of about five ticks over the range
    std::vector<Tick> ticks; // inside the range
};

const RangeCase kRanges[] = {
    {"2 s", 61376.49999768518, 61376.50002199074, {DateUnit::Second, 0.5},
     {{61376.5, "12:00:00.000\nDec 02, 2026"}, {61376.500005787035, "12:00:00.500"}, {61376.50001157408, "12:00:01.000"}, {61376.50001736111, "12:00:01.500"}}},
    {"50 ms", 61376.50000015046, 61376.500000706015, {DateUnit::Second, 0.01},
     {{61376.500000231485, "12:00:00.020\nDec 02, 2026"}, {61376.50000034722, "12:00:00.030"}, {61376.50000046296, "12:00:00.040"}, {61376.5000005787, "12:00:00.050"}, {61376.50000069445, "12:00:00.060"}}},
    {"0.8 ms", 61376.50000000116, 61376.50000001042, {DateUnit::Second, 0.0002},
     {{61376.500000002314, "12:00:00.0002\nDec 02, 2026"}, {61376.50000000463, "12:00:00.0004"}, {61376.50000000694, "12:00:00.0006"}, {61376.50000000926, "12:00:00.0008"}}},
    {"10 s", 61376.499947916665, 61376.500063657404, {DateUnit::Second, 2},
     {{61376.4999537037, "11:59:56\nDec 02, 2026"}, {61376.499976851854, "11:59:58\nDec 02, 2026"}, {61376.5, "12:00:00\nDec 02, 2026"}, {61376.500023148146, "12:00:02\nDec 02, 2026"}, {61376.5000462963, "12:00:04\nDec 02, 2026"}}},
    {"6 h", 61376.131944444445, 61376.381944444445, {DateUnit::Hour, 1},
     {{61376.166666666664, "04:00\nDec 02, 2026"}, {61376.208333333336, "05:00\nDec 02, 2026"}, {61376.25, "06:00\nDec 02, 2026"}, {61376.291666666664, "07:00\nDec 02, 2026"}, {61376.333333333336, "08:00\nDec 02, 2026"}, {61376.375, "09:00\nDec 02, 2026"}}},
    {"3 days", 61375.083333333336, 61378.041666666664, {DateUnit::Hour, 12},
     {{61375.5, "12:00\nDec 01, 2026"}, {61376.0, "00:00\nDec 02, 2026"}, {61376.5, "12:00\nDec 02, 2026"}, {61377.0, "00:00\nDec 03, 2026"}, {61377.5, "12:00\nDec 03, 2026"}, {61378.0, "00:00\nDec 04, 2026"}}},
    {"2 weeks", 61370.0, 61384.0, {DateUnit::Day, 2},
     {{61370.0, "Nov 26, 2026"}, {61372.0, "Nov 28, 2026"}, {61374.0, "Nov 30, 2026"}, {61376.0, "Dec 02, 2026"}, {61378.0, "Dec 04, 2026"}, {61380.0, "Dec 06, 2026"}, {61382.0, "Dec 08, 2026"}, {61384.0, "Dec 10, 2026"}}},
    {"2 months", 61364.0, 61424.0, {DateUnit::Week, 2},
     {{61367.0, "Nov 23, 2026"}, {61381.0, "Dec 07, 2026"}, {61395.0, "Dec 21, 2026"}, {61409.0, "Jan 04, 2027"}, {61423.0, "Jan 18, 2027"}}},
    {"1 year", 61109.0, 61473.0, {DateUnit::Month, 2},
     {{61161.0, "May 2026"}, {61222.0, "Jul 2026"}, {61284.0, "Sep 2026"}, {61345.0, "Nov 2026"}, {61406.0, "Jan 2027"}, {61465.0, "Mar 2027"}}},
    {"30 years", 46217.0, 57173.0, {DateUnit::Year, 5},
     {{47892.0, "1990"}, {49718.0, "1995"}, {51544.0, "2000"}, {53371.0, "2005"}, {55197.0, "2010"}, {57023.0, "2015"}}},
    {"a century", 15444.0, 51818.0, {DateUnit::Year, 20},
     {{22324.0, "1920"}, {29629.0, "1940"}, {36934.0, "1960"}, {44239.0, "1980"}, {51544.0, "2000"}}},
    {"1950 to 1955", 33282.0, 35472.0, {DateUnit::Year, 1},
     {{33282.0, "1950"}, {33647.0, "1951"}, {34012.0, "1952"}, {34378.0, "1953"}, {34743.0, "1954"}, {35108.0, "1955"}}},
    {"year 1400", -167601.0, -167237.0, {DateUnit::Month, 2},
     {{-167601.0, "Jan 1400"}, {-167542.0, "Mar 1400"}, {-167481.0, "May 1400"}, {-167420.0, "Jul 1400"}, {-167358.0, "Sep 1400"}, {-167297.0, "Nov 1400"}}},
    {"year 9999", 2973300.0, 2973483.0, {DateUnit::Month, 1},
     {{2973300.0, "Jul 9999"}, {2973331.0, "Aug 9999"}, {2973362.0, "Sep 9999"}, {2973392.0, "Oct 9999"}, {2973423.0, "Nov 9999"}, {2973453.0, "Dec 9999"}}},
    {"last second of 9999", 2973483.9999872684, 2973483.999999421, {DateUnit::Second, 0.2},
     {{2973483.999988426, "23:59:59.000\nDec 31, 9999"}, {2973483.999990741, "23:59:59.200"}, {2973483.9999930556, "23:59:59.400"}, {2973483.9999953704, "23:59:59.600"}, {2973483.999997685, "23:59:59.800"}}},
    {"second across midnight", 61376.999996527775, 61377.00000983796, {DateUnit::Second, 0.2},
     {{61376.99999768518, "23:59:59.800\nDec 02, 2026"}, {61377.0, "00:00:00.000\nDec 03, 2026"}, {61377.00000231482, "00:00:00.200"}, {61377.000004629626, "00:00:00.400"}, {61377.00000694444, "00:00:00.600"}, {61377.00000925926, "00:00:00.800"}}},
    {"years 1 to 9999", -678575.0, 2973483.0, {DateUnit::Year, 2000},
     {{51544.0, "2000"}, {782029.0, "4000"}, {1512514.0, "6000"}, {2242999.0, "8000"}}},
};

// Every range ticks on its calendar step: the step nearest a fifth of the
// range, each tick inside the range on the calendar value Python gives,
// one more tick just outside either end, and the labels as a reader reads
// the calendar (a fraction of a second carries its date only where the
// date is new).
TEST(DateTicks, RangesTickOnTheCalendarAndReadRight)
{
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(c.name);
        const AxisRange r{c.from, c.to};
        const DateStep step = nearestStep(r.span() / 5);
        EXPECT_EQ(step, c.step) << int(step.unit) << " x " << step.count;
        const std::vector<double> ticks = ticksOf(r, c.step);
        std::vector<double> inside;
        int below = 0, above = 0;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            if (i > 0) {
                EXPECT_GT(ticks[i], ticks[i - 1]);
            }
            below += ticks[i] < r.min;
            above += ticks[i] > r.max;
            if (r.contains(ticks[i]))
                inside.push_back(ticks[i]);
        }
        EXPECT_LE(below, 1);
        EXPECT_LE(above, 1);
        ASSERT_EQ(inside.size(), c.ticks.size());
        const QStringList labels = dateticks::labels(inside, r, styleOf(c.step, false));
        for (std::size_t i = 0; i < inside.size(); ++i) {
            EXPECT_NEAR(inside[i], c.ticks[i].mjd, 2 * ulpAt(c.ticks[i].mjd)) << i;
            EXPECT_EQ(labels[int(i)], QString::fromLatin1(c.ticks[i].label)) << i;
        }
    }
}

// The steps from the finest to the coarsest, each once, in order.
TEST(DateTicks, TheStepsOfTheCalendar)
{
    std::vector<DateStep> expected;
    for (double decade : {1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1})
        for (double m : {1.0, 2.0, 5.0})
            expected.push_back({DateUnit::Second, m * decade});
    const std::vector<DateStep> rest = {
        {DateUnit::Second, 1}, {DateUnit::Second, 2},  {DateUnit::Second, 5},  {DateUnit::Second, 10},
        {DateUnit::Second, 15}, {DateUnit::Second, 30}, {DateUnit::Minute, 1},  {DateUnit::Minute, 2},
        {DateUnit::Minute, 5}, {DateUnit::Minute, 10}, {DateUnit::Minute, 15}, {DateUnit::Minute, 30},
        {DateUnit::Hour, 1},   {DateUnit::Hour, 2},    {DateUnit::Hour, 3},    {DateUnit::Hour, 6},
        {DateUnit::Hour, 12},  {DateUnit::Day, 1},     {DateUnit::Day, 2},     {DateUnit::Week, 1},
        {DateUnit::Week, 2},   {DateUnit::Month, 1},   {DateUnit::Month, 2},   {DateUnit::Month, 3},
        {DateUnit::Month, 6},  {DateUnit::Year, 1},    {DateUnit::Year, 2},    {DateUnit::Year, 5},
        {DateUnit::Year, 10},  {DateUnit::Year, 20},   {DateUnit::Year, 50},   {DateUnit::Year, 100},
        {DateUnit::Year, 200}, {DateUnit::Year, 500},  {DateUnit::Year, 1000}, {DateUnit::Year, 2000},
        {DateUnit::Year, 5000}};
    expected.insert(expected.end(), rest.begin(), rest.end());
    std::optional<DateStep> s = nearestStep(0);
    for (const DateStep& e : expected) {
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->unit, e.unit);
        EXPECT_NEAR(s->count, e.count, e.count * 1e-9);
        EXPECT_EQ(nearestStep(e.days()), *s) << e.count;
        s = coarserStep(*s);
    }
    EXPECT_FALSE(s.has_value());
    EXPECT_NEAR((DateStep{DateUnit::Year, 400}).days(), 146097, 1e-9); // 400 Gregorian years
    EXPECT_NEAR((DateStep{DateUnit::Month, 4800}).days(), 146097, 1e-9);

    // The nearest on a logarithmic scale, from intervals in days.
    const struct {
        double days;
        DateStep step;
    } nearest[] = {
        {1e-5, {DateUnit::Second, 1}},    // 0.864 s
        {2e-5, {DateUnit::Second, 2}},    // 1.728 s
        {1e-4, {DateUnit::Second, 10}},   // 8.64 s
        {2e-4, {DateUnit::Second, 15}},   // 17.28 s
        {1e-3, {DateUnit::Minute, 2}},    // 86.4 s: nearer 2 min than 1 min
        {0.002, {DateUnit::Minute, 2}},   // 2.88 min
        {0.01, {DateUnit::Minute, 15}},   // 14.4 min
        {0.05, {DateUnit::Hour, 1}},      // 72 min
        {0.2, {DateUnit::Hour, 6}},       // 4.8 h
        {0.6, {DateUnit::Hour, 12}},
        {4, {DateUnit::Week, 1}},         // nearer a week than 2 days
        {12, {DateUnit::Week, 2}},
        {20, {DateUnit::Week, 2}},
        {25, {DateUnit::Month, 1}},
        {120, {DateUnit::Month, 3}},
        {2000, {DateUnit::Year, 5}},      // 5.5 years
        {1e9, {DateUnit::Year, 5000}},
        {-1, {DateUnit::Second, 1e-6}},
        {std::numeric_limits<double>::quiet_NaN(), {DateUnit::Second, 1e-6}},
    };
    for (const auto& n : nearest) {
        const DateStep s = nearestStep(n.days);
        EXPECT_EQ(s.unit, n.step.unit) << n.days;
        EXPECT_NEAR(s.count, n.step.count, n.step.count * 1e-9) << n.days;
    }
}

// No ticks where they cannot stand: outside the calendar texts, a reversed
// or not finite range, a step finer than the doubles of the range tell
// apart, or more than the most ticks an axis has. A range that reaches past
// the calendar texts ticks on the dates it holds.
TEST(DateTicks, NoTicksWhereTheyCannotStand)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        AxisRange r;
        DateStep step;
    } cases[] = {
        {{-700000, -690000}, {DateUnit::Year, 1}},       // before year 1
        {{2973484, 2974000}, {DateUnit::Month, 1}},      // past 9999
        {{-1e300, -1e299}, {DateUnit::Year, 5000}},
        {{60001, 60000}, {DateUnit::Day, 1}},
        {{nan, 60000}, {DateUnit::Day, 1}},
        {{60000, INFINITY}, {DateUnit::Day, 1}},
        {{2973483, 2973483 + 1e-9}, {DateUnit::Second, 1e-4}}, // 40 us between doubles there
        {{60000, 60365}, {DateUnit::Minute, 1}},          // half a million ticks
    };
    for (const auto& c : cases)
        EXPECT_TRUE(ticksOf(c.r, c.step).empty()) << c.r.min << " " << c.r.max;
    // The same steps where they fit.
    constexpr double us = kSecond / 1e6;
    EXPECT_EQ(ticksOf({0.5, 0.5 + 100.5 * us}, {DateUnit::Second, 1e-6}).size(), 102u);
    EXPECT_EQ(ticksOf({60000, 60000 + 52.5 * us}, {DateUnit::Second, 5e-6}).size(), 12u);
    EXPECT_TRUE(ticksOf({60000, 60000 + 52.5 * us}, {DateUnit::Second, 2e-6}).empty());
    EXPECT_EQ(ticksOf({60000, 60000.5}, {DateUnit::Minute, 1}).size(), 721u);
    EXPECT_EQ(ticksOf({-1e300, 1e300}, {DateUnit::Year, 5000}), (std::vector<double>{1147272})); // 5000-01-01
    // 9999-07-01 to a view past 10000-01-01: July to December of 9999.
    EXPECT_EQ(ticksOf({2973300, 2973600}, {DateUnit::Month, 1}),
              (std::vector<double>{2973300, 2973331, 2973362, 2973392, 2973423, 2973453}));
    // 0001-01-01 from a view before it: January and February of year 1.
    EXPECT_EQ(ticksOf({-680000, -678530}, {DateUnit::Month, 1}), (std::vector<double>{-678575, -678544, -678516}));
    // A range of one instant has its tick.
    EXPECT_EQ(ticksOf({60000, 60000}, {DateUnit::Day, 1}), (std::vector<double>{60000}));
}

// The texts of single labels of each form, for evenly spaced ticks (a step
// the user chose) and calendar steps.
TEST(DateTicks, LabelForms)
{
    const double day = 60000.0; // 2023-02-25 00:00 UTC
    const struct {
        double mjd;
        LabelStyle style;
        const char* label;
    } cases[] = {
        // Whole days and more.
        {day + 0.5, styleOfEvenStep(1.0, false), "Feb 25, 2023"},
        {day + 0.5, styleOfEvenStep(2.0, false), "Feb 25, 2023"},
        {day + 0.5, styleOf({DateUnit::Week, 1}, false), "Feb 25, 2023"},
        {day + 0.5, styleOf({DateUnit::Month, 3}, false), "Feb 2023"},
        {day + 0.5, styleOf({DateUnit::Year, 10}, false), "2023"},
        // The time of day over the date, to the minute where the step is
        // whole minutes, else to the second.
        {day + 0.5, styleOfEvenStep(1.0 / 24, false), "12:00\nFeb 25, 2023"},
        {day + 0.5, styleOfEvenStep(0.5, false), "12:00\nFeb 25, 2023"},
        {day + 13.5 / 24, styleOfEvenStep(15.0 / 1440, false), "13:30\nFeb 25, 2023"},
        {day + 1, styleOfEvenStep(6.0 / 24, false), "00:00\nFeb 26, 2023"},
        {day + 10 * kSecond, styleOfEvenStep(5 * kSecond, false), "00:00:10\nFeb 25, 2023"},
        {day + 86.4 * kSecond, styleOfEvenStep(86.4 * kSecond, false), "00:01:26\nFeb 25, 2023"},
        {day - 0.4 * kSecond, styleOfEvenStep(kSecond, false), "00:00:00\nFeb 25, 2023"}, // into the next day
        {day + 0.5, styleOf({DateUnit::Hour, 3}, false), "12:00\nFeb 25, 2023"},
        {day + 0.5, styleOf({DateUnit::Second, 30}, false), "12:00:00\nFeb 25, 2023"},
        // Under a second: the time with its fraction over the date.
        {day + 0.5, styleOfEvenStep(0.2 * kSecond, false), "12:00:00.000\nFeb 25, 2023"},
        {day + 0.5 + 0.25 * kSecond, styleOf({DateUnit::Second, 0.05}, false), "12:00:00.250\nFeb 25, 2023"},
        {day + 0.5 + 0.00025 * kSecond, styleOf({DateUnit::Second, 5e-5}, false), "12:00:00.00025\nFeb 25, 2023"},
        {day - 0.0004 * kSecond, styleOf({DateUnit::Second, 0.001}, false), "00:00:00.000\nFeb 25, 2023"},
        // A time of day alone, whatever the whole days.
        {0.25, styleOfEvenStep(0.1, true), "06:00:00.000"},
        {3.75, styleOf({DateUnit::Hour, 6}, true), "18:00:00.000"},
        {0.5 + 0.0002 * kSecond, styleOf({DateUnit::Second, 1e-4}, true), "12:00:00.0002"},
        {0, styleOf({DateUnit::Hour, 6}, true), "00:00:00.000"},
        {1, styleOf({DateUnit::Hour, 6}, true), "24:00:00.000"}, // the end of the day
        {1 - 0.0001 * kSecond, styleOf({DateUnit::Hour, 6}, true), "24:00:00.000"},
        // Every four-digit year, before 1970 and after 2099.
        {30000.5, styleOfEvenStep(1.0 / 24, false), "12:00\nJan 06, 1941"},
        {-167601, styleOf({DateUnit::Year, 1}, false), "1400"},
        {-678575, styleOfEvenStep(1.0, false), "Jan 01, 0001"},
        {2973483.5, styleOf({DateUnit::Minute, 30}, false), "12:00\nDec 31, 9999"},
        {2973484, styleOf({DateUnit::Year, 1}, false), "Out of bounds"},
        {-678575 - 1e-6, styleOfEvenStep(1.0, false), "Out of bounds"},
        {std::numeric_limits<double>::quiet_NaN(), styleOfEvenStep(1.0, false), "Out of bounds"},
        {std::numeric_limits<double>::quiet_NaN(), styleOfEvenStep(0.1, true), "Out of bounds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(label(c.mjd, c.style), QString::fromLatin1(c.label))
            << c.mjd << " form " << int(c.style.form) << " decimals " << c.style.decimals;
    EXPECT_EQ(label(day + 0.5, styleOf({DateUnit::Second, 0.1}, false), false), "12:00:00.000");
}

TEST(DateTicks, LabelsIgnoreTheLocalTimeZone)
{
    // 2023-03-26 02:30 UTC lies in the hour that central European clocks
    // skip; the label is the UTC date all the same.
    const QByteArray old = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const double mjd = 60029.0 + 2.5 / 24;
    const QString hours = label(mjd, styleOfEvenStep(1.0 / 24, false));
    const QString fraction = label(mjd, styleOfEvenStep(0.1 * kSecond, false));
    const QString year = label(60029.0 - 84, styleOf({DateUnit::Year, 1}, false)); // 2023-01-01
    if (old.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", old);
    tzset();
    EXPECT_EQ(hours, "02:30\nMar 26, 2023");
    EXPECT_EQ(fraction, "02:30:00.000\nMar 26, 2023");
    EXPECT_EQ(year, "2023");
}

} // namespace

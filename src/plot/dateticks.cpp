/*
 * Builds date-axis ticks from a fixed ladder of calendar steps and turns tick MJDs into label
 * text. nearestStep and coarserStep choose steps from the ladder by their length in days. ticksOf
 * walks sub-day steps as whole microseconds within each day, days and weeks as whole MJDs from a
 * base, and months and years as counts of months turned back into MJDs by mjdOfDate. Labels first
 * round an MJD to the style's unit of microseconds with instantOf and only then take calendar
 * fields from mjdToTm, so a rounding that reaches midnight shows the next day.
 */
#include "plot/dateticks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

#include "core/mjd.h"

namespace dateticks {

namespace {

// Sub-day steps and instants are integers of this unit, so ticks land exactly on divisors of a day
// without drift.
constexpr long long kUsPerDay = 86400000000LL;
// The Gregorian calendar repeats every 400 years of 146097 days.
constexpr double kMeanYearDays = 146097.0 / 400.0;
constexpr double kMeanMonthDays = kMeanYearDays / 12.0;
// Monday 1858-11-22 is MJD 5 (MJD 0 was a Wednesday).
constexpr long long kFirstMonday = 5;

// The steps in increasing order.
const std::vector<DateStep>& ladder()
{
    // Built once on first use, in increasing length; coarserStep returns the first longer entry,
    // so it needs this order.
    static const std::vector<DateStep> steps = [] {
        std::vector<DateStep> out;
        for (double decade : {1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1})
            for (double m : {1.0, 2.0, 5.0})
                out.push_back({DateUnit::Second, m * decade});
        for (double c : {1, 2, 5, 10, 15, 30})
            out.push_back({DateUnit::Second, c});
        for (double c : {1, 2, 5, 10, 15, 30})
            out.push_back({DateUnit::Minute, c});
        for (double c : {1, 2, 3, 6, 12})
            out.push_back({DateUnit::Hour, c});
        for (double c : {1, 2})
            out.push_back({DateUnit::Day, c});
        for (double c : {1, 2})
            out.push_back({DateUnit::Week, c});
        for (double c : {1, 2, 3, 6})
            out.push_back({DateUnit::Month, c});
        // Years 1, 2, 5, 10, ... up to 5000, with decade taking the values 1, 10, 100 and 1000.
        for (double decade = 1; decade < 1e4; decade *= 10)
            for (double m : {1.0, 2.0, 5.0})
                out.push_back({DateUnit::Year, m * decade});
        return out;
    }();
    return steps;
}

// Rounds toward minus infinity: floorDiv(-7, 2) gives -7/2 = -3, the remainder is nonzero and the
// signs differ, so the result is -4.
long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A step under a day in microseconds (each divides a day).
long long stepMicroseconds(DateStep s)
{
    switch (s.unit) {
    // At least one microsecond, so ticksOf never divides by a step of zero.
    case DateUnit::Second: return std::max(1LL, std::llround(s.count * 1e6));
    case DateUnit::Minute: return std::llround(s.count * 60e6);
    case DateUnit::Hour: return std::llround(s.count * 3600e6);
    // Days and longer steps are never passed here by ticksOf.
    default: return 0;
    }
}

// The year and month (1-12) of the day an MJD lies in.
void yearAndMonth(double mjd, long long& year, long long& month)
{
    std::tm t{};
    mjdToTm(t, std::floor(mjd), false);
    year = t.tm_year + 1900LL;
    month = t.tm_mon + 1LL;
}

// A time of day split into whole days and microseconds, rounded to a unit
// of microseconds (a rounding that reaches midnight carries into the day).
struct Instant {
    double day;
    long long us;
};

Instant instantOf(double mjd, long long unit)
{
    Instant t{std::floor(mjd), 0};
    const long long us = std::llround((mjd - t.day) * double(kUsPerDay));
    // mjd - day is not negative, so this rounds to the nearest multiple of unit: with unit 1000,
    // 1499 µs becomes (1499 + 500) / 1000 * 1000 = 1000.
    t.us = (us + unit / 2) / unit * unit;
    if (t.us >= kUsPerDay) {
        t.day += 1;
        t.us -= kUsPerDay;
    }
    return t;
}

QString twoDigits(long long v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// "hh:mm", "hh:mm:ss" or "hh:mm:ss.f..." of microseconds of a day.
QString clockText(long long us, bool seconds, int decimals)
{
    const long long s = us / 1000000;
    QString text = twoDigits(s / 3600) + QLatin1Char(':') + twoDigits(s / 60 % 60);
    if (seconds)
        text += QLatin1Char(':') + twoDigits(s % 60);
    if (decimals > 0) {
        // Truncating to decimals digits drops only zeros when the microseconds were rounded to
        // unitOfDecimals(decimals), as label does.
        const QString micro = QStringLiteral("%1").arg(us % 1000000, 6, 10, QLatin1Char('0'));
        text += QLatin1Char('.') + micro.left(decimals);
    }
    return text;
}

struct Fields {
    int year, month, day; // month 1-12
};

Fields fieldsOf(double day)
{
    std::tm t{};
    mjdToTm(t, day, false);
    // The clamp keeps the index passed to monthName within 0-11.
    return {t.tm_year + 1900, std::clamp(t.tm_mon, 0, 11) + 1, t.tm_mday};
}

QString yearText(int year) { return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')); }

QString dateText(const Fields& f)
{
    return QStringLiteral("%1 %2, %3").arg(QLatin1String(monthName(f.month - 1)), twoDigits(f.day), yearText(f.year));
}

// The digits of the seconds that tell ticks step seconds apart apart: at
// least the milliseconds, at most the microseconds.
int fractionDigits(double seconds)
{
    // For 0.05 s the scaled value at d = 3 is exactly 50, giving 3; for 2e-5 s the first whole
    // value comes at d = 5; for 5e-6 s no d below 6 works, giving 6.
    for (int d = 3; d < 6; ++d) {
        const double scaled = seconds * std::pow(10.0, d);
        if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * scaled)
            return d;
    }
    return 6;
}

long long unitOfDecimals(int decimals)
{
    // Yields 10^(6 - decimals): 1000 for 3 decimals, 1 for 6.
    long long unit = 1;
    for (int d = decimals; d < 6; ++d)
        unit *= 10;
    return unit;
}

} // namespace

double DateStep::days() const
{
    switch (unit) {
    case DateUnit::Second: return count / 86400.0;
    case DateUnit::Minute: return count / 1440.0;
    case DateUnit::Hour: return count / 24.0;
    case DateUnit::Day: return count;
    case DateUnit::Week: return count * 7.0;
    // 146097 / 4800, about 30.44 days.
    case DateUnit::Month: return count * kMeanMonthDays;
    case DateUnit::Year: return count * kMeanYearDays;
    }
    return count;
}

DateStep nearestStep(double days)
{
    const auto& steps = ladder();
    // NaN and lengths of zero or less give the finest step; +infinity gives the coarsest.
    if (!(days > 0.0) || !std::isfinite(days))
        return days > 0.0 ? steps.back() : steps.front();
    DateStep best = steps.front();
    double bestDistance = INFINITY;
    for (const DateStep& s : steps) {
        // The distance is symmetric in the ratio: for 1.5 days, 1 day is ln 1.5 ≈ 0.41 away and 2
        // days ln(4/3) ≈ 0.29, so 2 days wins. Because of the strict <, an exact tie keeps the
        // finer step.
        const double d = std::fabs(std::log(s.days() / days));
        if (d < bestDistance) {
            best = s;
            bestDistance = d;
        }
    }
    return best;
}

std::optional<DateStep> coarserStep(DateStep step)
{
    for (const DateStep& s : ladder())
        if (s.days() > step.days() * (1.0 + 1e-9))
            return s;
    return std::nullopt;
}

std::vector<double> ticksOf(const AxisRange& range, DateStep step)
{
    std::vector<double> out;
    // Ticks only where dates have a text: a view a little past year 9999
    // (or before year 1) ticks on the dates inside.
    const AxisRange whole = range;
    const AxisRange r{std::max(whole.min, kFirstTextMjd), std::min(whole.max, std::nextafter(kEndTextMjd, 0.0))};
    // A NaN end fails these comparisons, so such a range gives no ticks.
    if (!(whole.min <= whole.max) || !(r.min <= r.max))
        return out;
    // Neighbouring ticks at least four doubles apart: each lies within an
    // eighth of a step of its calendar value, which its label rounds to.
    const double magnitude = std::max(std::fabs(r.min), std::fabs(r.max));
    // Near MJD 60000 neighbouring doubles are 2^-37 ≈ 7.3e-12 days apart. Four of them are about
    // 2.5 µs, so steps of 1 and 2 µs give nothing there, while 5 µs passes.
    if (step.days() < 4.0 * (std::nextafter(magnitude, INFINITY) - magnitude))
        return out;
    if ((r.max - r.min) / step.days() > kMaxTickIntervals)
        return out;
    // Up to kMaxTickIntervals intervals, with room for the one outside
    // either end.
    auto add = [&](double v) {
        if (hasCalendarText(v))
            out.push_back(v);
        // Values without a calendar text are skipped but the walk goes on. It stops after the
        // first tick at or past r.max, or once one more than the limit plus one is held, which the
        // check after the switch then empties.
        return v < r.max && out.size() <= std::size_t(kMaxTickIntervals) + 1;
    };
    switch (step.unit) {
    case DateUnit::Second:
    case DateUnit::Minute:
    case DateUnit::Hour: {
        const long long s = stepMicroseconds(step);
        double day = std::floor(r.min);
        // The tick at or before r.min within its day. For a 15-minute step there are 96 ticks a
        // day, and r.min at 10:07 gives floor(0.4215 * 96) = 40, the 10:00 tick.
        long long i = std::clamp<long long>(std::llround(std::floor((r.min - day) * double(kUsPerDay / s))), 0,
                                            kUsPerDay / s - 1);
        while (add(day + double(i * s) / double(kUsPerDay))) {
            // Passing the end of a day restarts the index at the next day, so each tick is
            // computed from integers rather than by adding steps.
            if (++i * s >= kUsPerDay) {
                day += 1;
                i = 0;
            }
        }
        break;
    }
    case DateUnit::Day:
    case DateUnit::Week: {
        const long long period = std::llround(step.days());
        const long long base = step.unit == DateUnit::Week ? kFirstMonday : 0;
        const long long first = std::llround(std::floor(r.min)) - base;
        // Weeks count from kFirstMonday, so every tick is a Monday. For a 2-week step and r.min
        // 12.5, first is 7, floorDiv(7, 14) = 0, giving ticks at MJD 5, 19, ...
        for (long long k = floorDiv(first, period); add(double(base + k * period)); ++k) {
        }
        break;
    }
    case DateUnit::Month:
    case DateUnit::Year: {
        long long year = 0, month = 0;
        yearAndMonth(r.min, year, month);
        const long long months = step.unit == DateUnit::Year ? std::llround(step.count) * 12 : std::llround(step.count);
        // Months since year 0 are aligned to multiples of the step. For May 2024 with 3 months,
        // 2024 * 12 + 4 = 24292 floors to 24291, which is April 1 2024; 3-month ticks fall in
        // January, April, July and October.
        long long m = floorDiv(year * 12 + month - 1, months) * months;
        // The m >= 0 test stops the walk from reaching negative years.
        while (m >= 0 && add(double(mjdOfDate(int(m / 12), int(m % 12) + 1, 1))))
            m += months;
        break;
    }
    }
    // Past the limit nothing is returned, not a partial set.
    if (out.size() > std::size_t(kMaxTickIntervals) + 1)
        out.clear();
    return out;
}

LabelStyle styleOf(DateStep step, bool timeOfDay)
{
    const bool underSecond = step.unit == DateUnit::Second && step.count < 1.0;
    if (timeOfDay)
        return {LabelForm::TimeOfDay, underSecond ? fractionDigits(step.count) : 3};
    switch (step.unit) {
    case DateUnit::Second:
        return underSecond ? LabelStyle{LabelForm::Fraction, fractionDigits(step.count)} : LabelStyle{LabelForm::Seconds, 0};
    case DateUnit::Minute:
    case DateUnit::Hour: return {LabelForm::Minutes, 0};
    case DateUnit::Day:
    case DateUnit::Week: return {LabelForm::Date, 0};
    case DateUnit::Month: return {LabelForm::Month, 0};
    case DateUnit::Year: return {LabelForm::Year, 0};
    }
    return {};
}

LabelStyle styleOfEvenStep(double step, bool timeOfDay)
{
    // A second and a day with room for the rounding of steps in days.
    const double seconds = step * 86400.0;
    if (timeOfDay)
        return {LabelForm::TimeOfDay, fractionDigits(seconds)};
    if (seconds < 1.0 - 1e-6)
        return {LabelForm::Fraction, fractionDigits(seconds)};
    if (step < 1.0 - 1e-9)
        return {std::llround(seconds) % 60 == 0 ? LabelForm::Minutes : LabelForm::Seconds, 0};
    return {LabelForm::Date, 0};
}

QString label(double mjd, LabelStyle style, bool withDate)
{
    if (style.form == LabelForm::TimeOfDay) {
        if (!std::isfinite(mjd))
            return QStringLiteral("Out of bounds");
        // The end of a day reads 24:00, not the 00:00 it starts with.
        const Instant t = instantOf(mjd - std::floor(mjd), unitOfDecimals(style.decimals));
        // MJD 0 reads 00:00 and MJD 1 reads 24:00. A value that rounds up into the next day, such
        // as 0.9999999999, also reads 24:00. A negative whole MJD reads 00:00.
        const bool end = t.us == 0 && (t.day > 0 || mjd > 0);
        return clockText(end ? kUsPerDay : t.us, true, style.decimals);
    }
    if (!hasCalendarText(mjd))
        return QStringLiteral("Out of bounds");
    const bool fraction = style.form == LabelForm::Fraction;
    // Forms other than Fraction round to whole seconds, which can carry into the next day; the
    // check after this catches a day that the carry moved out of range.
    const Instant t = instantOf(mjd, fraction ? unitOfDecimals(style.decimals) : 1000000);
    if (!hasCalendarText(t.day))
        return QStringLiteral("Out of bounds");
    const Fields f = fieldsOf(t.day);
    switch (style.form) {
    case LabelForm::Fraction: {
        const QString time = clockText(t.us, true, style.decimals);
        return withDate ? time + QLatin1Char('\n') + dateText(f) : time;
    }
    case LabelForm::Seconds:
    case LabelForm::Minutes:
        return clockText(t.us, style.form == LabelForm::Seconds, 0) + QLatin1Char('\n') + dateText(f);
    case LabelForm::Month: return QStringLiteral("%1 %2").arg(QLatin1String(monthName(f.month - 1)), yearText(f.year));
    case LabelForm::Year: return yearText(f.year);
    default: return dateText(f);
    }
}

QStringList labels(const std::vector<double>& values, const AxisRange& r, LabelStyle style)
{
    QStringList out;
    double shownDay = NAN;
    for (double v : values) {
        bool withDate = true;
        // Only ticks inside the range update shownDay, and ticks outside always carry the date.
        // The first tick inside is compared with NaN, which never compares equal, so it always
        // shows its date.
        if (style.form == LabelForm::Fraction && r.contains(v)) {
            const double day = instantOf(v, unitOfDecimals(style.decimals)).day;
            withDate = day != shownDay;
            shownDay = day;
        }
        out << label(v, style, withDate);
    }
    return out;
}

} // namespace dateticks

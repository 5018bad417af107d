#pragma once
// Ticks of a date axis on the calendar's own steps (1-2-5 fractions of a
// second, seconds, minutes and hours that divide a day, days, weeks from a
// Monday, months from the first, years from January 1st) and the texts of
// their labels. The values are Modified Julian Dates (UTC). No widget code.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/viewrect.h"

namespace dateticks {

enum class DateUnit { Second, Minute, Hour, Day, Week, Month, Year };

// One step of a date axis: count units. Under a second the count is a
// 1-2-5 fraction of a second (0.5, 0.2, 0.1, 0.05, ... down to 1e-6).
struct DateStep {
    DateUnit unit = DateUnit::Day;
    double count = 1;

    // The length in days; a month and a year take their mean length in the
    // Gregorian calendar's 400-year cycle.
    double days() const;
    bool operator==(const DateStep&) const = default;
};

// The step nearest to an interval in days on a logarithmic scale, among:
// 1-2-5 fractions of a second from a microsecond, 1, 2, 5, 10, 15 and 30
// seconds and minutes, 1, 2, 3, 6 and 12 hours, 1 and 2 days, 1 and 2
// weeks, 1, 2, 3 and 6 months, and 1-2-5 multiples of a year up to 5000.
DateStep nearestStep(double days);
// The next coarser of those steps; none after 5000 years.
std::optional<DateStep> coarserStep(DateStep step);

// The ticks of a step over a range of MJDs: every tick inside the range
// and the one next to it outside either end, in increasing order, all of
// them dates that have a calendar text. Empty when the range is reversed or
// not finite, when it holds none of those dates, when it would take more
// than kMaxTickIntervals intervals, or when the step is too fine for the
// doubles of the range to tell its ticks apart.
std::vector<double> ticksOf(const AxisRange& range, DateStep step);

// How the labels of a date axis read.
enum class LabelForm {
    TimeOfDay, // "hh:mm:ss.fff" alone, on an axis of times of day in [0, 1]
               // (whole days past 0 read 24:00:00.000)
    Fraction,  // "hh:mm:ss.fff" (more digits under a millisecond) over the date
    Seconds,   // "hh:mm:ss" over the date "Mmm dd, yyyy"
    Minutes,   // "hh:mm" over the date
    Date,      // "Mmm dd, yyyy"
    Month,     // "Mmm yyyy"
    Year,      // "yyyy"
};
struct LabelStyle {
    LabelForm form = LabelForm::Date;
    int decimals = 0; // of the seconds, in TimeOfDay and Fraction
    bool operator==(const LabelStyle&) const = default;
};

// The labels of the ticks of a calendar step.
LabelStyle styleOf(DateStep step, bool timeOfDay);
// The labels of evenly spaced ticks step days apart (a step the user
// chose): the time to milliseconds (or finer) under a second, the time of
// day over the date under a day (to the minute when the step is whole
// minutes), else the date.
LabelStyle styleOfEvenStep(double step, bool timeOfDay);

// The label of one tick. A date outside the dates that have a calendar
// text (and NaN) reads "Out of bounds"; a time of day reads the fraction of
// the day whatever the whole days. Without withDate a Fraction label is
// the time alone.
QString label(double mjd, LabelStyle style, bool withDate = true);
// The labels of ticks in increasing order: a Fraction label carries the
// date under the first tick inside the range and under each tick whose
// date differs from the one before it; the others read the time alone.
QStringList labels(const std::vector<double>& values, const AxisRange& range, LabelStyle style);

} // namespace dateticks

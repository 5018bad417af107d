#pragma once
// The statistics table of a plot's curves as aligned text: one row per
// curve (after a row for all curves together when there are several), with
// extremes, mean, median, spread, the least-squares rate and drift, and the
// point count.
#include <QString>

#include <optional>
#include <vector>

namespace statstable {

struct Row {
    QString curve;  // "All 3" or the curve number
    double start = 0, stop = 0;
    double min = 0, max = 0, mean = 0, median = 0, stdev = 0;
    std::optional<double> rate, drift;  // none: "N/A"
    long long points = 0;
    // y values that are no number (NaN) and y values that are infinite
    long long notNumbers = 0, infinite = 0;
    // Points whose x or y is not finite: left out of the fits of Rate and
    // Drift.
    long long fitLeftOut = 0;
};

// The significant digits a value is shown with in general notation: the
// digits before the decimal point of its 30-digit text plus 4 (plus 3 for a
// value below 1 written 0.xxx), all the digits of a whole number of up to
// 17, and never fewer than 6.
int statisticPrecision(double value);

// The rate and drift units from the axis labels' plain texts and their
// seconds per unit: "seconds/second" style for time axes, else "δy/δx".
struct Units {
    QString rate;
    QString drift;
};
Units rateUnits(const QString& xLabel, const QString& yLabel, double sx, double sy);

// The cells of a row, formatted as the table shows them: Start and Stop in
// fixed notation with 5 decimals; Min, Max, Mean, Median and Pk-Pk with 4
// when 0.001 <= |Mean| < 100000; every other value, one whose fixed text
// holds fewer than six significant digits and does not read back as the
// value, and one of 1e17 or more (more whole digits than a double holds), in
// general notation with statisticPrecision digits. Where Min, Max,
// Mean and Median differ but their texts read alike, those get more digits.
// A row of no points shows N/A, as do Stdev of one point and a Rate or Drift
// that is none or not finite.
QStringList formatRow(const Row& row);

// The whole table: separator, header, separator, rows, separator, a note
// when a curve holds y values that are no number or infinite (which cells
// leave them out, and which give nan for them) or points that Rate and
// Drift left out of their fits (how many, of which curve), and an empty
// line.
QString formatTable(const std::vector<Row>& rows, const Units& units);

} // namespace statstable

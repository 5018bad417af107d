#pragma once
// Texts of axis tick labels: fixed-point x labels with just enough decimals
// to tell neighbours apart, one shared fixed or exponent format for the y
// labels and decade labels of logarithmic axes (the labels of a date axis:
// plot/dateticks.h). No widget code.
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "core/viewrect.h"

namespace ticklabels {

// The labels of ticks 0..count in fixed notation; the decimals of each tick
// grow until it differs from the next one, and never shrink from one tick to
// the next. The decimals in force after the last tick go to *decimals.
QStringList fixedLabels(const AxisTicks& ticks, int* decimals = nullptr);

// The one format ('f' or 'e') and precision of all y labels: fixed when its
// labels, all in the precision they need, tell the ticks apart and the
// longest is strictly shorter than the longest exponent label.
struct YFormat {
    char format = 'f';
    int precision = 0;
    QString longest;
};
YFormat chooseYFormat(const AxisTicks& ticks);

// The labels of the ticks of a linear x axis, in the notation the y labels
// of the same ticks take: the fixed labels, or all in the exponent format
// when that is shorter (10^12 reads "1.0e+12" on both axes).
QStringList numberLabels(const AxisTicks& ticks, int* decimals = nullptr);

// chooseYFormat() of the ticks last asked for, kept: the margins' layout
// and the drawing ask for the same ticks, and a zoom along x leaves them
// as they were.
class YFormatMemo {
public:
    const YFormat& of(const AxisTicks& ticks);

private:
    std::optional<std::pair<AxisTicks, YFormat>> m_last;
};

// The advance of the widest line of a label text, as the font metrics give
// it, kept for the texts of one font at one resolution: each redraw
// measures the same few labels again.
class TextWidths {
public:
    // fm measures font on a device of dpi dots per inch (0: no device).
    int widestLine(const QFontMetrics& fm, const QFont& font, int dpi, const QString& text);

private:
    QFont m_font;
    int m_dpi = -1;
    QHash<QString, int> m_widths;
};

// One number in the chosen format.
QString formatNumber(double v, char format, int precision);
// The value tick i is labelled with: its value, or zero where it misses
// zero by a rounding residue.
double labelValue(const AxisTicks& ticks, int i);

// Decades drawn on a logarithmic axis at most; a wider range is drawn
// without decade lines (they would merge into one grey area).
inline constexpr double kMaxDecades = 1000;

// The decade labels of a logarithmic axis range: for every whole d inside
// the range, "10" followed by the exponent d, or "-10" and -d on an axis of
// negative data (sign < 0).
QStringList decadeLabels(const AxisRange& range, int sign);
// The whole numbers d inside the range (none when it spans more than
// kMaxDecades or is not finite).
std::vector<int> decadesIn(const AxisRange& range);

// One grid position of a logarithmic axis: the axis coordinate of
// j x 10^d (positive data: d + log10 j; negative data: d - log10 j).
struct LogPosition {
    double coordinate;
    int decade;
    int multiple; // j, 1..9; 1 is the labelled decade itself
};
// The positions j = 1..9 of every decade that lie inside the range, in
// increasing decade order; none when the range is empty, not finite or
// spans more than kMaxDecades.
std::vector<LogPosition> logPositions(const AxisRange& range, int sign);
// The label's base ("10" or "-10") and exponent text at axis coordinate d.
QString decadeBase(int sign);
QString decadeExponent(int d, int sign);

// The next coarser step of a tick grid: the next 1-2-5 step, or on the
// grid of a user's step (userStep > 0) its next 1-2-5 multiple.
double coarserStep(double step, double userStep);

// Label extents along one axis, first and last pixel: whether neighbours
// leave at least gap pixels between them.
bool spansKeepApart(std::vector<std::pair<int, int>> spans, int gap);
// The start of an extent of length size moved inside [0, room) as far as
// it fits (at 0 when it is longer than the room).
int shiftInside(int start, int size, int room);

} // namespace ticklabels

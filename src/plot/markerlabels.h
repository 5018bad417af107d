#pragma once
// Where the labels of a plot's markers go. Each stays beside its own line
// where it can, clear of every other label and of every marker line:
// stepped into further rows, moved to the other side of its line or along
// it, or shortened to its marker's name where its value does not fit.
// No widget code: the plot gives rectangles in its own pixels.
#include <QRect>

#include <vector>

namespace markerlabels {

// A marker line across the plot area: the column of a vertical one or the
// row of a horizontal one, and how far its pixels reach on either side.
struct Line {
    bool vertical = true;
    int at = 0;
    int half = 0;
};

struct Label {
    Line line;
    // The whole label (name and value) at its own place beside the line;
    // for a label the user placed, where it is.
    QRect whole;
    // The width of the marker's name alone.
    int nameWidth = 0;
    bool fixed = false;
};

struct Place {
    QRect rect;
    bool nameOnly = false;
};

// The places of the labels, in their order, within the area. Fixed labels
// keep theirs and the others are placed in turn, each at the first free
// place of its list: for a vertical marker the whole label right of its
// line in the lowest free row of the first few, or left of it in the
// lowest; then the name alone the same way. For a horizontal marker the whole label below or above its
// line at the left, then further along it past each vertical line, then
// the name alone. Where no place beside its own line is free, beside the
// nearest other line of its kind, once every label that has room beside
// its own line has taken it. A label that finds no free place takes the
// one where it covers least.
std::vector<Place> arrange(const std::vector<Label>& labels, const QRect& area);

} // namespace markerlabels

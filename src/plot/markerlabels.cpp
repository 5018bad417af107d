#include "plot/markerlabels.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

namespace markerlabels {

namespace {
// Pixels kept free between two labels, and between two rows of labels.
constexpr int kLabelGap = 2;
constexpr int kRowGap = 3;
// Pixels kept free beside another marker's line beyond those beside a
// label's own line.
constexpr int kLineGap = 1;
// With many markers the nearest places are the ones worth a try.
constexpr int kMostRows = 12;
constexpr std::size_t kMostAlong = 24, kMostLines = 6;

int overlap(const QRect& a, const QRect& b)
{
    const QRect i = a & b;
    return i.isEmpty() ? 0 : i.width() * i.height();
}

// The other lines of a label's kind, the nearest first.
std::vector<const Line*> nearestOthers(const Label& l, const std::vector<Line>& lines)
{
    std::vector<const Line*> others;
    for (const Line& line : lines)
        if (line.vertical == l.line.vertical && line.at != l.line.at)
            others.push_back(&line);
    std::stable_sort(others.begin(), others.end(), [&](const Line* a, const Line* b) {
        return std::abs(a->at - l.line.at) < std::abs(b->at - l.line.at);
    });
    if (others.size() > kMostLines)
        others.resize(kMostLines);
    return others;
}

// The places to try for a vertical marker's label, the best first: beside
// its own line, then (unless only those are asked for) beside the other
// vertical lines from the nearest on.
std::vector<Place> verticalPlaces(const Label& l, const std::vector<Line>& lines, const QRect& area, bool ownOnly)
{
    const int h = l.whole.height();
    const int gap = l.whole.left() - (l.line.at + l.line.half);
    std::vector<int> rows;
    for (int k = 0; k < kMostRows; ++k) {
        const int y = l.whole.top() - k * (h + kRowGap);
        if (y < area.top())
            break;
        rows.push_back(y);
    }
    std::vector<Place> out;
    enum Side { Right, Left };
    auto add = [&](const Line& line, bool nameOnly, Side side, std::size_t from, std::size_t to) {
        const int w = nameOnly ? l.nameWidth : l.whole.width();
        const int x = side == Right ? line.at + line.half + gap : line.at - line.half - gap - w + 1;
        for (std::size_t k = from; k < std::min(to, rows.size()); ++k)
            out.push_back({QRect(x, rows[k], w, h), nameOnly});
    };
    // Right of the line a few rows up, left of it in the lowest row (higher
    // there it would stand over the label of the line before); the whole
    // text, then the name alone. Then the rest.
    constexpr std::size_t kNearRows = 3, kAll = std::size_t(kMostRows);
    std::vector<const Line*> beside{&l.line};
    if (!ownOnly)
        for (const Line* line : nearestOthers(l, lines))
            beside.push_back(line);
    for (const Line* line : beside) {
        for (bool nameOnly : {false, true}) {
            add(*line, nameOnly, Right, 0, kNearRows);
            add(*line, nameOnly, Left, 0, 1);
        }
        for (bool nameOnly : {false, true})
            add(*line, nameOnly, Left, 1, kNearRows);
        for (bool nameOnly : {false, true}) {
            add(*line, nameOnly, Right, kNearRows, kAll);
            add(*line, nameOnly, Left, kNearRows, kAll);
        }
    }
    return out;
}

// The places to try for a horizontal marker's label, the best first: beside
// its own line, then (unless only those are asked for) beside the other
// horizontal lines from the nearest on.
std::vector<Place> horizontalPlaces(const Label& l, const std::vector<Line>& lines, const std::vector<QRect>& taken,
                                    bool ownOnly)
{
    const int h = l.whole.height();
    const bool below = l.whole.top() > l.line.at;
    const int gap = below ? l.whole.top() - (l.line.at + l.line.half) : (l.line.at - l.line.half) - l.whole.bottom();
    // Across: the label's own side of its line, the other side, then the
    // sides of the other horizontal lines from the nearest on.
    auto sides = [&](const Line& line, bool ownSideFirst) {
        const int under = line.at + line.half + gap, over = line.at - line.half - gap - h + 1;
        return ownSideFirst && !below ? std::vector<int>{over, under} : std::vector<int>{under, over};
    };
    std::vector<std::vector<int>> groups{sides(l.line, true)};
    if (!ownOnly)
        for (const Line* line : nearestOthers(l, lines))
            groups.push_back(sides(*line, false));
    // Along: from its own place rightward, past each vertical line and each
    // label placed.
    std::vector<int> along{l.whole.left()};
    for (const Line& line : lines)
        if (line.vertical && line.at > l.whole.left())
            along.push_back(line.at + line.half + 4);
    for (const QRect& t : taken)
        if (t.right() > l.whole.left())
            along.push_back(t.right() + kLabelGap + 4);
    std::sort(along.begin(), along.end());
    along.erase(std::unique(along.begin(), along.end()), along.end());
    if (along.size() > kMostAlong)
        along.resize(kMostAlong);
    std::vector<Place> out;
    for (const std::vector<int>& group : groups)
        for (bool nameOnly : {false, true}) {
            const int w = nameOnly ? l.nameWidth : l.whole.width();
            for (int y : group)
                for (int x : along)
                    out.push_back({QRect(x, y, w, h), nameOnly});
        }
    return out;
}
} // namespace

std::vector<Place> arrange(const std::vector<Label>& labels, const QRect& area)
{
    // Inside the area, off its frame; on the right as far in as a vertical
    // marker's label is kept.
    const QRect inner = area.adjusted(1, 1, -3, -1);
    std::vector<Line> lines;
    for (const Label& l : labels)
        lines.push_back(l.line);
    std::vector<Place> places(labels.size());
    std::vector<QRect> taken;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i].fixed) {
            places[i] = {labels[i].whole, false};
            taken.push_back(labels[i].whole);
        }
    // What a place of label i covers of the labels placed and of the lines
    // (another label's line kept as far off as its own): 0 when free.
    auto covered = [&](std::size_t i, const QRect& r) {
        long long cover = 0;
        for (const QRect& t : taken)
            cover += overlap(t.adjusted(-kLabelGap, -kLabelGap, kLabelGap, kLabelGap), r);
        for (std::size_t j = 0; j < lines.size(); ++j) {
            const Line& line = lines[j];
            const int reach = line.half + (j == i ? 0 : kLineGap);
            const QRect band = line.vertical ? QRect(line.at - reach, r.top(), 2 * reach + 1, r.height())
                                             : QRect(r.left(), line.at - reach, r.width(), 2 * reach + 1);
            cover += overlap(band, r);
        }
        return cover;
    };
    // The first free place of a label's list, or where it covers least;
    // with ownOnly, only a free place beside its own line.
    auto place = [&](std::size_t i, bool ownOnly) -> std::optional<Place> {
        const Label& l = labels[i];
        const std::vector<Place> tries = l.line.vertical ? verticalPlaces(l, lines, inner, ownOnly)
                                                         : horizontalPlaces(l, lines, taken, ownOnly);
        // Without a place inside the area: the name at its own place, moved in.
        QRect name(l.whole.topLeft(), QSize(l.nameWidth, l.whole.height()));
        name.moveLeft(std::max(inner.left(), std::min(name.left(), inner.right() - name.width() + 1)));
        name.moveTop(std::max(inner.top(), std::min(name.top(), inner.bottom() - name.height() + 1)));
        Place chosen{name, true};
        long long least = std::numeric_limits<long long>::max();
        for (const Place& p : tries) {
            if (!inner.contains(p.rect))
                continue;
            const long long cover = covered(i, p.rect);
            if (cover == 0)
                return p;
            if (cover < least) {
                least = cover;
                chosen = p;
            }
        }
        if (ownOnly)
            return std::nullopt;
        return chosen;
    };
    // Every label that has room beside its own line takes it before any
    // other label is put beside a line not its own.
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i].fixed)
            continue;
        if (const std::optional<Place> p = place(i, true)) {
            places[i] = *p;
            taken.push_back(p->rect);
        } else {
            pending.push_back(i);
        }
    }
    for (std::size_t i : pending) {
        places[i] = *place(i, false);
        taken.push_back(places[i].rect);
    }
    return places;
}

} // namespace markerlabels

// A line that covers the plot many times over is stepped by its own rule:
// in each column (row, if steep) the pixel nearest the straight line
// between the end pixels, ties to the larger coordinate. Passing over full
// tiles and cutting the work among threads must leave exactly the pixels
// of stepping every segment.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>
#include <string>
#include <vector>

#include "plot/denseline.h"
#include "plot/polylinedraw.h"

namespace {

// The textbook digital line, from the ideal line's value at each column
// (or row) rounded half up, into a bitmap of the area.
class Bitmap {
public:
    explicit Bitmap(const QRect& area) : m_area(area), m_bits(std::size_t(area.width() * area.height())) {}

    void segment(QPoint a, QPoint b)
    {
        const int dx = b.x() - a.x(), dy = b.y() - a.y();
        const bool xMajor = std::abs(dx) >= std::abs(dy);
        const int n = xMajor ? std::abs(dx) : std::abs(dy);
        if (n == 0) {
            set(a.x(), a.y());
            return;
        }
        for (int i = 0; i <= n; ++i) {
            if (xMajor) {
                const int x = a.x() + (dx > 0 ? i : -i);
                set(x, int(std::floor(a.y() + double(dy) * (x - a.x()) / dx + 0.5)));
            } else {
                const int y = a.y() + (dy > 0 ? i : -i);
                set(int(std::floor(a.x() + double(dx) * (y - a.y()) / dy + 0.5)), y);
            }
        }
    }
    bool at(QPoint p) const
    {
        return m_area.contains(p) &&
               m_bits[std::size_t((p.y() - m_area.top()) * m_area.width() + p.x() - m_area.left())];
    }

private:
    void set(int x, int y)
    {
        if (m_area.contains(x, y))
            m_bits[std::size_t((y - m_area.top()) * m_area.width() + x - m_area.left())] = 1;
    }
    QRect m_area;
    std::vector<char> m_bits;
};

// Pixels where the coverage and the bitmap differ, with the first named.
int differences(const denseline::Coverage& c, const Bitmap& b, std::string& first)
{
    int count = 0;
    const QRect area = c.area().adjusted(-9, -9, 9, 9);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (c.covers({x, y}) != b.at({x, y}) && count++ == 0)
                first = "(" + std::to_string(x) + "," + std::to_string(y) + ") covered " +
                        std::to_string(c.covers({x, y}));
    return count;
}

QPoint randomPoint(QRandomGenerator& r, const QRect& area, int beyond)
{
    return {r.bounded(area.left() - beyond, area.right() + beyond + 1),
            r.bounded(area.top() - beyond, area.bottom() + beyond + 1)};
}

} // namespace

TEST(DenseLine, EachSegmentIsTheTextbookDigitalLineWhicheverEndItStartsFrom)
{
    const QRect area(-5, 3, 40, 30);
    struct Case {
        QPoint a, b;
    } cases[] = {
        {{0, 10}, {9, 13}},   // shallow: ties at x = 1.5 steps go up
        {{9, 13}, {0, 10}},   // the same backwards
        {{2, 4}, {5, 31}},    // steep
        {{5, 31}, {2, 4}},
        {{0, 20}, {20, 0}},   // diagonal
        {{-3, 5}, {30, 6}},   // one row of change over many columns
        {{10, 10}, {10, 10}}, // a point
        {{-10, 0}, {50, 40}}, // beyond the area at both ends
        {{7, 8}, {7, 29}},    // vertical
        {{1, 12}, {33, 12}},  // horizontal
    };
    for (const Case& c : cases) {
        denseline::Coverage cov(area);
        cov.addSegment(c.a, c.b);
        Bitmap expected(area);
        expected.segment(c.a, c.b);
        std::string first;
        EXPECT_EQ(differences(cov, expected, first), 0)
            << "(" << c.a.x() << "," << c.a.y() << ") to (" << c.b.x() << "," << c.b.y() << "): " << first;
        denseline::Coverage back(area);
        back.addSegment(c.b, c.a);
        EXPECT_EQ(differences(back, expected, first), 0) << "drawn backwards: " << first;
    }
}

// Many long segments fill the tiles, so most segments, pieces of them and
// eight-pixel stretches are passed over; the area's edges are not on tile
// bounds and ends lie past them.
TEST(DenseLine, PassingOverFullTilesLeavesThePixelsOfEverySegment)
{
    for (const QRect area :
         {QRect(0, 0, 61, 37), QRect(-7, 5, 8, 9), QRect(3, -2, 130, 17), QRect(10, 20, 301, 203)}) {
        QRandomGenerator r(11);
        denseline::Coverage cov(area);
        Bitmap expected(area);
        for (int i = 0; i < 4000; ++i) {
            const QPoint a = randomPoint(r, area, 4), b = randomPoint(r, area, 4);
            cov.addSegment(a, b);
            expected.segment(a, b);
            if (i % 500 == 0 || i < 30) {
                std::string first;
                ASSERT_EQ(differences(cov, expected, first), 0) << "after segment " << i << ": " << first;
            }
        }
        std::string first;
        EXPECT_EQ(differences(cov, expected, first), 0) << first;
    }
}

// Runs broken where the curve breaks, runs of one point among them, more
// segments than one thread takes.
TEST(DenseLine, TheRunsCutAmongThreadsGiveTheSamePixelsAsOneAfterTheOther)
{
    const QRect clip(2, 1, 45, 29);
    QRandomGenerator r(5);
    curveraster::Polylines paths;
    Bitmap expected(clip);
    const std::size_t points = 2'500'000;
    while (paths.points.size() < points) {
        paths.starts.push_back(paths.points.size());
        const int length = r.bounded(8) == 0 ? 1 : r.bounded(2, 400000);
        for (int i = 0; i < length && paths.points.size() < points; ++i) {
            // Short steps keep the test quick; a few cross the whole clip.
            const QPoint p = i == 0 || r.bounded(50) == 0 ? randomPoint(r, clip, 3)
                                                          : paths.points.back() + QPoint(r.bounded(-6, 7), r.bounded(-6, 7));
            paths.points.push_back(p);
            if (i > 0)
                expected.segment(paths.points[paths.points.size() - 2], p);
        }
        if (paths.runEnd(paths.runCount() - 1) - paths.runBegin(paths.runCount() - 1) == 1)
            expected.segment(paths.points.back(), paths.points.back());
    }
    const denseline::Coverage cov = denseline::cover(paths, clip);
    std::string first;
    EXPECT_EQ(differences(cov, expected, first), 0) << first;
}

TEST(DenseLine, OnlyALineThatCoversTheClipManyTimesOverIsDense)
{
    const QRect clip(0, 0, 100, 50);
    const auto zigzag = [](int segments, int height) {
        curveraster::Polylines p;
        p.starts.push_back(0);
        for (int i = 0; i <= segments; ++i)
            p.points.emplace_back(7, i % 2 ? height : 0);
        return p;
    };
    // Each segment steps `height` pixels: 16 coverings of 5000 pixels are
    // 80000 steps.
    EXPECT_FALSE(denseline::isDense(zigzag(1600, 50), clip));
    EXPECT_TRUE(denseline::isDense(zigzag(1601, 50), clip));
    // A curve in x order steps each column about once, however many points.
    curveraster::Polylines inOrder;
    inOrder.starts.push_back(0);
    for (int x = 0; x < 100; ++x) {
        inOrder.points.emplace_back(x, 0);
        inOrder.points.emplace_back(x, 49);
    }
    EXPECT_FALSE(denseline::isDense(inOrder, clip));
    EXPECT_FALSE(denseline::isDense(zigzag(100000, 50), QRect()));
}

// Through the drawer onto a real image: the line's colour as the painter
// writes it, nothing outside the clip, and the picture the painter gives
// but for a pixel here and there; a line that is not dense keeps the
// painter's pixels exactly.
TEST(DenseLine, TheDrawerGivesThePaintersPictureWithinTheClip)
{
    const QRect clip(20, 10, 300, 200);
    QRandomGenerator r(3);
    for (const int count : {50, 40000}) {
        curveraster::Polylines paths;
        paths.starts.push_back(0);
        for (int i = 0; i < count; ++i)
            paths.points.push_back(randomPoint(r, clip, 2));
        QImage byDrawer(340, 230, QImage::Format_RGB32), byPainter(340, 230, QImage::Format_RGB32);
        byDrawer.fill(Qt::white);
        byPainter.fill(Qt::white);
        const QPen pen(QColor(30, 120, 200), 0);
        {
            QPainter p(&byDrawer);
            p.setClipRect(clip);
            p.setPen(pen);
            PolylineDrawer(p).drawPaths(paths);
        }
        {
            QPainter p(&byPainter);
            p.setClipRect(clip);
            p.setPen(pen);
            p.drawPolyline(paths.points.data(), int(paths.points.size()));
        }
        int drawn = 0, differ = 0;
        for (int y = 0; y < byDrawer.height(); ++y)
            for (int x = 0; x < byDrawer.width(); ++x) {
                const QRgb d = byDrawer.pixel(x, y), q = byPainter.pixel(x, y);
                ASSERT_TRUE(d == q || clip.contains(x, y)) << x << "," << y;
                ASSERT_TRUE(d == QColor(Qt::white).rgb() || d == pen.color().rgb()) << x << "," << y;
                drawn += d != QColor(Qt::white).rgb();
                differ += d != q;
            }
        SCOPED_TRACE(count);
        EXPECT_GT(drawn, 0);
        if (denseline::isDense(paths, clip))
            EXPECT_LE(differ, drawn / 200);
        else
            EXPECT_EQ(differ, 0);
        EXPECT_EQ(denseline::isDense(paths, clip), count > 1000);
    }
}

// A long shuffled curve walked range by range gives the pixels of one walk
// over all its points: a stretch of values that are no numbers longer than
// a range (the line joins the numbers on either side), points a
// logarithmic axis leaves out (the line breaks there), and what the walk
// tells of the x values. Before the stretch x lies left of 400, after it
// right of 600: only the joining segment crosses the band between.
TEST(DenseLine, ACurveWalkedInRangesGivesThePixelsOfOneWalk)
{
    const QRect clip(10, 10, 200, 150);
    curveraster::Mapping m;
    m.xScale = 0.2; // x 0..1000
    m.left = 10;
    m.logY = true; // y 1..1000
    m.yScale = 50;
    m.bottom = 160;
    curveraster::Options o;
    o.visible = clip;
    o.margin = 3;
    QRandomGenerator r(9);
    const std::size_t n = 700'000;
    std::vector<double> xy(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        xy[2 * i] = i < 60'000 ? r.bounded(400.0) : 600.0 + r.bounded(400.0);
        xy[2 * i + 1] = 1.0 + r.bounded(999.0);
        if (i >= 60'000 && i < 600'000)
            xy[2 * i + 1] = std::nan("");
        else if (i % 5003 == 0)
            xy[2 * i + 1] = -1.0;
    }
    curveraster::Polylines all;
    curveraster::PassInfo oneWalk;
    curveraster::linePaths(xy.data(), n, m, o, all, &oneWalk);
    const denseline::Coverage expected = denseline::cover(all, clip);

    curveraster::PassInfo inRanges;
    const auto got = denseline::coverCurve(xy.data(), n, m, o, clip, &inRanges);
    ASSERT_TRUE(got);
    int differ = 0, covered = 0, inBand = 0;
    for (int y = clip.top() - 2; y <= clip.bottom() + 2; ++y)
        for (int x = clip.left() - 2; x <= clip.right() + 2; ++x) {
            differ += got->covers({x, y}) != expected.covers({x, y});
            covered += expected.covers({x, y});
            inBand += x > 10 + 82 && x < 10 + 118 && expected.covers({x, y});
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(covered, clip.width() * clip.height() / 2);
    EXPECT_GT(inBand, 30);
    EXPECT_EQ(inRanges.examined, oneWalk.examined);
    EXPECT_EQ(inRanges.allMjd, oneWalk.allMjd);

    // A curve in x order, or too short to tell, is left to the usual walk.
    std::vector<double> ordered(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        ordered[2 * i] = 1000.0 * double(i) / double(n);
        ordered[2 * i + 1] = 1.0 + r.bounded(999.0);
    }
    EXPECT_FALSE(denseline::coverCurve(ordered.data(), n, m, o, clip));
    EXPECT_FALSE(denseline::coverCurve(xy.data(), 100'000, m, o, clip));
}

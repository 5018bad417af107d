// A curve's line runs drawn with vertical stretches written straight into
// the image give exactly the painter's pixels, and every other kind of
// painter, pen or clip is left to the painter.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QRegion>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "plot/polylinedraw.h"

namespace {

QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32};

// A reduced line as the plot draws it, from row y: a column a pixel from
// `from` to `to`, each a tall vertical stretch to a row in `highs` and back
// to one in `lows`, left by a slanted step to a row in between.
std::vector<QPoint> tallColumns(QRandomGenerator& r, int from, int to, int y, std::pair<int, int> lows,
                                std::pair<int, int> highs)
{
    std::vector<QPoint> run;
    for (int x = from; x < to; ++x) {
        const int lo = r.bounded(lows.first, lows.second), hi = r.bounded(highs.first, highs.second);
        run.emplace_back(x, y);
        run.emplace_back(x, hi);
        run.emplace_back(x, lo);
        y = r.bounded(std::min(lo, hi), std::max(lo, hi) + 1);
        run.emplace_back(x, y);
    }
    return run;
}

// Random runs of three shapes: a few long jumps in any direction; many
// short steps with repeated points and one-row steps; and curve-like runs
// (x rising a column at a time, several vertical segments per column, often
// past the clip's edges).
std::vector<QPoint> randomRun(QRandomGenerator& r, int size)
{
    const int shape = r.bounded(3);
    const int n = 1 + r.bounded(shape == 0 ? 10 : 40);
    int x = r.bounded(-3, size + 3), y = r.bounded(-3, size + 3);
    if (shape == 2)
        x = r.bounded(-5, 5);
    std::vector<QPoint> run{QPoint(x, y)};
    for (int i = 1; i < n; ++i) {
        const int k = r.bounded(4);
        if (shape == 2) {
            if (k == 0) {
                ++x;
                y += r.bounded(-4, 5);
            } else {
                y = r.bounded(-10, size + 10);
            }
        } else if (k == 0) {
            y += r.bounded(-20, 21);
        } else if (k == 1 && shape == 1) {
            y += r.bounded(-1, 2);
        } else if (k == 2 && shape == 1) {
            // the same point again
        } else {
            x += r.bounded(-2, 3);
            y += r.bounded(-15, 16);
        }
        run.emplace_back(x, y);
    }
    return run;
}

void drawByPainter(QImage& image, const QRect& clip, const QPen& pen, const std::vector<QPoint>& run)
{
    QPainter p(&image);
    p.setClipRect(clip);
    p.setPen(pen);
    if (run.size() == 1)
        p.drawPoint(run[0]);
    else
        p.drawPolyline(run.data(), int(run.size()));
}

// Whether the drawer writes stretches itself for this painter.
bool drawByDrawer(QImage& image, const QRect& clip, const QPen& pen, const std::vector<QPoint>& run)
{
    QPainter p(&image);
    p.setClipRect(clip);
    p.setPen(pen);
    PolylineDrawer drawer(p);
    drawer.drawRun(run.data(), run.size());
    return drawer.direct();
}

std::string describe(const std::vector<QPoint>& run, const QRect& clip)
{
    std::string s = "clip " + std::to_string(clip.left()) + "," + std::to_string(clip.top()) + " to "
                    + std::to_string(clip.right()) + "," + std::to_string(clip.bottom()) + ", points";
    for (const QPoint& q : run)
        s += " (" + std::to_string(q.x()) + "," + std::to_string(q.y()) + ")";
    return s;
}

struct PenCase {
    int width;
    Qt::PenJoinStyle join;
};

class PolylineDrawerPixels : public ::testing::TestWithParam<PenCase> {};

TEST_P(PolylineDrawerPixels, RandomRunsGiveThePaintersPixels)
{
    const PenCase c = GetParam();
    QRandomGenerator rng(20251212u + unsigned(c.width) * 7u + unsigned(c.join));
    constexpr int kSize = 48;
    int differing = 0;
    for (int t = 0; t < 6000 && differing < 3; ++t) {
        const std::vector<QPoint> run = randomRun(rng, kSize);
        const QRect clip(rng.bounded(1, 8), rng.bounded(1, 8), rng.bounded(20, 40), rng.bounded(20, 40));
        const QColor colour(rng.bounded(256), rng.bounded(256), rng.bounded(256));
        const QPen pen(colour, c.width, Qt::SolidLine, Qt::SquareCap, c.join);
        const QImage::Format format = formats[t % 3];
        QImage expected(kSize, kSize, format), drawn(kSize, kSize, format);
        expected.fill(Qt::white);
        drawn.fill(Qt::white);
        drawByPainter(expected, clip, pen, run);
        ASSERT_TRUE(drawByDrawer(drawn, clip, pen, run));
        if (drawn != expected) {
            ++differing;
            ADD_FAILURE() << describe(run, clip);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WidthsAndJoins, PolylineDrawerPixels,
                         ::testing::Values(PenCase{0, Qt::RoundJoin}, PenCase{1, Qt::RoundJoin},
                                           PenCase{0, Qt::BevelJoin}, PenCase{1, Qt::MiterJoin}));

// Runs where the painter's pixels about a joint or an end are not those of
// its segments drawn alone.
TEST(PolylineDrawer, UnusualJointsAndEndsGiveThePaintersPixels)
{
    struct Case {
        const char* name;
        std::vector<QPoint> run;
        QRect clip;
    };
    const std::vector<Case> cases = {
        {"down then up: the row beyond the joint", {{21, 19}, {23, 8}, {25, 20}, {25, 12}, {25, 20}, {26, 2}},
         QRect(5, 3, 28, 28)},
        {"slant then up: the joint left out", {{8, 27}, {9, 28}, {9, 13}, {10, 14}}, QRect(3, 5, 28, 28)},
        {"one row up at the end", {{29, 30}, {30, 31}, {30, 15}, {30, 14}}, QRect(3, 1, 32, 33)},
        {"one row up after the stretch", {{27, 30}, {28, 31}, {28, 12}, {28, 11}, {29, 3}}, QRect(6, 5, 33, 34)},
        {"ends where it began", {{21, 34}, {21, 23}, {21, 11}, {19, 21}, {21, 34}}, QRect(2, 5, 22, 31)},
        {"stretch leaving the clip", {{18, 11}, {20, 11}, {20, -3}, {21, 4}}, QRect(4, 5, 28, 28)},
        {"stretch on the clip's bottom row", {{25, 35}, {27, 35}, {27, 34}, {27, 30}, {27, 22}, {26, 24}},
         QRect(5, 2, 29, 34)},
    };
    for (const Case& c : cases) {
        for (int width : {0, 1}) {
            const QPen pen(Qt::black, width, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
            QImage expected(40, 40, QImage::Format_RGB32), drawn(40, 40, QImage::Format_RGB32);
            expected.fill(Qt::white);
            drawn.fill(Qt::white);
            drawByPainter(expected, c.clip, pen, c.run);
            drawByDrawer(drawn, c.clip, pen, c.run);
            EXPECT_EQ(drawn, expected) << c.name << ", pen width " << width;
        }
    }
}

// A long reduced line as the plot draws it: columns of tall vertical
// stretches joined by slanted steps, crossing the clip's edges, on the
// pixmap the plot draws into.
TEST(PolylineDrawer, LongLineOnAPixmapGivesThePaintersPixels)
{
    QRandomGenerator rng(7);
    const std::vector<QPoint> run = tallColumns(rng, -3, 420, 100, {-20, 120}, {80, 230});
    const QRect clip(5, 4, 400, 190);
    for (int width : {0, 1}) {
        const QPen pen(QColor(200, 30, 90), width, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
        QPixmap expected(420, 200), drawn(420, 200);
        expected.fill(Qt::white);
        drawn.fill(Qt::white);
        {
            QPainter p(&expected);
            p.setClipRect(clip);
            p.setPen(pen);
            p.drawPolyline(run.data(), int(run.size()));
        }
        {
            QPainter p(&drawn);
            p.setClipRect(clip);
            p.setPen(pen);
            PolylineDrawer drawer(p);
            EXPECT_TRUE(drawer.direct());
            drawer.drawRun(run.data(), run.size());
        }
        const QImage a = expected.toImage(), b = drawn.toImage();
        EXPECT_EQ(a, b) << "pen width " << width;
        // Nothing outside the clip.
        for (int row = 0; row < b.height(); ++row)
            for (int col = 0; col < b.width(); ++col) {
                if (!clip.contains(col, row)) {
                    ASSERT_EQ(b.pixel(col, row), qRgb(255, 255, 255)) << col << "," << row;
                }
            }
    }
}

// Painters, pens and clips whose pixels the drawer does not know are left
// to the painter, which then draws what it always draws.
TEST(PolylineDrawer, LeavesUnknownDrawingToThePainter)
{
    struct Case {
        const char* name;
        std::function<void(QPainter&)> setUp;
        bool direct;
    };
    const QColor colour(20, 120, 220);
    const std::vector<Case> cases = {
        {"plain", [](QPainter&) {}, true},
        {"antialiased", [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }, false},
        {"wide pen", [&](QPainter& p) { p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin)); }, false},
        {"dashes", [&](QPainter& p) { p.setPen(QPen(colour, 1, Qt::DashLine, Qt::SquareCap, Qt::RoundJoin)); }, false},
        {"flat caps", [&](QPainter& p) { p.setPen(QPen(colour, 1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin)); }, false},
        {"see-through colour",
         [&](QPainter& p) { p.setPen(QPen(QColor(20, 120, 220, 128), 1, Qt::SolidLine, Qt::SquareCap)); }, false},
        {"shifted", [](QPainter& p) { p.translate(3, 2); }, false},
        {"scaled", [](QPainter& p) { p.scale(2, 2); }, false},
        {"half opaque", [](QPainter& p) { p.setOpacity(0.5); }, false},
        {"xor", [](QPainter& p) { p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); }, false},
        {"two-rectangle clip",
         [](QPainter& p) { p.setClipRegion(QRegion(2, 2, 20, 40) + QRegion(30, 5, 15, 30)); }, false},
    };
    QRandomGenerator rng(11);
    std::vector<std::vector<QPoint>> runs;
    for (int i = 0; i < 200; ++i)
        runs.push_back(randomRun(rng, 48));
    for (const Case& c : cases) {
        QImage expected(48, 48, QImage::Format_RGB32), drawn(48, 48, QImage::Format_RGB32);
        expected.fill(Qt::white);
        drawn.fill(Qt::white);
        for (QImage* image : {&expected, &drawn}) {
            QPainter p(image);
            p.setClipRect(QRect(3, 3, 40, 40));
            p.setPen(QPen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
            c.setUp(p);
            PolylineDrawer drawer(p);
            if (image == &drawn) {
                EXPECT_EQ(drawer.direct(), c.direct) << c.name;
            }
            for (const std::vector<QPoint>& run : runs) {
                if (image == &drawn)
                    drawer.drawRun(run.data(), run.size());
                else if (run.size() == 1)
                    p.drawPoint(run[0]);
                else
                    p.drawPolyline(run.data(), int(run.size()));
            }
        }
        EXPECT_EQ(drawn, expected) << c.name;
    }
    // A pixel format other than plain 32-bit.
    QImage small(48, 48, QImage::Format_RGB16);
    QPainter p(&small);
    p.setPen(QPen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    EXPECT_FALSE(PolylineDrawer(p).direct());
}

} // namespace

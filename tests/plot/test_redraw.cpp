// The redraw pipeline: grid and frame, background and its image, point
// annotations, size hints and the date-range signal.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

#include "plot/fastlines.h"
#include "plot/plotdiag.h"
#include "plot/polylinedraw.h"
#include "plot_fixture.h"
#include "support/plotprobe.h"

using namespace plottest;

namespace {

const QRgb kGrid = qRgb(192, 192, 192);

std::unique_ptr<Plotter> framedPlot(int w = 600, int h = 400)
{
    auto p = makePlot(w, h);
    p->setFillPlotArea(true);
    p->setCurveData(0, curveOf({{0, 0}, {10, 1}}), true);
    return p;
}

TEST(Redraw, GridLinesAtTheTicksInTheGridColour)
{
    auto p = framedPlot();
    const QImage img = image(*p);
    const AxisTicks& t = p->view().xTicks;
    int checked = 0;
    for (int i = 0; i <= t.count; ++i) {
        const double v = t.value(i);
        if (!p->view().xRange().contains(v))
            continue;
        const int px = p->dataToPixel(v, 0, true).x();
        const QRect column(px, p->plotArea().top() + 5, 1, p->plotArea().height() - 10);
        // Mostly grid colour (the curve may cross it once); the tick mark
        // below the area is grid colour too.
        EXPECT_GT(countColour(img, column, kGrid), column.height() - 6) << "tick " << v;
        EXPECT_EQ(img.pixel(px, p->plotArea().bottom() + 3) & 0xFFFFFF, kGrid & 0xFFFFFF);
        ++checked;
    }
    EXPECT_GE(checked, 5);
    PlotProbe::gridVertical(p) = PlotProbe::gridHorizontal(p) = false;
    p->refreshPixmap();
    const QRect inner = p->plotArea().adjusted(5, 5, -5, -5);
    EXPECT_EQ(countColour(image(*p), inner, kGrid), 0);
}

// Straight lines and outlines filled as rectangles cover exactly the pixels
// the painter's line drawing gives, for every pen they are used with.
TEST(Redraw, FilledStraightLinesEqualDrawnOnes)
{
    const QLine lines[] = {{10, 5, 10, 60}, {10, 60, 10, 5}, {3, 20, 70, 20}, {70, 21, 3, 21},
                           {40, 40, 40, 40}, {0, 0, 79, 0}, {79, 0, 79, 79}, {-5, 30, 90, 30}};
    const QRect rects[] = {{5, 5, 60, 40}, {20, 20, 1, 1}, {30, 10, 1, 30}, {10, 50, 40, 1},
                           {40, 40, 2, 2},  {12, 8, 2, 30},   {0, 0, 79, 79}};
    struct PenCase {
        qreal width;
        QColor colour;
        QImage::Format format;
    };
    const PenCase pens[] = {{0, QColor(192, 192, 192), QImage::Format_RGB32},
                            {1, QColor(10, 20, 200), QImage::Format_RGB32},
                            {0, QColor(255, 0, 0, 100), QImage::Format_ARGB32_Premultiplied},
                            {1, QColor(0, 128, 0, 200), QImage::Format_RGB32},
                            {0, QColor::fromRgbF(0.3f, 0.55f, 0.71f), QImage::Format_ARGB32},
                            {1, QColor(10, 20, 200), QImage::Format_ARGB32_Premultiplied}};
    // Drawn by the painter, filled by it, or filled straight into the
    // image (where that applies), with no clip, a rectangle or a region.
    enum Mode { DRAWN, FILLED, DIRECT };
    const QRegion clips[] = {QRegion(), QRegion(8, 12, 50, 45), QRegion(8, 12, 50, 45) + QRegion(0, 70, 80, 5)};
    auto paint = [](const PenCase& pc, const QRegion& clip, Mode mode, auto&& draw) {
        QImage img(80, 80, pc.format);
        img.fill(QColor(250, 240, 230));
        QPainter p(&img);
        p.setPen(QPen(pc.colour, pc.width, Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        if (!clip.isEmpty())
            p.setClipRegion(clip);
        EXPECT_TRUE(fastlines::thinPenFillable(p));
        const DirectImage direct(p);
        EXPECT_EQ(direct.bits != nullptr, clip.rectCount() <= 1);
        draw(p, mode != DRAWN, mode == DIRECT ? &direct : nullptr);
        return img;
    };
    for (const QRegion& clip : clips) {
        for (const PenCase& pc : pens) {
            for (const QLine& l : lines) {
                auto draw = [&](QPainter& p, bool fill, const DirectImage* d) {
                    fastlines::line(p, fill, l.x1(), l.y1(), l.x2(), l.y2(), d);
                };
                const QImage drawn = paint(pc, clip, DRAWN, draw);
                EXPECT_EQ(paint(pc, clip, FILLED, draw), drawn) << pc.width << " " << l.x1() << "," << l.y1();
                EXPECT_EQ(paint(pc, clip, DIRECT, draw), drawn) << pc.width << " " << l.x1() << "," << l.y1();
            }
            for (const QRect& r : rects) {
                auto draw = [&](QPainter& p, bool fill, const DirectImage* d) { fastlines::outline(p, fill, r, d); };
                const QImage drawn = paint(pc, clip, DRAWN, draw);
                EXPECT_EQ(paint(pc, clip, FILLED, draw), drawn) << pc.width << " " << r.x() << "," << r.y();
                EXPECT_EQ(paint(pc, clip, DIRECT, draw), drawn) << pc.width << " " << r.x() << "," << r.y();
            }
        }
    }
    QImage img(10, 10, QImage::Format_RGB32);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 2));
    EXPECT_FALSE(fastlines::thinPenFillable(p)) << "wide pens are drawn";
    p.setPen(QPen(Qt::black, 0, Qt::DotLine));
    EXPECT_FALSE(fastlines::thinPenFillable(p));
    p.setPen(QPen(Qt::black, 0));
    p.scale(2, 2);
    EXPECT_FALSE(fastlines::thinPenFillable(p));
}

// Outlines of wide pens filled from the pixels kept for their rectangle and
// pen equal the painter's stroke, also when one outline object goes from
// one rectangle or pen to the next and back.
TEST(Redraw, WideOutlinesEqualDrawnOnes)
{
    const QRect rects[] = {{5, 5, 60, 40}, {12, 9, 2, 2},  {20, 20, 3, 30}, {8, 50, 50, 3},
                           {9, 14, 7, 9},  {0, 0, 79, 79}, {-4, 30, 90, 20}, {5, 5, 60, 40}};
    const QPen pens[] = {QPen(Qt::black, 2),
                         QPen(QColor(192, 192, 192), 3),
                         QPen(QColor(10, 20, 200), 2.5),
                         QPen(QColor(0, 128, 0), 5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin),
                         QPen(QColor(200, 0, 0), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin),
                         QPen(QColor(255, 0, 0, 100), 3),
                         QPen(Qt::black, 1)};
    auto paint = [](const QPen& pen, auto&& draw) {
        QImage img(80, 80, QImage::Format_RGB32);
        img.fill(QColor(250, 240, 230));
        QPainter p(&img);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        draw(p);
        return img;
    };
    fastlines::WideOutline outline;
    for (int pass = 0; pass < 2; ++pass) {
        for (const QPen& pen : pens) {
            for (const QRect& r : rects) {
                const QImage drawn = paint(pen, [&](QPainter& p) { p.drawRect(r); });
                EXPECT_EQ(paint(pen, [&](QPainter& p) { outline.draw(p, r); }), drawn)
                    << pen.widthF() << " " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
                EXPECT_EQ(paint(pen,
                                [&](QPainter& p) {
                                    const DirectImage direct(p);
                                    outline.draw(p, r, &direct);
                                }),
                          drawn)
                    << "again, written straight";
            }
        }
    }
}

// The plot area, its frame and what lies around them are the pixels the
// painter gives for the same rectangles drawn over a pixmap filled with the
// outside colour, at sizes where the margins and edges fall differently.
TEST(Redraw, BackgroundAndFrameAsThePainterDrawsThem)
{
    struct Case {
        QSize size;
        QColor inside, outside;
    };
    const Case cases[] = {{{600, 400}, QColor(250, 250, 210), QColor(230, 240, 250)},
                          {{601, 333}, QColor(Qt::white), QColor(Qt::white)},
                          {{180, 150}, QColor(20, 30, 40), QColor(200, 100, 50)},
                          {{420, 300}, QColor(0, 0, 255, 90), QColor(240, 240, 240)}};
    for (const Case& c : cases) {
        auto p = makePlot(c.size.width(), c.size.height());
        p->setFillPlotArea(true);
        PlotProbe::gridVertical(p) = PlotProbe::gridHorizontal(p) = false;
        PlotProbe::insideColor(p) = c.inside;
        p->outsideColor(c.outside, SET);
        // Tick marks and labels vanish in the outside colour; the frame
        // covers them where they meet it.
        PlotProbe::gridColor(p) = c.outside;
        PlotProbe::axesMarkersColor(p) = c.outside;
        for (int redraw = 0; redraw < 2; ++redraw) {
            p->refreshPixmap();
            const QImage img = image(*p);
            const QRect a = p->plotArea();
            QImage expected(img.size(), QImage::Format_RGB32);
            expected.fill(c.outside);
            {
                QPainter q(&expected);
                q.setPen(p->palette().color(QPalette::WindowText));
                q.setBrush(c.inside);
                q.drawRect(a.left(), a.top(), a.width() - 1, a.height() - 1);
                q.setBrush(Qt::NoBrush);
                q.setPen(QPen(Qt::black, 2));
                q.drawRect(a);
                q.setPen(QPen(QColor(192, 192, 192), 3));
                q.drawRect(a.adjusted(-3, -3, 1, 1));
            }
            // Clear of the tick labels left of and below the area.
            const QRect compared = QRect(QPoint(a.left() - 5, 0), QPoint(img.width() - 1, a.bottom() + 4));
            ASSERT_GT(a.width(), 20);
            EXPECT_EQ(img.copy(compared), expected.copy(compared)) << c.size.width() << "x" << c.size.height();
        }
    }
}

// Crowded x labels keep the user's size: fewer ticks are labelled instead.
TEST(Redraw, CrowdedTickLabelsKeepTheirSize)
{
    // The height of the tick labels drawn below the x axis and left of the
    // y axis, told apart by their colour.
    struct Heights {
        int x, y;
    };
    auto labelHeights = [](Plotter& p) {
        PlotProbe::axesMarkersColor(p) = QColor(200, 0, 200);
        p.refreshPixmap();
        const QImage img = image(p);
        const QRect area = p.plotArea();
        auto label = [](QColor c) { return c.red() > c.green() + 80 && c.blue() > c.green() + 80; };
        const QRect below = boundsWhere(img, QRect(area.left(), area.bottom() + 6, area.width(), 40), label);
        const QRect left = boundsWhere(img, QRect(0, area.top(), area.left() - 6, area.height()), label);
        return Heights{below.height(), left.height()};
    };
    auto roomy = framedPlot(900, 400);
    roomy->tickFontSize(9, SET);
    roomy->setXTickGranularity(2);
    const Heights normal = labelHeights(*roomy);
    ASSERT_GT(normal.x, 0);

    auto p = framedPlot(160, 400); // labels crowd on a narrow axis
    p->tickFontSize(9, SET);
    p->setXTickGranularity(0.5);
    const Heights crowded = labelHeights(*p);
    EXPECT_EQ(crowded.x, normal.x) << "the x labels keep the user's size";
    EXPECT_EQ(crowded.y, normal.y);
    EXPECT_EQ(p->tickFont().pointSize(), 9);
    // Fewer labels than ticks, on multiples of the user's step.
    const auto& labels = p->drawnTickLabels(0);
    ASSERT_GE(labels.size(), 2u);
    EXPECT_LT(int(labels.size()), p->view().xTicks.count);
    for (std::size_t i = 1; i < labels.size(); ++i)
        EXPECT_GT(labels[i].box.left(), labels[i - 1].box.right() + 1) << "labels run together";
    for (const auto& l : labels) {
        const double v = l.text.toDouble();
        EXPECT_NEAR(v / 0.5, std::round(v / 0.5), 1e-9) << l.text.toStdString();
    }
}

TEST(Redraw, FrameAndInsideColour)
{
    auto p = framedPlot();
    PlotProbe::insideColor(p) = QColor(250, 250, 210);
    p->refreshPixmap();
    const QImage img = image(*p);
    const QRect a = p->plotArea();
    EXPECT_EQ(img.pixel(a.left() + 3, a.top() + 3) & 0xFFFFFF, qRgb(250, 250, 210) & 0xFFFFFF);
    // Outside colour beyond the grey outer frame.
    EXPECT_EQ(img.pixel(a.right() + 8, a.center().y()) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(a.right() + 2, a.center().y()) & 0xFFFFFF, kGrid & 0xFFFFFF);
}

QString writeImage(const QTemporaryDir& dir, const QString& name, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(qRgb(255, 0, 0));
    QPainter p(&img);
    // A green middle region a quarter of the size.
    p.fillRect(QRect(QPoint(size.width() * 3 / 8, size.height() * 3 / 8), size / 4), QColor(0, 255, 0));
    p.end();
    const QString path = dir.filePath(name);
    img.save(path);
    return path;
}

TEST(Redraw, CentredImageShowsItsMiddle)
{
    QTemporaryDir dir;
    auto p = framedPlot();
    PlotProbe::gridVertical(p) = PlotProbe::gridHorizontal(p) = false;
    PlotProbe::curves(p).clear();
    const QRect a = p->plotArea();
    // Larger than the area: its middle (green) is at the area's centre and
    // its red edge is cut away around the middle.
    p->loadBackgroundImage(writeImage(dir, "big.png", QSize(a.width() * 4, a.height() * 4)));
    p->refreshPixmap();
    QImage img = image(*p);
    EXPECT_EQ(img.pixel(a.center()) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.pixel(a.left() + 4, a.top() + 4) & 0xFFFFFF, 0x00FF00u);
    // Smaller: in the middle of the inside colour.
    p->loadBackgroundImage(writeImage(dir, "small.png", QSize(40, 20)));
    p->refreshPixmap();
    img = image(*p);
    EXPECT_EQ(img.pixel(a.center()) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.pixel(a.left() + 4, a.top() + 4) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(countColour(img, a, qRgb(255, 0, 0)), 40 * 20 - 10 * 5);
    // Tiled: the image repeats over the whole area.
    p->setBackgroundImageStyle(TILED);
    p->refreshPixmap();
    EXPECT_GT(countColour(image(*p), a, qRgb(255, 0, 0)), a.width() * a.height() / 2);
}

TEST(Redraw, MissingImageIsReportedAndLeavesNone)
{
    auto p = framedPlot();
    QSignalSpy transcript(p.get(), &Plotter::transcript);
    p->loadBackgroundImage("/nonexistent/picture.png");
    ASSERT_EQ(transcript.count(), 1);
    EXPECT_EQ(transcript[0][0].toString(), "Error: Background iamge file \"/nonexistent/picture.png\" not found.");
    EXPECT_TRUE(PlotProbe::backgroundImage(p).isNull());
    p->loadBackgroundImage("");
    EXPECT_EQ(transcript.count(), 1);
}

TEST(Redraw, TinyPlotAreaGetsNoBackground)
{
    auto p = framedPlot(200, 150);
    PlotProbe::insideColor(p) = QColor(1, 2, 3);
    p->resize(p->marginLeft() + p->marginRight() + 1, 300);
    p->refreshPixmap();
    EXPECT_EQ(countColour(image(*p), QRect(QPoint(0, 0), p->size()), qRgb(1, 2, 3)), 0);
}

TEST(Redraw, AnnotationsAtOnePointReadAsOneLine)
{
    auto p = framedPlot();
    PlotProbe::curves(p).clear();
    for (int id = 0; id < 3; ++id)
        p->setCurveData(id, curveOf({{0, 0}, {10, 1}}, false), false);
    p->rescale();
    p->addAnnotation({5, 0.5, "WWW", 0});
    p->addAnnotation({2, 0.5, "first", 2});
    p->addAnnotation({5, 0.5, "WWW", 1});
    p->addAnnotation({5, 0.5, "WWW", 2});
    ASSERT_EQ(p->annotations().size(), 4u);
    EXPECT_EQ(p->annotations()[0].text, "first");
    EXPECT_EQ(p->annotations()[1].curveId, 0);
    EXPECT_EQ(p->annotations()[3].curveId, 2);
    p->refreshPixmap();
    const QImage img = image(*p);
    const QPoint at = p->dataToPixel(5, 0.5);
    const QRect line(at.x(), at.y() - 20, 300, 25);
    // Text is antialiased: pixels are told apart by their hue.
    const QRect blue = boundsWhere(img, line, [](QColor c) { return c.blue() > c.red() + 80 && c.blue() > c.green() + 80; });
    const QRect red = boundsWhere(img, line, [](QColor c) { return c.red() > c.blue() + 80 && c.red() > c.green() + 80; });
    const QRect green = boundsWhere(img, line, [](QColor c) { return c.green() > c.blue() + 80 && c.green() > c.red() + 80; });
    ASSERT_FALSE(blue.isNull());
    ASSERT_FALSE(red.isNull());
    ASSERT_FALSE(green.isNull());
    EXPECT_LT(blue.right(), red.left());
    EXPECT_LT(red.right(), green.left());
    // A black comma between the texts.
    const QRect comma = boundsWhere(img, QRect(blue.right() + 1, line.top(), red.left() - blue.right() - 1, line.height()),
                                    [](QColor c) { return c.red() == c.green() && c.green() == c.blue() && c.red() < 160; });
    EXPECT_FALSE(comma.isNull());
}

TEST(Redraw, AnnotationOnALogAxisSitsAtItsPoint)
{
    auto p = framedPlot();
    PlotProbe::curves(p).clear();
    p->setCurveData(0, curveOf({{1, 1}, {1000, 1000}}, false), false);
    PlotProbe::logX(p) = PlotProbe::logY(p) = true;
    p->rescale();
    p->addAnnotation({100, 10, "WW", 0});
    p->refreshPixmap();
    const QPoint at = p->dataToPixel(100, 10);
    const QRect text = boundsWhere(image(*p), QRect(at.x() - 5, at.y() - 25, 60, 30),
                                   [](QColor c) { return c.blue() > c.red() + 80 && c.blue() > c.green() + 80; });
    ASSERT_FALSE(text.isNull());
    EXPECT_NEAR(text.left(), at.x(), 2);
    EXPECT_NEAR(text.bottom(), at.y(), 4);
}

// In bar mode a point's text stands below the end of a bar that hangs
// down from its floor, above the end of one that rises: on a log axis the
// floor 2 is 10^2, above a point at 30 and below one at 500.
TEST(Redraw, AnnotationsOfBarsOnALogAxisStandBeyondTheBarEnd)
{
    auto p = framedPlot();
    PlotProbe::curves(p).clear();
    p->setCurveData(0, curveOf({{1, 30}, {2, 500}}), false);
    PlotProbe::logY(p) = true;
    p->barMode(true, SET);
    p->barFloor(2, SET);
    p->rescale();
    p->addAnnotation({1, 30, "WW", 0});
    p->addAnnotation({2, 500, "WW", 0});
    p->refreshPixmap();
    const QImage img = image(*p);
    const int floorRow = p->dataToPixel(0, 100).y();
    for (const auto& [x, y] : {std::pair(1.0, 30.0), std::pair(2.0, 500.0)}) {
        const QPoint at = p->dataToPixel(x, y);
        // Beyond the bar's end only the text is in the curve's colour.
        const bool hangs = floorRow < at.y();
        const QRect beyond = hangs ? QRect(at.x() - 30, at.y() + 3, 60, 30) : QRect(at.x() - 30, at.y() - 33, 60, 30);
        EXPECT_FALSE(boundsWhere(img, beyond, [](QColor c) {
                         return c.blue() > c.red() + 80 && c.blue() > c.green() + 80;
                     }).isNull())
            << "no text " << (hangs ? "below" : "above") << " the end of the bar to " << y;
    }
}

TEST(Redraw, SizeHintsFollowTheMargins)
{
    Plotter p(nullptr, "hints");
    EXPECT_EQ(p.sizeHint(), QSize(5 * (p.marginLeft() + p.marginRight()), 2 * (p.marginTop() + p.marginBottom())));
    EXPECT_EQ(p.minimumSizeHint(),
              QSize(2 * (p.marginLeft() + p.marginRight()), 2 * (p.marginTop() + p.marginBottom())));
    PlotProbe::marginTop(p) = -1;
    EXPECT_FALSE(p.sizeHint().isValid());
}

// What the plot shows is its picture, wherever it is painted: into 32-bit
// images (copied row by row) as into a pixmap (drawn), at an offset, around
// child widgets that cover parts of it.
TEST(Redraw, TheScreenShowsThePlotsPicture)
{
    auto p = framedPlot(300, 200);
    QWidget cover(p.get());
    cover.setGeometry(40, 30, 50, 20);
    cover.setAutoFillBackground(true);
    QPalette red = cover.palette();
    red.setColor(QPalette::Window, Qt::red);
    cover.setPalette(red);
    cover.show();
    QApplication::processEvents();
    p->refreshPixmap();
    const QImage picture = image(*p);
    ASSERT_EQ(picture.size(), QSize(300, 200));
    QRegion children;
    for (const QWidget* child : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            children += child->geometry();
    const QPoint offset(17, 9);
    QPixmap drawn(340, 230);
    drawn.fill(Qt::green);
    p->render(&drawn, offset);
    const QImage reference = drawn.toImage().convertToFormat(QImage::Format_RGB32);
    int checked = 0, wrong = 0;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const QPoint at = QPoint(x, y) - offset;
            QRgb want = qRgb(0, 255, 0);
            if (cover.geometry().contains(at))
                want = qRgb(255, 0, 0);
            else if (children.contains(at))
                continue;
            else if (picture.rect().contains(at))
                want = picture.pixel(at);
            ++checked;
            wrong += reference.pixel(x, y) != want;
        }
    }
    EXPECT_GT(checked, 300 * 200 / 2);
    EXPECT_EQ(wrong, 0);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage shown(reference.size(), format);
        shown.fill(Qt::green);
        p->render(&shown, offset);
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), reference) << "format " << format;
    }
}

TEST(Redraw, LightRedrawLeavesTheLegendColour)
{
    auto p = framedPlot();
    p->setCurveTitle(0, "zero");
    PlotProbe::curves(p)[0].attributes.lineColor = Rgb(0x00FF00);
    p->redrawCurves();
    EXPECT_EQ(p->legend()->findItem(0)->m_color, QColor(0, 0, 255));
    p->refreshPixmap();
    EXPECT_EQ(p->legend()->findItem(0)->m_color, QColor(0, 255, 0));
}

TEST(Redraw, DateRangeSignal)
{
    auto p = makePlot();
    QSignalSpy inRange(p.get(), &Plotter::mjdInRange);
    p->setCurveData(0, curveOf({{60000, 1}, {60001, 2}}), true);
    ASSERT_GE(inRange.count(), 1);
    EXPECT_TRUE(inRange.last()[0].toBool());
    p->setCurveData(1, curveOf({{0, 1}, {1, 2}}), true);
    EXPECT_FALSE(inRange.last()[0].toBool());
    inRange.clear();
    PlotProbe::liveData(p) = true;
    p->refreshPixmap();
    EXPECT_EQ(inRange.count(), 0);
}

TEST(Redraw, DateAxisLabelsReserveTwoLines)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{60000, 1}, {60000.00001, 2}}), true);
    const int oneLine = p->marginBottom();
    p->setDateTimeAxis(true);
    p->refreshPixmap();
    EXPECT_EQ(p->marginBottom(), oneLine + p->tickFontHeight());
    EXPECT_EQ(p->tickLabelHeight(false), 2 * p->tickFontHeight());
    EXPECT_EQ(p->tickLabelHeight(true), p->tickFontHeight());
}

} // namespace

// The tick labels are drawn from layouts kept between redraws: after each
// change of a series, the picture is the one the same plot draws with
// every layout made anew.
TEST(Redraw, KeptLabelLayoutsDrawLikeNewOnes)
{
    struct Step {
        const char* name;
        std::function<void(Plotter&)> change;
    };
    const Step steps[] = {
        {"whole curve", [](Plotter& p) { p.rescale(); }},
        {"zoom", [](Plotter& p) { p.setDomain({3.3, 4.1}); }},
        {"tick font size", [](Plotter& p) { p.tickFontSize(13, SET); }},
        {"tick font family", [](Plotter& p) { p.tickFontFamily(QStringLiteral("Serif"), SET); }},
        {"label colour", [](Plotter& p) { PlotProbe::axesMarkersColor(p) = QColor(200, 0, 200); }},
        {"narrow (labels shrink)", [](Plotter& p) { p.resize(170, 300); }},
        {"wide again, panned",
         [](Plotter& p) {
             p.resize(640, 420);
             p.setDomain({3.5, 4.3});
         }},
        {"back to the first font",
         [](Plotter& p) {
             p.tickFontFamily(QStringLiteral("Sans Serif"), SET);
             p.tickFontSize(8, SET);
         }},
        {"logarithmic axes",
         [](Plotter& p) {
             PlotProbe::logX(p) = PlotProbe::logY(p) = true;
             p.rescale();
             p.setDomain({-1.5, 1.0}); // in decades
             p.setRange({0.0, 0.6});
         }},
    };
    auto p = makePlot(600, 400);
    CurveData c;
    for (int i = 1; i <= 2000; ++i)
        c.append(0.005 * i, 2.0 + std::sin(0.005 * i));
    p->setCurveData(0, c, false);
    for (const Step& s : steps) {
        s.change(*p);
        p->refreshPixmap();
        const QImage kept = image(*p);
        if (const QString out = qEnvironmentVariable("KRO_PICTURES"); !out.isEmpty())
            kept.save(QStringLiteral("%1/kept-%2.png").arg(out, QString::fromLatin1(s.name)));
        PlotProbe::tickLabelStamps(p).clear();
        p->refreshPixmap();
        EXPECT_EQ(kept, image(*p)) << "after " << s.name;
    }
}

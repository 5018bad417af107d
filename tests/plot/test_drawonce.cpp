// Redraws that are asked for several times before anyone looks draw once:
// a draw batch's settings, a window's layout before it is shown, the
// resizes of one layout pass. Each paint of the plot emits mjdInRange, which
// counts them here; the pictures are compared with a redraw made at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include "plot/actionlabel.h"
#include "plot_fixture.h"

using namespace plottest;

namespace {

// Settings a plot command makes one after another, each of which redraws.
void applySettings(Plotter& p)
{
    p.title(QStringLiteral("A title in its own words"), SET);
    p.xLabel(QStringLiteral("seconds"), SET);
    p.yLabel(QStringLiteral("volts"), SET);
    p.footnote(QStringLiteral("a footnote"), SET);
    p.setCurveData(0, curveOf({{0, 0}, {1, 3}, {2, 1}, {3, 4}}), true);
    p.refreshPixmap();
}

// The picture of the same plot redrawn from scratch now.
QImage redrawnAtOnce(Plotter& p)
{
    p.refreshPixmap();
    return image(p);
}

} // namespace

TEST(DrawOnce, ABatchLaysOutAtOnceAndPaintsOnceAtItsOutermostEnd)
{
    auto p = makePlot();
    QSignalSpy paints(p.get(), &Plotter::mjdInRange);
    const int topBefore = p->marginTop();
    {
        const Plotter::DrawBatch outer(p.get());
        {
            const Plotter::DrawBatch inner(p.get());
            applySettings(*p);
            p->titleLabel()->fontPointSize(30);
            p->refreshPixmap();
        }
        EXPECT_EQ(paints.count(), 0) << "an inner batch's end does not paint";
        // The layout is already that of the new title: the next command sees it.
        EXPECT_GT(p->marginTop(), topBefore);
        EXPECT_TRUE(p->hasPendingDraw());
    }
    EXPECT_EQ(paints.count(), 1);
    EXPECT_FALSE(p->hasPendingDraw());
    const QImage batched = image(*p);
    EXPECT_EQ(paints.count(), 1) << "the picture was painted already";
    EXPECT_EQ(batched, redrawnAtOnce(*p));
}

TEST(DrawOnce, APictureTakenInsideABatchShowsThePlotAsItIsThen)
{
    auto p = makePlot();
    QSignalSpy paints(p.get(), &Plotter::mjdInRange);
    QImage inside, grabbed;
    {
        const Plotter::DrawBatch batch(p.get());
        applySettings(*p);
        // The widget's own rendering (a saved page) paints it first, too.
        grabbed = p->grab().toImage();
        inside = image(*p);
        EXPECT_EQ(paints.count(), 1);
        // Nothing changed since: the batch's end owes nothing.
    }
    EXPECT_EQ(paints.count(), 1);
    EXPECT_EQ(grabbed, p->grab().toImage());
    EXPECT_EQ(inside, redrawnAtOnce(*p));

    // A change after the picture is painted at the end.
    paints.clear();
    {
        const Plotter::DrawBatch batch(p.get());
        p->title(QStringLiteral("another title"), SET);
        p->drawPending();
        p->setCurveData(1, curveOf({{0, 4}, {3, 0}}), true);
    }
    EXPECT_EQ(paints.count(), 2);
    EXPECT_EQ(image(*p), redrawnAtOnce(*p));
}

TEST(DrawOnce, APlotInAWindowNotShownYetIsPaintedWhenShownOrAskedFor)
{
    for (const bool askFirst : {false, true}) {
        SCOPED_TRACE(askFirst ? "picture asked for before the show" : "shown first");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* p = new Plotter(&window, "inside");
        layout->addWidget(p);
        window.resize(640, 480);
        QSignalSpy paints(p, &Plotter::mjdInRange);
        applySettings(*p);
        p->titleLabel()->fontPointSize(24);
        p->refreshPixmap();
        EXPECT_EQ(paints.count(), 0);
        // Laid out already: the window's layout asks the plot for its size.
        EXPECT_NE(p->marginTop(), -1);
        EXPECT_EQ(p->sizeHint(),
                  QSize(5 * (p->marginLeft() + p->marginRight()), 2 * (p->marginTop() + p->marginBottom())));
        if (askFirst) {
            image(*p);
            EXPECT_EQ(paints.count(), 1);
        }
        window.show();
        QApplication::processEvents();
        QApplication::processEvents();
        // The show and the layout's resizes paint once (after a picture
        // asked for at the size before the layout).
        EXPECT_EQ(paints.count(), askFirst ? 2 : 1);
        EXPECT_FALSE(p->hasPendingDraw());
        const QImage shown = image(*p);
        EXPECT_EQ(shown.size(), p->size());
        EXPECT_EQ(shown, redrawnAtOnce(*p));
    }
}

TEST(DrawOnce, TheResizesOfOnePassPaintOnceAtTheLastSize)
{
    auto p = makePlot(600, 400);
    p->setCurveData(0, curveOf({{0, 0}, {1, 3}, {2, 1}}), true);
    QSignalSpy paints(p.get(), &Plotter::mjdInRange);
    const int rightBefore = p->marginRight();
    for (const QSize s : {QSize(500, 300), QSize(700, 450), QSize(640, 420)}) {
        p->resize(s);
        // Laid out for each size at once (markers and labels follow).
        EXPECT_EQ(p->marginRight(), rightBefore);
    }
    EXPECT_EQ(paints.count(), 0);
    QApplication::processEvents();
    EXPECT_EQ(paints.count(), 1);
    const QImage resized = image(*p);
    EXPECT_EQ(resized.size(), QSize(640, 420));
    EXPECT_EQ(resized, redrawnAtOnce(*p));
}
